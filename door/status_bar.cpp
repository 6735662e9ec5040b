#include "door/status_bar.h"

#include <string>

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/output.h"

namespace tc {

namespace {

constexpr int kLinkColumn = 60;
// A longer name would push the title into the link label at column 60.
constexpr size_t kLongestShownName = 37;

// Row 24: name, title, link label and the minutes left.
void DrawTopRow(Visit& v) {
  Console& con = v.io.console;
  v.call.TimeLeftText = MinutesLeftText(v);
  const std::string title = v.call.ProgramTitle + " " + v.call.ProgramVersion;
  int t = (79 - static_cast<int>(title.size())) / 2;
  con.MoveCursor(24, 2);
  con.Write(v.call.CallerName.substr(0, kLongestShownName));
  if (con.Col() > t) t = con.Col() + 1;
  con.TabTo(t);
  con.Write(title);
  con.TabTo(kLinkColumn);
  // A rate the drop file does not give is left out, brackets and all.
  if (!v.call.LinkLabel.empty()) con.Write("(" + v.call.LinkLabel + ")");
  con.TabTo(kBarMinutesColumn);
  // Cut at column 80: a wrap from there would scroll the whole screen and break the bar.
  con.Write((v.call.TimeLeftText + " ").substr(0, 80 - kBarMinutesColumn + 1), true);
}

// Row 25: the reminder of the hot keys, laid out from their table, on a row blank to column 80.
void DrawBottomRow(Visit& v, const std::string& blanks) {
  Console& con = v.io.console;
  con.MoveCursor(25, 1);
  con.SetColor(kBarFg, kBarBg);
  con.Write(blanks);
  con.MoveCursor(25, 80);
  con.Write(" ");
  int column = 1;
  for (const HotKey& key : HotKeys()) {
    if (key.Reminder == nullptr) continue;
    const std::string reminder = key.Reminder;
    column += key.ReminderGap;
    con.MoveCursor(25, column);
    con.Write(reminder);
    column += static_cast<int>(reminder.size());
  }
}

// Draws over the bar with the console's cursor, colour and text window put back afterwards.
template <class Draw>
void DrawKeepingTheCursor(Visit& v, Draw draw) {
  Console& con = v.io.console;
  const ConsoleModel& m = con.model();
  const int row = m.Row(), col = m.Col(), fg = m.Foreground(), bg = m.Background();
  const int top = m.WindowTop(), bottom = m.WindowBottom();
  const bool visible = m.CursorVisible();
  con.SetWindow(1, 25);
  con.MoveCursor(25, 1, false);
  draw();
  con.SetWindow(top, bottom);
  con.SetColor(fg, bg);
  con.MoveCursor(row, col, visible);
}

}  // namespace

void ShowOnReminderRow(Visit& v, const std::string& text) {
  DrawKeepingTheCursor(v, [&] {
    Console& con = v.io.console;
    con.SetColor(kBarFg, kBarBg);
    con.Write(std::string(79, ' '));
    con.MoveCursor(25, 2);
    con.Write(text.substr(0, 78));
  });
}

void DrawHotKeyReminder(Visit& v) {
  DrawKeepingTheCursor(v, [&] { DrawBottomRow(v, std::string(79, ' ')); });
}

void ShowStatusBar(Visit& v) {
  Console& con = v.io.console;
  con.SetWindow(1, 25);
  con.Clear();
  con.MoveCursor(24, 1, false);
  con.SetColor(kBarFg, kBarBg);
  const std::string blanks(79, ' ');
  con.Write(blanks);
  DrawTopRow(v);
  DrawBottomRow(v, blanks);
  // Column 80 is blanked unless a minutes text of five characters fills it.
  if (v.call.TimeLeftText.size() < 5) {
    con.MoveCursor(24, 80);
    con.Write(" ");
  }
  con.SetWindow(1, kTextWindowBottom);
  con.MoveCursor(1, 1);
  // The same blanks blank row 1 and give the caller one line.
  PutColor(v, 14, blanks);
  PutText(v, "");
  con.MoveCursor(1, 1, true);
}

}  // namespace tc
