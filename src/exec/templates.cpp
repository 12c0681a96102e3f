#include "exec/templates.h"

#include <algorithm>

#include "base/program.h"
#include "platform/system.h"
#include "ui/toolkit/toolkit.h"
#include "base/cp437.h"
#include "calls/dos_call.h"
#include "exec/temp_files.h"
#include "paths/paths.h"
#include "ui/line_input.h"
#include "ui/popups.h"

namespace exec {
namespace {

constexpr std::string_view kTextTitle = "Add Text to Command";
constexpr int kTextColumn = 18;
constexpr int kTextRow = 11;
constexpr int kTextWidth = 45;
constexpr int kTextFieldEnd = 44;

bool IsPlainChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '.' || c == '/' || c == ',' || c == ':' || c == '@' || c == '%' ||
         c == '+' || c == '-';
}

std::string ForceQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The pointed entry, or one entry of the list, by its host name.
std::string HostNameOf(Program& p, int index) {
  const std::string name = p.state.list.entries[index].name.str();
  if (name == "." || name == "..") return name;
  std::string dir = p.state.CurrentPath;
  paths::AddBackslash(dir);
  std::string host;
  if (p.system.HostPathOf(dir + name, host) != sys::dos::kOk) return name;
  return host.substr(host.find_last_of('/') + 1);
}

std::string HostDirectory(Program& p) {
  std::string host;
  if (p.system.HostPathOf(p.state.CurrentPath, host) != sys::dos::kOk) host = "/";
  if (host.empty() || host.back() != '/') host += '/';
  return host;
}

// A name at the start of a word must not read as an option.
std::string SafeName(const std::string& name) {
  return !name.empty() && name[0] == '-' ? "./" + name : name;
}

bool HasPointedEntry(const Program& p) {
  const auto& list = p.state.list;
  return list.count > 0 && list.pointer >= 1 && list.pointer <= list.count &&
         static_cast<size_t>(list.pointer) < list.entries.size();
}

// The host name's base and extension, split at its last dot (a leading dot starts no extension),
// as the 8.3 alias splits them.
void SplitHostName(const std::string& name, std::string& base, std::string& ext) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) {
    base = name;
    ext.clear();
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

// Host text for the popup: code page 437, control bytes shown as "?".
std::string Shown(const std::string& host) {
  std::string out = cp437::FromUtf8(host);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return out;
}

constexpr const char* kTempListStem = "BV9-";
constexpr const char* kTempListSuffix = ".TMP";

// The list file goes into the listed directory; one the user cannot write there is made in the
// working temporary directory instead, under a fresh name only the user can read.
bool WriteListFile(Program& p) {
  auto& ex = p.state.exec;
  const std::string text = ListFileText(p);
  ex.deleteListFile = true;
  if (!ex.listFileHost.empty()) {
    const sys::DosCode code = p.system.ReplaceHostFile(ex.listFileHost, text);
    calls::RecordCall(p, fileops::fn::kWrite, code);
    return code == sys::dos::kOk;
  }
  std::string dir = p.state.CurrentPath;
  paths::AddBackslash(dir);
  sys::Handle h = calls::CreateReplacing(p, dir + kListFileName, 0);
  if (!p.state.dos.Failed) {
    calls::WriteBlock(p, h, text.data(), static_cast<uint32_t>(text.size()));
    const bool written = !p.state.dos.Failed;
    calls::CloseFile(p, h);
    if (written && !p.state.dos.Failed) return true;
    calls::DeletePath(p, dir + kListFileName);
  }
  std::string host;
  const sys::DosCode code = p.system.CreatePrivateHostFile(
      WorkingTempHostDir(p), kTempListStem, kTempListSuffix, text, host);
  calls::RecordCall(p, fileops::fn::kCreate, code);
  if (code != sys::dos::kOk) return false;
  ex.listFileHost = host;
  return true;
}

// The list file's name as the command gives it: the listed directory's BV9.TMP, or the path of
// the one made elsewhere. Written when the field is met, so that the command can name where.
std::string ListFileWord(Program& p) {
  if (!WriteListFile(p)) p.state.exec.listFileFailed = true;
  const std::string& host = p.state.exec.listFileHost;
  return host.empty() ? kListFileName : ShellQuote(host);
}

// Where sh stands at the end of a command: outside quotes, inside '...' or "...", or just after
// a backslash that escapes the next character.
enum class ShellContext { kPlain, kSingle, kDouble, kEscape };

ShellContext ContextAtEnd(std::string_view command) {
  ShellContext context = ShellContext::kPlain;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    switch (context) {
      case ShellContext::kSingle:
        if (c == '\'') context = ShellContext::kPlain;
        break;
      case ShellContext::kDouble:
        if (c == '\\') ++i;
        else if (c == '"') context = ShellContext::kPlain;
        break;
      case ShellContext::kEscape:
        context = ShellContext::kPlain;
        break;
      case ShellContext::kPlain:
        if (c == '\'') context = ShellContext::kSingle;
        else if (c == '"') context = ShellContext::kDouble;
        else if (c == '\\') context = ShellContext::kEscape;
        break;
    }
  }
  return context;
}

