// The sysop's status bar on rows 24 and 25 of the local screen. It only draws; the keys it
// reminds of are door/hot_keys.h.
#pragma once

#include <string>

#include "door/visit.h"

namespace tc {

// The bar's colours (blue on light grey) and the text window above it, rows 1 to this.
inline constexpr int kBarFg = 1, kBarBg = 15;
inline constexpr int kTextWindowBottom = 23;

// Clears the local screen, draws rows 24 and 25, leaves the text window at rows 1 to 23, and
// writes one line (79 blanks in colour 14) to both sides.
void ShowStatusBar(Visit& v);
// Row 25 alone, the cursor, colour and text window kept: `text` in place of the hot keys'
// reminder, or the reminder again.
void ShowOnReminderRow(Visit& v, const std::string& text);
void DrawHotKeyReminder(Visit& v);

}  // namespace tc
