/*
 * Turns keyword lines into settings and settings back into keyword lines, with one table driving
 * both directions. On loading, the whole file is read first, split into lines and passed line by
 * line to ParseSetupLine, which finds the table entry, checks the value by its kind and only then
 * lets the entry's setter change anything. On saving, the writers in the same table produce the
 * text, which replaces the chosen file in one step. Several settings live twice, in p.settings and
 * in the toolkit or the live colours, and their setters must keep both in step.
 */
#include "config/setup_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/settings.h"
#include "ui/keyboard.h"
#include "base/limits.h"
#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "calls/dos_call.h"
#include "paths/paths.h"
#include "ui/line_input.h"
#include "ui/popups.h"

namespace config {
namespace {

// The leading semicolon makes this line a comment, so reading the file back skips it.
constexpr std::string_view kFirstLine = ";Saved BV9 Defaults";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kOn = "On";
constexpr std::string_view kOff = "Off";
constexpr std::string_view kSaveTitle = "Save Setup to File";
constexpr std::string_view kLoadSetupTitle = "Load Setup from File";
constexpr char kComment = ';';
constexpr char kReverseSuffix = 'R';
constexpr uint8_t kNameFieldWidth = 12;
constexpr int kNamePromptRow = 16;
constexpr uint32_t kReadChunk = 4096;

// Selects the check that ReadValue makes before a setter runs. A new kind needs its own case
// there, since a value that reaches the end of that function is refused.
enum class Kind : uint8_t {
  kSwitch,  // ON or OFF
  kNumber,  // decimal, 0 when it does not parse, at most `limit`
  kMode,    // first character between `low` and `high`
  kOrder,   // a mode character, and a final "R" turns the reverse order on
  kText,    // at most `limit` characters
};

// The part of a line after the keyword, already upper-cased. The number is filled in for switches
// and numbers; for the other kinds it stays 0 and their setters use the text.
struct Value {
  std::string text;
  int number = 0;
};

// One row of the table. The rows are filled by position, so a new member belongs at the end with a
// default, or every row has to change.
struct Keyword {
  std::string_view name;  // as the file spells it; matched upper-cased
  Kind kind;
  // Checked for numbers and texts; the 1 in the switch rows and the 0 in the mode and order rows
  // have no effect.
  int limit;
  // Both ends are allowed values, and the mode and order kinds are the ones that use them.
  char low, high;
  // Runs only after ReadValue has accepted the value, so the setters do no range checks of their
  // own.
  void (*apply)(Program&, const Value&);
  // Gives the value alone; SetupFileText puts the keyword and a blank in front.
  std::string (*write)(const Program&);
  bool startsColours = false;
};

std::string OnOff(bool on) { return std::string(on ? kOn : kOff); }
std::string Number(int n) { return std::to_string(n); }

// The cast loses nothing for a value that has passed ReadValue: a switch is 0 or 1, and each
// number row has kByteLimit as its limit.
uint8_t Byte(const Value& v) { return static_cast<uint8_t>(v.number); }

// The largest value a settings byte holds. Without this limit 256 would be stored as 0; with it
// the line is refused.
constexpr int kByteLimit = 255;

// In the file's order; the same table reads a line and writes the file.
const std::array<Keyword, 24> kKeywords{{
    {"Explode", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) {
       // The byte is what a save into the program file stores, while the toolkit flag is what is
       // in force now. The writer below reads the toolkit flag, so the text file records the state
       // in force.
       p.settings.Explode = Byte(v);
       p.toolkit.explode = v.number != 0;
     },
     [](const Program& p) { return OnOff(p.toolkit.explode); }},
    {"Shadow", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.Shadow = Byte(v);
       p.toolkit.shadow = v.number != 0;
     },
     [](const Program& p) { return OnOff(p.toolkit.shadow); }},
    {"Sound", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.Sound = Byte(v);
       p.toolkit.sound = v.number != 0;
     },
     [](const Program& p) { return OnOff(p.toolkit.sound); }},
    {"MonoOnly", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) { p.settings.MonoOnly = Byte(v); },
     [](const Program& p) { return OnOff(p.settings.MonoOnly); }},
    {"Snow", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.Snow = Byte(v);
       p.toolkit.snow = v.number != 0;
       // Setting the field is not enough: ApplySettings makes the same call after setting the flag
       // at start-up.
       p.toolkit.SetSnow(p.toolkit.snow);
     },
     [](const Program& p) { return OnOff(p.toolkit.snow); }},
    {"Novice", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) { p.settings.Novice = Byte(v); },
     [](const Program& p) { return OnOff(p.settings.Novice); }},
    {"TreeMode", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) { p.settings.TreeMode = Byte(v); },
     [](const Program& p) { return OnOff(p.settings.TreeMode); }},
    {"EgaMode", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) { p.settings.EgaMode = Byte(v); },
     [](const Program& p) { return OnOff(p.settings.EgaMode); }},
    {"Resident", Kind::kSwitch, 1, 0, 0,
     [](Program& p, const Value& v) { p.settings.Resident = Byte(v); },
     [](const Program& p) { return OnOff(p.settings.Resident); }},
    {"MiniHelp", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) { p.settings.MiniHelp = Byte(v); },
     [](const Program& p) { return Number(p.settings.MiniHelp); }},
    // The delay in force is the toolkit's, which the stored byte must agree with: a value beyond
    // the byte would be saved as another delay.
    {"ExplodeDelay", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.toolkit.explodeDelay = static_cast<uint16_t>(v.number);
       p.settings.ExplodeDelay = Byte(v);
     },
     [](const Program& p) { return Number(p.toolkit.explodeDelay); }},
    {"Overwrite", Kind::kMode, 0, overwrite::kNever, overwrite::kAlways,
     [](Program& p, const Value& v) { p.settings.Overwrite = v.text[0]; },
     [](const Program& p) { return std::string(1, p.settings.Overwrite); }},
    {"Order", Kind::kOrder, 0, order::kName, order::kUnsorted,
     [](Program& p, const Value& v) {
       p.settings.Order = v.text[0];
       if (v.text.back() == kReverseSuffix) p.settings.ReverseOrder = 1;
     },
     [](const Program& p) {
       // The mode character stands alone, or is followed by R when the reverse order is on, which
       // is the form the setter above reads.
       std::string s(1, p.settings.Order);
       if (p.settings.ReverseOrder) s += kReverseSuffix;
       return s;
     }},
    {"Editor", Kind::kText, decltype(Settings::Editor)::capacity, 0, 0,
     [](Program& p, const Value& v) { p.settings.Editor.set(v.text); },
     [](const Program& p) { return p.settings.Editor.str(); }},
    {"View", Kind::kText, decltype(Settings::View)::capacity, 0, 0,
     [](Program& p, const Value& v) { p.settings.View.set(v.text); },
     [](const Program& p) { return p.settings.View.str(); }},
    {"Patch", Kind::kText, decltype(Settings::Patch)::capacity, 0, 0,
     [](Program& p, const Value& v) { p.settings.Patch.set(v.text); },
     [](const Program& p) { return p.settings.Patch.str(); }},
    {"TempPath", Kind::kText, decltype(Settings::TempPath)::capacity, 0, 0,
     [](Program& p, const Value& v) { p.settings.TempPath.set(v.text); },
     [](const Program& p) { return p.settings.TempPath.str(); }},
    {"MainBorderColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       // Each colour goes to the stored byte and to the live copy. The writers read the stored
       // byte, so a setter that changed the live copy alone would have its colour missing from the
       // saved file.
       p.settings.MainBorderColor = Byte(v);
       p.state.ui.live.mainBorder = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.MainBorderColor); }, true},
    {"MainDimColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.MainDimColor = Byte(v);
       p.state.ui.live.mainDim = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.MainDimColor); }},
    {"MainHiColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.MainHiColor = Byte(v);
       p.state.ui.live.mainHi = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.MainHiColor); }},
    {"SubBorderColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.SubBorderColor = Byte(v);
       p.state.ui.live.subBorder = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.SubBorderColor); }},
    {"SubDimColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.SubDimColor = Byte(v);
       p.state.ui.live.subDim = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.SubDimColor); }},
    {"SubHiColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.SubHiColor = Byte(v);
       p.state.ui.live.subHi = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.SubHiColor); }},
    {"HeaderColor", Kind::kNumber, kByteLimit, 0, 0,
     [](Program& p, const Value& v) {
       p.settings.HeaderColor = Byte(v);
       p.state.ui.live.header = Byte(v);
     },
     [](const Program& p) { return Number(p.settings.HeaderColor); }},
}};

