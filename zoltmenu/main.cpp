// zoltmenu: the pull-down menu Borvane opens with F10. It reads a menu script (.ZLT), lets the
// user choose an item, and writes that item's command to a batch file that Borvane runs (its
// template fields expanded) and deletes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "menu_screen.h"
#include "script.h"
#include "terminal/terminal_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The defaults, search order and template fields named here are repeated by hand from the code, so
// a change to kDefaultResult or ScriptDirectories has to be made in this text too.
constexpr const char* kHelp =
    "NAME\n"
    "    zoltmenu - Borvane's pull-down menu\n"
    "\n"
    "SYNOPSIS\n"
    "    zoltmenu SCRIPT[.ZLT] [RESULT]\n"
    "    zoltmenu --help\n"
    "\n"
    "DESCRIPTION\n"
    "    Shows the menus of the script SCRIPT.ZLT and writes the command of the\n"
    "    item chosen to RESULT.BAT (default BV9MENU.BAT), a new file readable only\n"
    "    by the user; bv9 expands its template fields, runs it and deletes it.\n"
    "    Esc leaves the menu and writes nothing. F10 in bv9 runs\n"
    "    \"zoltmenu BV9MAIN.ZLT BV9MENU\".\n"
    "\n"
    "    A SCRIPT without a \"/\" is looked for, as written and in lower case, in\n"
    "    the current directory, in $XDG_CONFIG_HOME/bv9 (~/.config/bv9), beside\n"
    "    the program and in ../share/bv9 from it.\n"
    "\n"
    "    Keys: Left and Right change the menu, Alt and a title's letter opens it;\n"
    "    Up, Down, Home and End move; Enter or an item's letter chooses; Esc\n"
    "    cancels.\n"
    "\n"
    "SCRIPT\n"
    "    ; a comment (also #)\n"
    "    [&Archive]                  a menu; \"&\" marks its hot key\n"
    "    &Pack marked = tar -czf {Text \"Archive:\"} --verbatim-files-from -T {ListFile}\n"
    "    -                           a separator line\n"
    "\n"
    "    Commands are bv9's templates: {File}, {Name}, {Ext}, {Path}, {Marked},\n"
    "    {ListFile}, {Text \"prompt\"}, {Wait}, {ChgSub}, {NoCls}. See zoltmenu(1).\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when an item was chosen or the menu cancelled, 1 on an error.\n";

constexpr const char* kScriptExtension = ".ZLT";
constexpr const char* kBatchExtension = ".BAT";
constexpr const char* kDefaultResult = "BV9MENU";
constexpr const char* kConfigSubdir = "bv9";
constexpr const char* kShareFromProgram = "../share/bv9";

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  // Without this check a string shorter than the tail would put the pointer below before its
  // start.
  if (s.size() < tail.size()) return false;
  return strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    // Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
    // untouched.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool IsPlainFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while directories, pipes and
  // devices do not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the string is built from the returned length. On failure
  // the result is empty and ScriptDirectories leaves out both places that depend on it.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  std::string path(buf.data(), static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

std::vector<std::string> ScriptDirectories() {
  // The order is the search order: a script in the current directory hides one of the same name in
  // the user's configuration, which in turn hides those installed with the program.
  std::vector<std::string> dirs = {"."};
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME is ignored as if unset, and HOME is used instead.
  if (xdg != nullptr && xdg[0] == '/') {
    dirs.push_back(std::string(xdg) + "/" + kConfigSubdir);
  } else if (home != nullptr && home[0] != '\0') {
    dirs.push_back(std::string(home) + "/.config/" + kConfigSubdir);
  }
  const std::string self = ProgramDirectory();
  if (!self.empty()) {
    dirs.push_back(self);
    dirs.push_back(self + "/" + kShareFromProgram);
  }
  return dirs;
}

std::string FindScript(const std::string& name) {
  // A name with a slash is taken exactly as given, with no search and no lower case spelling.
  if (name.find('/') != std::string::npos) return IsPlainFile(name) ? name : "";
  for (const std::string& dir : ScriptDirectories()) {
    // Both spellings are tried in one directory before the next: ./BV9MAIN.ZLT, ./bv9main.zlt,
    // then the configuration directory.
    for (const std::string& spelling : {name, Lower(name)}) {
      const std::string path = dir + "/" + spelling;
      if (IsPlainFile(path)) return path;
    }
  }
  return "";
}

