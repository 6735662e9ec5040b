// A LOCAL visit on the sysop's own terminal, for the tests of the sysop's shell: the shell's
// prompt is "tc-shell> ".
#pragma once

#include <memory>

#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_visit.h"

namespace tc::e2e {

class LocalShellVisit : public HostVisit {
 protected:
  PtyProgram& StartLocalDoor() {
    WriteDoor();
    PtyOptions options;
    options.program = TC_BINARY;
    options.args = {"LOCAL"};
    options.env = DoorBaseEnvironment();
    options.env.push_back("PS1=tc-shell> ");
    options.cwd = dir_.path();
    options.encoding = Screen::Encoding::kUtf8;
    door_ = std::make_unique<PtyProgram>(options);
    Watch(door_->terminal());
    Watch(door_->child());
    Show("sysop's terminal", door_->screen());
    return *door_;
  }

  std::unique_ptr<PtyProgram> door_;
};

}  // namespace tc::e2e
