// The win: log, game file, bells, panel, pause, the two winner bulletins, the goodbye.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

[[noreturn]] void HandleWin(Visit& v);
void WriteAnsiBulletin(const std::string& path, const std::string& name, const std::string& prize);
void WriteMonoBulletin(const std::string& path, const std::string& name, const std::string& prize);
std::string AnsiBulletinText(const std::string& name, const std::string& prize);
std::string MonoBulletinText(const std::string& name, const std::string& prize);

}  // namespace tc
