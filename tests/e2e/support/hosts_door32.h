// The fixture of the hosts that write DOOR32.SYS, set up as the README says: one krobe.cfg for
// every node (its line 4 names no file that is there), the README's start script in the door
// directory, and the host giving the script the node's drop file, either on the caller's
// terminal or with the caller's line at an inherited descriptor. Also a loopback listener for
// a caller's connection.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_visit.h"

namespace tc::e2e {

// The scripts the README gives: its indented blocks that begin with "#!/bin/sh", unindented.
inline std::vector<std::string> ReadmeScripts() {
  std::ifstream in(std::string(TC_SOURCE_DIR) + "/README.md");
  std::vector<std::string> scripts;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "    #!/bin/sh") {
      inside = true;
      scripts.emplace_back();
    } else if (inside && line.rfind("    ", 0) != 0) {
      inside = false;
    }
    if (inside) scripts.back() += line.substr(4) + "\n";
  }
  return scripts;
}

// The start script: the one that runs the door with --drop-file.
inline std::string ReadmeStartScript() {
  for (const std::string& script : ReadmeScripts())
    if (script.find("--drop-file") != std::string::npos) return script;
  return "";
}

// The script whose comment line begins with `name` ("envy.sh").
inline std::string ReadmeScript(const std::string& name) {
  for (const std::string& script : ReadmeScripts())
    if (script.find("\n# " + name) == std::string("#!/bin/sh").size()) return script;
  return "";
}

// A DOOR32.SYS as a host writes it: its lines, and the line end (LF by default).
struct Door32Lines {
  std::string comm = "2", handle = "-1", rate = "38400", host = "Node BBS 1.2", record = "17",
              real = "Joseph Real", alias, level = "100", minutes = "45", emulation = "1",
              node = "7";
  std::string end = "\n";
  std::string Text() const {
    std::string s;
    for (const std::string* line : {&comm, &handle, &rate, &host, &record, &real, &alias, &level,
                                    &minutes, &emulation, &node})
      s += *line + end;
    return s;
  }
};

inline std::string Door32(const std::string& comm, const std::string& handle,
                          const std::string& alias, const std::string& minutes = "45") {
  Door32Lines lines;
  lines.comm = comm;
  lines.handle = handle;
  lines.alias = alias;
  lines.minutes = minutes;
  return lines.Text();
}

class Door32Host : public HostVisit {
 protected:
  // The door directory as the README sets it up for a DOOR32.SYS host, and the node's drop file.
  // `drop_name`: the drop file's name in the node's directory (empty: DOOR32.SYS for host
  // version 32, else DOOR.SYS).
  void WriteDoor32(const std::string& drop_file, const std::string& host_version = "32",
                   const std::string& drop_name = "") {
    cfg_.host_version = host_version;
    drop_name_ = !drop_name.empty()       ? drop_name
                 : host_version == "32" ? "DOOR32.SYS"
                                        : "DOOR.SYS";
    cfg_.drop_file = "NOSUCH.SYS";  // --drop-file replaces it
    dir_.Write("krobe.cfg", cfg_.Text());
    dir_.Write("comb.dat", comb_.Text());
    const std::string script = ReadmeStartScript();
    ASSERT_FALSE(script.empty()) << "no start script in the README";
    dir_.Write("tumblecrest.sh", script);
    ::chmod((dir_ / "tumblecrest.sh").c_str(), 0755);
    std::filesystem::create_symlink(TC_BINARY, dir_ / "tumblecrest");
    std::filesystem::create_directory(dir_ / "node7");
    dir_.Write("node7/" + drop_name_, drop_file);
  }
  // The door's environment: no port map, the held clock, and `more` on top.
  std::vector<std::string> Env(const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = DoorBaseEnvironment();
    clock_ = std::make_unique<FakeTime>(dir_ / ".clock", kHostMoment);
    AddFakeTime(env, clock_->path());
    // Each of `more` in place of the same name's default.
    for (const std::string& m : more) {
      if (m.find('=') == std::string::npos) continue;
      const std::string name = m.substr(0, m.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    }
    env.insert(env.end(), more.begin(), more.end());
    return env;
  }

  // The host runs the start script on the caller's terminal, from the node's directory, with
  // the drop file's name relative to it.
  // `options` may name another program, its arguments and its directory instead.
  PtyProgram& StartOnTerminal(const std::vector<std::string>& env = {},
                              PtyOptions options = {}) {
    if (options.program.empty()) {
      options.program = dir_ / "tumblecrest.sh";
      options.args = {drop_name_};
      options.cwd = dir_ / "node7";
    }
    options.env = Env(env);
    door_ = std::make_unique<PtyProgram>(options);
    Watch(door_->terminal());
    Watch(door_->child());
    Show("caller's terminal", door_->screen());
    return *door_;
  }

  // The host runs the start script with `line` at descriptor `handle`, standard input and
  // output on /dev/null, standard error into a log, in a session of its own.
  Child& StartWithHandle(int line, int handle, const std::vector<std::string>& env = {}) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string script = dir_ / "tumblecrest.sh";
    const std::string drop = dir_ / ("node7/" + drop_name_);
    std::vector<std::string> envs = Env(env);
    std::vector<char*> envp;
    for (const auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::setsid();
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(err[1], 2);
      // The copy is inherited; the original closes at exec.
      if (line == handle) {
        ::fcntl(handle, F_SETFD, 0);
      } else {
        ::dup2(line, handle);
      }
      if (::chdir((dir_ / "node7").c_str()) != 0) ::_exit(126);
      char* argv[] = {const_cast<char*>(script.c_str()), const_cast<char*>(drop.c_str()),
                      nullptr};
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(err[1]);
    log_.Reset(err[0], nullptr);
    host_.Reset(pid);
    Watch(log_);
    Watch(host_);
    ShowLog("the door's standard error", log_);
    return host_;
  }

  // The names in the door directory, the clock file left out.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    names.erase(".clock");
    return names;
  }

  std::string drop_name_;  // in the node's directory, node7
  std::unique_ptr<PtyProgram> door_;
  Channel log_;
  Child host_;
};

// A loopback listener, and the connection it accepts.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    ::close(fd_);
    if (accepted_ >= 0) ::close(accepted_);
  }
  int port() const { return port_; }
  // The caller's connection, once it has come (pumping `session` meanwhile); -1 if it never did.
  int Accept(Session& session) {
    session.WaitFor([&] {
      pollfd p{fd_, POLLIN, 0};
      return ::poll(&p, 1, 0) > 0;
    });
    accepted_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted_ >= 0) ::fcntl(accepted_, F_SETFL, 0);  // blocking, as a host hands it on
    return accepted_;
  }
  void CloseAccepted() {
    ::close(accepted_);
    accepted_ = -1;
  }

 private:
  int fd_ = -1;
  int accepted_ = -1;
  int port_ = 0;
};

}  // namespace tc::e2e