// A field's text added to the command as one quoted piece whatever quotes the template has
// opened around it: a template writer's '{File}' must not turn the name's quoting inside out.
void AppendQuoted(std::string& command, std::string_view text) {
  const std::string quoted = ShellQuote(text);
  switch (ContextAtEnd(command)) {
    case ShellContext::kPlain: command += quoted; break;
    case ShellContext::kSingle: command += "'" + quoted + "'"; break;
    case ShellContext::kDouble: command += "\"" + quoted + "\""; break;
    case ShellContext::kEscape:
      command.pop_back();
      command += quoted;
      break;
  }
}

struct Expansion {
  Program& p;
  std::string result;
  bool marked() const { return p.state.core.templateNamedMarked; }
  RunFlags& flags() { return p.state.exec.flags; }

  void AppendName(const std::string& name) {
    std::string host = SafeName(name);
    // The pointed file as the command's program runs from the listed directory.
    if (!host.empty() && result.find_first_not_of(' ') == std::string::npos &&
        host.find('/') == std::string::npos) {
      host = "./" + host;
    }
    AppendQuoted(result, host);
  }

  std::string Pointed() { return HasPointedEntry(p) ? HostNameOf(p, p.state.list.pointer) : ""; }

  void TextPrompt(std::string& group) {
    // The group holds the opening quote, the prompt, the closing quote and more words.
    std::string prompt = group.size() > 1 ? group.substr(1) : "";
    const size_t close = prompt.find('"');
    group = close == std::string::npos ? "" : prompt.substr(close + 1);
    if (close != std::string::npos) prompt.resize(close);
    paths::BlankTrim(group);

    const int lines = static_cast<int>(std::count(prompt.begin(), prompt.end(), '~'));
    const int height = 5 + lines - (result.empty() ? 2 : 0);
    ui::PopupWindow popup = nullptr;
    ui::OpenPopup(p, popup, kTextColumn, kTextRow, kTextWidth, height, kTextTitle);
    p.toolkit.TextAttr = p.state.ui.live.subHi;
    p.toolkit.WriteLn();
    if (!result.empty()) {
      p.toolkit.Write(" " + Shown(result));
      p.toolkit.WriteLn();
      p.toolkit.WriteLn();
    }
    p.toolkit.Write(" ");
    std::string shown = Shown(prompt);
    for (char c : shown) {
      if (c == '~') {
        p.toolkit.WriteLn();
        p.toolkit.Write(" ");
      } else {
        p.toolkit.Write(std::string_view(&c, 1));
      }
    }
    const int width = std::max(1, kTextFieldEnd - p.toolkit.WhereX());
    // Commands are mostly lower case here: the answer keeps the case it is typed in.
    const bool upcase = p.state.keys.upcase;
    p.state.keys.upcase = false;
    std::string answer = ui::EditLine(p, "", static_cast<uint8_t>(width));
    p.state.keys.upcase = upcase;
    ui::CloseWindow(p, popup);
    ui::UseMainQuadruple(p);
    if (!p.state.keys.NotAborted) return;
    paths::BlankTrim(answer);
    answer = cp437::ToUtf8(answer);
    const bool wait = flags().Wait;
    ExpandCommandTemplate(p, answer);
    flags().Wait = wait;
    result += answer;
  }

  void Word(const std::string& word, std::string& group);

  void Group(std::string& text) {
    const size_t close = text.find('}');
    std::string group = text.substr(0, close);
    text.erase(0, close == std::string::npos ? text.size() : close + 1);
    paths::BlankTrim(group);
    while (!group.empty() && p.state.keys.NotAborted) {
      std::string word;
      paths::NextWord(word, group);
      Word(word, group);
    }
  }
};

using KeywordAction = void (*)(Expansion& e, std::string& group);