// Appends the file to text. On failure it returns false with errno telling why, which main puts in
// its message; text may then hold part of the file.
bool ReadWhole(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close may change errno, so the error from read is kept across it. A read of 0 bytes is the
      // end of the file and means success.
      const int error = errno;
      ::close(fd);
      errno = error;
      return n == 0;
    }
    text.append(buf, static_cast<size_t>(n));
  }
}

// A new file only: an existing one (or a link planted in its place) is never written through.
bool WriteBatch(const std::string& path, const std::string& command, std::string& why) {
  // O_EXCL makes the open fail when anything already has this name, so a batch file left from an
  // earlier run is reported as an error and not replaced.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = command + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than offered, so the loop goes on from done until all are out.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is taken before close and unlink, which could change errno. The file is then
      // removed so that no half-written command is left to be run.
      why = path + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so an error here also counts as a
  // failure and removes the file.
  if (::close(fd) != 0) {
    why = path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// The problem on the menu's own screen when there is one, so that it is read before Borvane
// takes the terminal back; on standard error as well.
int Fail(tk::Toolkit* toolkit, const std::string& text) {
  std::fprintf(stderr, "zoltmenu: %s\n", text.c_str());
  if (toolkit != nullptr) zolt::ShowMessage(*toolkit, "ZoltMenu", cp437::FromUtf8(text));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kHelp, stdout);
    // The flush brings out a write error, such as a full disk, which then shows in the exit
    // status.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs("usage: zoltmenu SCRIPT[.ZLT] [RESULT]   (zoltmenu --help)\n", stderr);
    return 1;
  }
  std::string name = argv[1];
  // Only the part after the last slash is searched for a dot, so "../menus/main" still gets its
  // extension. Without a slash, npos + 1 wraps to 0 and the whole name is searched.
  if (name.find('.', name.find_last_of('/') + 1) == std::string::npos) name += kScriptExtension;
  std::string result = argc == 3 ? argv[2] : kDefaultResult;
  // "out" becomes "out.BAT", while "out.bat" stays as it is.
  if (!EndsWithNoCase(result, kBatchExtension)) result += kBatchExtension;

  auto backend = tk::TerminalBackend::Open();
  if (!backend) return 1;
  // Works on the backend by reference, so the backend is declared first and destroyed last. Both
  // exist before the script is looked for, which lets Fail show later errors on the screen.
  tk::Toolkit toolkit(*backend);
  // Quitting from the "please enlarge" screen is a cancel: nothing is written.
  backend->SetQuitHandler([&] {
    // std::exit does not destroy the locals of main, so the terminal has to be given back by hand
    // first.
    backend->ReleaseTerminal();
    std::exit(0);
  });
  toolkit.SetMode(tk::video::kColour80);

  const std::string path = FindScript(name);
  if (path.empty()) return Fail(&toolkit, "menu script " + name + " not found (zoltmenu --help)");
  std::string text;
  if (!ReadWhole(path, text)) return Fail(&toolkit, path + ": " + std::strerror(errno));
  zolt::Script script;
  zolt::ScriptError error;
  if (!zolt::ReadScript(text, script, error)) {
    return Fail(&toolkit, path + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " +
                              error.message);
  }
  const std::string base = name.substr(name.find_last_of('/') + 1);
  // The last argument is the script's name without directory and from its first dot on cut off:
  // "menus/BV9MAIN.ZLT" gives "BV9MAIN".
  const auto choice = zolt::ChooseItem(toolkit, script, base.substr(0, base.find('.')));
  if (!choice) return 0;
  std::string why;
  // The choice holds indexes into script.menus and its items, so the script must stay unchanged
  // between ChooseItem and this line.
  if (!WriteBatch(result, script.menus[choice->menu].items[choice->item].command, why)) {
    return Fail(&toolkit, why);
  }
  return 0;
}