// The cast matters where char is signed: byte 0xE9 would compare as -23, below the blank, and an
// accented letter would count as a control character.
bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < ' ' || u == 0x7F;
}

// Expects the first argument in upper case and raises only the table's spelling. The lengths must
// agree, so SNOWY does not match Snow.
bool SameKeyword(std::string_view upper, std::string_view name) {
  if (upper.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper[i] != paths::UpcaseChar(name[i])) return false;
  }
  return true;
}

// A number skips leading blanks; text that is not a number counts as 0. Returns false for a
// number outside 0..limit.
bool ReadNumber(std::string_view text, int limit, int& number) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || negative)) text.remove_prefix(1);
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  // One character other than a digit makes the whole text count as 0, so "12A" sets 0 and is not
  // refused.
  if (!digits) {
    number = 0;
    return true;
  }
  // Leading zeros must not count towards the length check: "0000000012" becomes "12". For "000"
  // the search finds nothing, min gives the full length, and the empty rest leaves the value at 0.
  const std::size_t significant = std::min(text.find_first_not_of('0'), text.size());
  text.remove_prefix(significant);
  // Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion below cannot
  // overflow.
  if (text.size() > 9) return false;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  // "-5" is refused, but "-0" passes as 0.
  if (negative && value != 0) return false;
  if (value > limit) return false;
  number = value;
  return true;
}

