// The game state file "comb.dat": eleven items, one a line, numbers in the written-item form,
// texts between double quotes. A text can hold no double quote: every " of a text is stored as '.
#pragma once

#include <string>

#include "door/visit.h"
#include "platform/files/file_lock.h"
#include "platform/system/waiter.h"

namespace tc {

inline constexpr const char* kGameFile = "comb.dat";

// PlatformFailure 53 when missing, 62 when it ends before the eleventh item, 96 when a number
// item is one the door cannot keep exactly (NumberKeptExactly). Texts come back
// with their control bytes turned into "?" (PrintableText).
GameState ReadGameState(const std::string& path = kGameFile);
// Replaces the file whole, atomically.
void WriteGameState(const GameState& state, const std::string& path = kGameFile);
// The bytes WriteGameState writes.
std::string GameStateText(const GameState& state);
// Whether a caller can play the game: a high number of 1 or more, and each digit in 1 to it.
bool Playable(const GameState& state);
// The lock counts as opened only when WonFlag is exactly "YES".
bool LockIsOpen(const GameState& state);
// The lock file beside the game file: "comb.dat.lock".
std::string GameLockPath(const std::string& path = kGameFile);
// Takes the lock that every read-modify-write of the game file holds from its read to its
// write, on every node and in the utilities; PlatformFailure 90 when it stays busy (FileLock).
// It waits `timeout_ms` at most (LockWaitMs).
FileLock LockGameFile(Waiter& waiter, int timeout_ms, const std::string& path = kGameFile);
// A text as the file stores it: every double quote turned into a single quote.
std::string StoredText(const std::string& text);

}  // namespace tc
