// The win: log, game file, bells, panel, pause, the two winner bulletins, the goodbye.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

// Ends the visit, except when the file no longer holds the combination the caller played
// against (the sysop has set a new one since admission): it then returns at once, and the turn
// goes on as a turn that does not win. When another node has opened the lock first the caller
// gets the already-won panel, and nothing is logged or written.
void HandleWin(Visit& v);

enum class WinRecord { kRecorded, kAlreadyWon, kNewCombination };
// The file part of the win, under the game file's lock: re-reads the file and, when it still
// holds the caller's combination unopened, appends the win to the log and writes the won file
// (its own items on top of the file as it stands; v.game becomes what was written).
WinRecord RecordWin(Visit& v);
void WriteAnsiBulletin(const std::string& path, const std::string& name, const std::string& prize);
void WriteMonoBulletin(const std::string& path, const std::string& name, const std::string& prize);
std::string AnsiBulletinText(const std::string& name, const std::string& prize);
std::string MonoBulletinText(const std::string& name, const std::string& prize);

}  // namespace tc
