// The text forms on which the stored files, the drop file and the screens rely: how numbers
// become text and text becomes numbers, and how lines and items are read from a file.
// Numbers are single-precision throughout.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "platform/files/files.h"
#include "platform/system/ascii.h"
#include "platform/system/failure.h"

namespace tc {

// Number text: a blank (or "-") then the value rounded to 7 significant digits, in plain form
// (" 5", " .5", " 1000000", " .0000001") or exponent form (" 1E+07", " 1.5E-07").
std::string NumberText(float value);
// Printed number: the number text followed by one blank.
std::string PrintedNumber(float value);
// Written-item forms, without the line end: a number without its leading blank ("5", "-1"),
// a text between double quotes with nothing changed inside.
std::string WrittenNumber(float value);
std::string WrittenText(std::string_view text);

// Number reading: leading blanks, tabs and line feeds skipped; sign, digits, point, exponent
// (E or D), or &H hexadecimal / &O octal; stops at the first misfit; no number gives 0.
float NumberValue(std::string_view text);
// Whether the door keeps the number that number reading finds in `text` exactly: its
// single-precision value, in the written-item form, stands for the same value as the text.
// "16777217" (single precision holds 16777216) and "12345678" (written 1.234568E+07) do not;
// every whole number up to 9999999, ".5" and "1E+07" do.
bool NumberKeptExactly(std::string_view text);
// How many bytes of `text` number reading takes (leading blanks included); 0 when no number.
size_t NumberLength(std::string_view text);

// Upper-casing is UpperCase (platform/system/ascii.h): a-z become A-Z, every other byte unchanged.

// A text from outside (a drop file, the sysop's answers, the game file) is taken in through
// PrintableText (platform/system/failure.h), the form every failure detail is quoted in too.

// Texts as a sentence lists them: "2, 3 or 32" ("" for none, the one text alone).
std::string ListText(const std::vector<std::string>& texts);

// Whole-line input: the bytes up to the next line end, whatever they are; NUL bytes dropped.
// CR LF, CR and a bare LF each end a line. At the end of the file: PlatformFailure 62.
std::string ReadWholeLine(ByteReader& in);

// Item input, one item at a time: a text item (quoted or up to a comma or line end, trailing
// blanks dropped) or a number item. CR LF, CR and a bare LF end a line. At the end of the file:
// PlatformFailure 62.
std::string ReadTextItem(ByteReader& in);
// A number item as it stands in the file, for number reading (NumberValue).
std::string ReadNumberItemText(ByteReader& in);

// The command line as typed: the arguments joined by single blanks, leading blanks dropped,
// everything else (trailing blanks included) kept.
std::string CommandLineText(int argc, const char* const* argv);
// The command tail: the command line as typed with a-z upper-cased.
std::string CommandTail(int argc, const char* const* argv);

// Seconds since midnight of a time form "hh:mm:ss" (fields at positions 1-2, 4-5, 7-8).
long SecondsOfTimeText(const std::string& time);

}  // namespace tc