// One field word and what it does; TEXT takes the rest of the group, which holds its prompt.
struct Keyword {
  std::string_view word;
  KeywordAction expand;
};

constexpr Keyword kKeywords[] = {
    // The host directory comes whole from PATH: a drive letter means nothing to a child.
    {"DRIVE", [](Expansion&, std::string&) {}},
    {"PATH", [](Expansion& e, std::string&) { AppendQuoted(e.result, HostDirectory(e.p)); }},
    {"NAME",
     [](Expansion& e, std::string&) {
       std::string base, ext;
       SplitHostName(e.Pointed(), base, ext);
       AppendQuoted(e.result, SafeName(base));
     }},
    {"EXT",
     [](Expansion& e, std::string&) {
       std::string base, ext;
       SplitHostName(e.Pointed(), base, ext);
       AppendQuoted(e.result, ext);
     }},
    {"LONGNAME", [](Expansion& e, std::string&) { e.AppendName(e.Pointed()); }},
    {"FILE", [](Expansion& e, std::string&) { e.AppendName(e.Pointed()); }},
    {"WAIT", [](Expansion& e, std::string&) { e.flags().Wait = true; }},
    {"CHGSUB", [](Expansion& e, std::string&) { e.flags().ChgSub = true; }},
    {"NOCLS", [](Expansion& e, std::string&) { e.flags().NoCls = true; }},
    {"RES", [](Expansion& e, std::string&) { e.flags().Res = true; }},
    {"1",
     [](Expansion& e, std::string&) {
       if (!e.marked()) e.flags().Wait = true;
     }},
    {"MARKED",
     [](Expansion& e, std::string&) {
       e.p.state.core.templateNamedMarked = true;
       e.result = std::string(kLineRunner) + " <" + ListFileWord(e.p) + " " + e.result + "@L";
     }},
    {"LISTFILE",
     [](Expansion& e, std::string&) {
       e.result += ListFileWord(e.p);
       e.flags().listFile = true;
     }},
    {"TEXT", [](Expansion& e, std::string& group) { e.TextPrompt(group); }},
};

// A word that names no field does nothing.
void Expansion::Word(const std::string& word, std::string& group) {
  // Once the command names the marked files, its FILE fields stand for them too.
  const std::string_view w = marked() && word == "FILE" ? std::string_view("MARKED") : word;
  for (const Keyword& keyword : kKeywords) {
    if (keyword.word == w) return keyword.expand(*this, group);
  }
}

}  // namespace

bool IsPlainWords(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || IsPlainChar(static_cast<unsigned char>(c));
  });
}

std::string ShellQuote(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return IsPlainChar(static_cast<unsigned char>(c));
      })) {
    return std::string(text);
  }
  return text.empty() ? "" : ForceQuote(text);
}

std::string ListFileText(Program& p) {
  std::vector<int> indexes;
  const auto& list = p.state.list;
  for (int i = 1; i <= list.count && static_cast<size_t>(i) < list.entries.size(); ++i) {
    if (list.entries[i].mark & 1) indexes.push_back(i);
  }
  if (indexes.empty() && HasPointedEntry(p)) indexes.push_back(list.pointer);
  std::string text;
  for (int i : indexes) {
    std::string name = SafeName(HostNameOf(p, i));
    // A name that cannot stand on one line is written as sh would quote it; the line runner
    // reads that form back.
    if (name.find('\n') != std::string::npos || name[0] == '\'') name = ForceQuote(name);
    text += name + "\n";
  }
  return text;
}

void DeleteListFile(Program& p) {
  auto& ex = p.state.exec;
  if (!ex.deleteListFile) return;
  if (ex.listFileHost.empty()) {
    std::string dir = p.state.CurrentPath;
    paths::AddBackslash(dir);
    calls::DeletePath(p, dir + kListFileName);
  } else {
    calls::RecordCall(p, fileops::fn::kDelete, p.system.RemoveHostEntry(ex.listFileHost));
  }
  ex.deleteListFile = false;
  ex.listFileHost.clear();
}

void ExpandCommandTemplate(Program& p, std::string& text) {
  p.state.exec.flags = RunFlags{};
  Expansion e{p, {}};
  while (!text.empty() && p.state.keys.NotAborted) {
    if (text[0] == '{') {
      text.erase(0, 1);
      e.Group(text);
    } else {
      e.result += text[0];
      text.erase(0, 1);
    }
  }
  if (p.state.keys.NotAborted && e.marked() && p.state.exec.flags.Wait) e.result += " @Q";
  text = e.result;
}

}  // namespace exec