bool ReadValue(const Keyword& k, Value& v) {
  switch (k.kind) {
    case Kind::kSwitch:
      // The text arrives in upper case, so the "On" and "Off" that the writers produce match here.
      if (v.text != "ON" && v.text != "OFF") return false;
      v.number = v.text == "ON" ? 1 : 0;
      return true;
    case Kind::kNumber:
      return ReadNumber(v.text, k.limit, v.number);
    case Kind::kMode:
    case Kind::kOrder:
      // Only the first character is checked; anything after it in a mode value is ignored.
      return v.text[0] >= k.low && v.text[0] <= k.high;
    case Kind::kText:
      // A text longer than its field is refused whole, because a shortened path or command could
      // name something else.
      return v.text.size() <= static_cast<std::size_t>(k.limit);
  }
  return false;
}

// A name that has no host path skips the write, and its error is recorded under the same create
// call as a failed write.
void WriteFile(Program& p, const std::string& name, const std::string& text) {
  std::string host;
  sys::DosCode code = p.system.HostPathOf(name, host);
  if (code == sys::dos::kOk) code = p.system.ReplaceHostFile(host, text);
  calls::RecordCall(p, fileops::fn::kCreate, code);
}

}  // namespace

bool ParseSetupLine(Program& p, std::string_view line) {
  // The length is tested before the comment is cut off, so a short setting with a very long
  // comment is refused too.
  if (line.size() > kMaxSetupLine) return false;
  line = line.substr(0, line.find(kComment));
  std::string text(line);
  paths::BlankTrim(text);
  // After trimming, a blank can only stand between keyword and value, so a lone keyword is refused
  // here.
  const std::size_t blank = text.find(' ');
  if (text.empty() || blank == std::string::npos) return false;
  if (std::any_of(text.begin(), text.end(), IsControl)) return false;
  // Raises the value along with the keyword, so names such as the editor's are stored in upper
  // case.
  paths::UpcaseStr(text);
  const std::string_view keyword = std::string_view(text).substr(0, blank);
  // The value starts right after the first blank. Further blanks stay in it; ReadNumber skips
  // them, but a switch written with two blanks is refused.
  Value value{text.substr(blank + 1)};
  for (const Keyword& k : kKeywords) {
    if (!SameKeyword(keyword, k.name)) continue;
    if (!ReadValue(k, value)) return false;
    k.apply(p, value);
    return true;
  }
  return false;
}

std::string SetupFileText(const Program& p) {
  std::string out;
  auto line = [&out](std::string_view s) {
    out += s;
    out += kLineEnd;
  };
  line(kFirstLine);
  line("");
  for (const Keyword& k : kKeywords) {
    // The empty line sets the colours apart for a human reader; ParseSetupLine passes over it.
    if (k.startsColours) line("");
    line(std::string(k.name) + " " + k.write(p));
  }
  return out;
}

bool AskFileName(Program& p, std::string_view title, std::string& name) {
  const int length = static_cast<int>(title.size());
  ui::PopupWindow popup = nullptr;
  // With 80 columns and the 18-character save title, the column is min(48, 80 - 15 - 18) = 47.
  // Longer titles or narrower screens move the popup left.
  ui::OpenPopup(p, popup, std::min(48, p.toolkit.Cols() - 15 - length), kNamePromptRow,
                length + 11, 2, title);
  ui::HiWrite(p, "| ");
  name = ui::EditLine(p, name, kNameFieldWidth, kMaxPathLength);
  ui::ClosePopup(p);
  return p.state.keys.NotAborted;
}

void SaveSetupFile(Program& p) {
  std::string name(kSetupFileName);
  // An emptied field cancels just as Esc does. The prompt must run first, since it is what fills
  // in the name.
  if (!AskFileName(p, kSaveTitle, name) || name.empty()) return;
  // Written whole beside the old file and then renamed over it: a full disk or a failed write
  // leaves the previous file as it was.
  WriteFile(p, name, SetupFileText(p));
}

void LoadSetupFile(Program& p) {
  std::string name;
  {
    // Covers only the probe for the default file and ends with the block, before the prompt and
    // the real open. The default name is offered only when that file exists.
    calls::QuietSection quiet(p);
    if (paths::FileExists(p, std::string(kSetupFileName))) name = kSetupFileName;
  }
  if (!AskFileName(p, kLoadSetupTitle, name) || name.empty()) return;
  const sys::Handle handle = calls::OpenFile(p, name, sys::open_mode::kRead);
  if (p.state.dos.Failed) return;
  // Read whole before anything is applied, so that a read error changes nothing.
  std::string text;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    const uint32_t got = calls::ReadBlock(p, handle, chunk.data(), kReadChunk);
    // The failure test comes before the append, so data from a failed read is not added. A file of
    // 5000 bytes arrives as 4096 and 904, and then a read of 0 ends the loop.
    if (p.state.dos.Failed || got == 0) break;
    text.append(chunk.data(), got);
  }
  // Taken before the close, so that the outcome of closing the file cannot replace that of the
  // reads.
  const bool readWhole = !p.state.dos.Failed;
  calls::CloseFile(p, handle);
  if (!readWhole) return;
  // The result of each line is ignored: a line that is refused changes nothing, and the lines
  // after it still apply.
  ForEachTextLine(text, [&p](std::string_view line) { ParseSetupLine(p, line); });
}

}  // namespace config
