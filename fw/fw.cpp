// fw: the directory picker. Without arguments it shows the current drive's directory tree and
// hands the chosen directory back through BV9_CHOOSEDIR; /M/1 and /R/1 make and remove a
// directory for the file manager without showing anything.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dos.h"
#include "fw/dir_tree.h"
#include "posix/posix_system.h"
#include "posix/shell_bridge.h"
#include "terminal/terminal_backend.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The switches, keys and exit statuses told here are those of ParseArguments, Picker::Handle and
// the kExit constants, so a change there needs one here too.
constexpr const char* kHelp =
    "NAME\n"
    "    fw - Fernwalk, the directory picker of the bv9 file manager\n"
    "\n"
    "SYNOPSIS\n"
    "    fw [/E]\n"
    "    fw /M/1 PATH\n"
    "    fw /R/1 PATH\n"
    "    fw --help\n"
    "\n"
    "DESCRIPTION\n"
    "    Without PATH, fw shows the directory tree of the current drive (drives map\n"
    "    to host directories as in bv9: BV9_DRIVE_C and so on) with the pointer on\n"
    "    the working directory. Up, Down, PgUp, PgDn, Home and End move; Right opens\n"
    "    a directory, Left closes it or goes to its parent; typing the start of a\n"
    "    name (host name or 8.3 alias) moves to the next one that begins so.\n"
    "    Enter chooses the pointed directory, Esc leaves without choosing.\n"
    "\n"
    "    The chosen directory's host path is written to the file BV9_CHOOSEDIR\n"
    "    names (bv9 sets it for its F9 key), or to standard output without it.\n"
    "\n"
    "    /E   shows the tree with every directory open, read as it comes into view.\n"
    "    /M/1 PATH  makes the directory PATH.\n"
    "    /R/1 PATH  removes the directory PATH with everything in it; links are\n"
    "         removed as links and a mounted file system is not entered. A PATH\n"
    "         that is gone already counts as removed.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when a directory was chosen, made or removed, 1 when Esc left without\n"
    "    choosing, 2 on an error.\n";

// Also the status for a directory made or removed, and for one that was already there or already
// gone.
constexpr int kExitChosen = 0;
constexpr int kExitCancelled = 1;
constexpr int kExitFailed = 2;

// BIOS scan codes of the keys the picker knows.
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D;
constexpr uint8_t kScanPgUp = 0x49, kScanPgDn = 0x51, kScanHome = 0x47, kScanEnd = 0x4F;
// These are compared with the key's character, not its scan code. Backspace and Delete's 127 do
// the same thing, since terminals differ in which one the Backspace key sends.
constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kDelete = 127;

// The file manager's colours and frames.
constexpr tk::ColourSet kTreeColours = {0x17, 0x12, 0x5E};
constexpr uint8_t kNameAttr = 0x17;
constexpr uint8_t kLineAttr = 0x13;
constexpr uint8_t kAliasAttr = 0x1B;
constexpr uint8_t kPointerAttr = 0x3F;
constexpr uint8_t kTitleAttr = 0x5E;
constexpr uint8_t kStatusAttr = 0x67;
constexpr uint8_t kStatusHiAttr = 0x6E;
constexpr uint8_t kFullBlock = 219, kUpperHalf = 223, kLowerHalf = 220;
constexpr tk::FrameChars kFrame = {kFullBlock, kFullBlock, kFullBlock, kFullBlock,
                                   kUpperHalf, kLowerHalf, kFullBlock, kFullBlock};
// One byte is one column, so LinesOf can build the tree lines as a plain string and Show can take
// its size as their width.
constexpr uint8_t kVertical = 179, kTee = 195, kCorner = 192, kHorizontal = 196;

constexpr const char* kTitle = " Fernwalk ";
// The space after each hex escape also ends it: without one, \x1B followed by "close" would take
// the c as a further digit.
constexpr const char* kKeysLine =
    " \x18\x19 PgUp PgDn Home End move  \x1A open  \x1B close  type a name  "
    "Enter choose  Esc cancel";

struct Options {
  bool expanded = false;
  char verb = 0;  // 'M' make, 'R' remove, 0 choose
  std::string path;
  bool help = false;
  std::string error;
};

// Only the argument is folded, so the word must be given in upper case. Text that ends before the
// word does is no match.
bool StartsUpper(const std::string& arg, size_t at, const char* word) {
  const size_t n = std::strlen(word);
  if (arg.size() < at + n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(arg[at + i])) != word[i]) return false;
  }
  return true;
}

// The switches may stand apart or run together ("/E", "/M/1", "/M/1/srv/new").
Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    size_t at = 0;
    // For "/E/M/1/srv/new", /E moves on by 2, then /M/1 at 2 leaves "/srv/new" from 6 on as the
    // path. An empty argument is passed over.
    while (at < arg.size()) {
      if (StartsUpper(arg, at, "/E")) {
        o.expanded = true;
        at += 2;
      } else if (StartsUpper(arg, at, "/M/1") || StartsUpper(arg, at, "/R/1")) {
        o.verb = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[at + 1])));
        std::string rest = arg.substr(at + 4);
        // With nothing run on behind the switch, the next argument is the path whatever it looks
        // like, even "/E".
        if (rest.empty() && i + 1 < argc) rest = argv[++i];
        o.path = rest;
        // The path takes the rest of the argument, so a "/e" inside it is not read as a switch.
        at = arg.size();
      } else {
        o.error = "unknown argument \"" + arg + "\"";
        return o;
      }
    }
  }
  if (o.verb != 0 && o.path.empty()) o.error = "a path must follow /M/1 or /R/1";
  return o;
}

// Run by the file manager, whose screen stays up meanwhile: it looks at the disk itself and
// says what failed, so the picker keeps quiet there.
bool RunByFileManager() { return std::getenv("BV9_CHOOSEDIR") != nullptr; }

void Complain(const std::string& text) {
  if (!RunByFileManager()) std::fprintf(stderr, "fw: %s\n", text.c_str());
}

// Takes a host path and makes its last part only; a missing parent is an error. The mode is cut
// down by the umask as usual.
int MakeDirectory(const std::string& path) {
  struct stat st;
  if (::mkdir(path.c_str(), 0777) == 0) return kExitChosen;
  // Kept at once, because the stat that follows may overwrite errno and the message must tell why
  // mkdir failed.
  const int error = errno;
  // A directory that exists already is success. stat follows links, so a link to a directory
  // counts as well.
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kExitChosen;
  Complain("cannot make " + path + ": " + std::strerror(error));
  return kExitFailed;
}

// The file manager's own tree removal does the work, with its rules on links and mounts.
int RemoveDirectory(sys::PosixSystem& system, const std::string& path) {
  struct stat st;
  // lstat looks at the name itself, so a link is seen as a link here and never reaches the tree
  // removal below.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return kExitChosen;
    Complain("cannot remove " + path + ": " + std::strerror(errno));
    return kExitFailed;
  }
  if (!S_ISDIR(st.st_mode)) {
    // A link (or a file) where a directory was named goes as itself, never what it points to.
    if (::unlink(path.c_str()) == 0) return kExitChosen;
    Complain("cannot remove " + path + ": " + std::strerror(errno));
    return kExitFailed;
  }
  // Makes a relative path absolute and resolves links in its leading parts before it is mapped to
  // a drive. If that fails the path is used as given; free accepts the null.
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string absolute = real != nullptr ? real : path;
  std::free(real);
  std::string dos;
  if (system.DosPathOfHost(absolute, dos) != sys::dos::kOk) {
    Complain("cannot remove " + path + ": it lies on no drive");
    return kExitFailed;
  }
  // A drive's root is never taken away whole, whatever the caller asked.
  if (dos.size() <= 3) {
    // A root such as "C:\" is three characters long, and its first two name the drive in the
    // message.
    Complain("will not remove " + path + ": it is the root of drive " + dos.substr(0, 2));
    return kExitFailed;
  }
  std::string failed;
  if (system.RemoveTree(dos, failed) != sys::dos::kOk) {
    Complain("cannot remove " + path + (failed.empty() ? "" : ": stopped at " + failed));
    return kExitFailed;
  }
  return kExitChosen;
}

// The full-screen tree and its keys.
class Picker {
 public:
  // Only references are kept, so the toolkit, system and tree must outlive the picker; Choose
  // declares all three before it.
  Picker(tk::Toolkit& toolkit, sys::System& system, fw::DirTree& tree, bool expanded)
      : t_(toolkit), system_(system), tree_(tree), expanded_(expanded) {}

  // The chosen node, or -1 for Esc.
  int Run(int start) {
    Layout();
    // A start node that is not among the rows gives -1, which becomes the root's row.
    pointer_ = std::max(tree_.RowOf(start), 0);
    // Puts the pointer near the middle: with 21 rows in view and the pointer on row 30, the top
    // row is 20.
    top_ = std::max(0, pointer_ - Height() / 2);
    for (;;) {
      Show();
      const sys::KeyPair key = t_.ReadKey();
      if (key.ch == kEsc) return -1;
      if (key.ch == kEnter) return tree_.Rows()[pointer_];
      Handle(key);
    }
  }

 private:
  int Height() const { return bottom_ - top1_ + 1; }
  int Count() const { return static_cast<int>(tree_.Rows().size()); }

  void Layout() {
    t_.TextAttr = 0x07;
    t_.ClrScr();
    top1_ = 2;
    // On 25 lines the tree takes rows 2 to 22, which is 21 rows; the status and key lines are 24
    // and 25.
    bottom_ = t_.Rows() - 3;
    t_.SetFrameChars(kFrame);
    window_ = t_.CreateWindow(2, top1_, t_.Cols() - 1, bottom_, kTreeColours, 0);
    t_.SetHeader(window_, kTitle);
    t_.SetShadow(window_, false);
    t_.SetWindowCursorHidden(window_, true);
    t_.Draw(window_);
    t_.SetCursorVisible(false);
  }

  void Handle(const sys::KeyPair& key) {
    // One row less than the height, so that a row of the old page stays in view. At least 1, so
    // that paging moves even in a tiny window.
    const int page = std::max(Height() - 1, 1);
    // Keys without a character of their own arrive this way and are told apart by scan code. Each
    // of them ends the name being typed.
    if (key.ch == 0 || key.ch == 0xE0) {
      typed_.clear();
      switch (key.scan) {
        case kScanUp: MoveTo(pointer_ - 1); break;
        case kScanDown: MoveTo(pointer_ + 1); break;
        case kScanPgUp: MoveTo(pointer_ - page); break;
        case kScanPgDn: MoveTo(pointer_ + page); break;
        case kScanHome: MoveTo(0); break;
        case kScanEnd:
          // An expanded tree is read only as it comes into view, so its last row is not known
          // until everything is open.
          if (expanded_) tree_.OpenAll();
          MoveTo(Count() - 1);
          break;
        case kScanRight: tree_.Open(tree_.Rows()[pointer_]); break;
        case kScanLeft: CloseOrUp(); break;
        default: break;
      }
      return;
    }
    if (key.ch == kBackspace || key.ch == kDelete) {
      // Shortens the name without moving the pointer; the next letter searches on from where it
      // is.
      if (!typed_.empty()) typed_.pop_back();
      return;
    }
    if (key.ch < 0x20) return;
    // The typed name so far, from the pointed row on: another letter narrows it.
    const std::string wanted = typed_ + static_cast<char>(key.ch);
    // The search starts on the pointed row itself, so a row that still fits keeps the pointer: "s"
    // may stop at sbin, and a following "r" then looks for "sr" and goes on to srv.
    const int row = tree_.FindPrefix(pointer_, wanted);
    // The letter that fits nothing is dropped: typed_ is still the last name that was found.
    if (row < 0) {
      t_.Bell();
      return;
    }
    typed_ = wanted;
    MoveTo(row);
  }

  void CloseOrUp() {
    const int node = tree_.Rows()[pointer_];
    // A directory opened but found to have no subdirectories looks closed, so Left goes straight
    // to its parent.
    if (tree_.At(node).open && !tree_.At(node).children.empty()) {
      tree_.Close(node);
    } else if (tree_.At(node).parent >= 0) {
      // The parent's row lies above the rows that vanish, so it is still there to be looked up
      // afterwards. The root has no parent and stays put.
      tree_.Close(tree_.At(node).parent);
      MoveTo(tree_.RowOf(tree_.At(node).parent));
    }
  }

  void MoveTo(int row) {
    // The root is always among the rows, so the range is never empty.
    pointer_ = std::clamp(row, 0, Count() - 1);
    if (pointer_ < top_) top_ = pointer_;
    // Scrolls no further than needed: with 21 rows in view from 0, going to row 30 makes the top
    // row 10.
    if (pointer_ >= top_ + Height()) top_ = pointer_ - Height() + 1;
  }

  // The tree lines of a row: a bar for every ancestor with siblings still to come.
  std::string LinesOf(int node) const {
    const auto& n = tree_.At(node);
    if (n.parent < 0) return "";
    std::string lines;
    const auto last = [&](int of) {
      // Must not be asked of the root, which has no parent. Children are kept in the order shown,
      // so the last one has nothing below it to join.
      const auto& siblings = tree_.At(tree_.At(of).parent).children;
      return siblings.back() == of;
    };
    lines += last(node) ? static_cast<char>(kCorner) : static_cast<char>(kTee);
    lines += static_cast<char>(kHorizontal);
    // Works outward, two columns for each ancestor below the root. A last child whose parent has
    // later siblings gets a bar and a space, then the corner and its dash.
    for (int up = n.parent; up > 0; up = tree_.At(up).parent) {
      const std::string bar = {static_cast<char>(last(up) ? ' ' : kVertical), ' '};
      lines.insert(0, bar);
    }
    return lines;
  }

  static std::string Fit(std::string text, int width) {
    // The width may come out negative when the tree lines alone overrun the row; the text is then
    // empty.
    if (static_cast<int>(text.size()) > width) text.resize(std::max(width, 0));
    return text;
  }

  void Show() {
    if (expanded_) tree_.OpenShown(top_, Height());
    // The rows may have changed since the last key, so the pointer is brought back into range and
    // view before anything uses it as an index.
    MoveTo(pointer_);
    const int left = 3;
    const int width = t_.Cols() - 4;
    for (int i = 0; i < Height(); ++i) {
      const int screenRow = top1_ + i;
      // Blanks the whole row first, so that a shorter name, or a row past the end of the tree,
      // leaves nothing of the last drawing.
      t_.FastWrite(std::string(width, ' '), screenRow, left, kNameAttr);
      const int row = top_ + i;
      if (row >= Count()) continue;
      const int node = tree_.Rows()[row];
      const auto& n = tree_.At(node);
      const std::string lines = LinesOf(node);
      const std::string name = node == 0 ? n.alias : n.host;
      int col = left;
      t_.FastWrite(Fit(lines, width), screenRow, col, kLineAttr);
      // Counts the full length even where the lines were cut, which leaves no width for the name
      // and fails the alias test below.
      col += static_cast<int>(lines.size());
      const std::string shown = Fit(" " + name + " ", left + width - col);
      t_.FastWrite(shown, screenRow, col, row == pointer_ ? kPointerAttr : kNameAttr);
      col += static_cast<int>(shown.size());
      // The alias is shown only if it differs by more than case and at least two of its columns
      // fit: on 80 columns, col may be at most 76.
      if (node != 0 && !SameIgnoringCase(n.alias, n.host) && col < left + width - 2) {
        t_.FastWrite(Fit(n.alias, left + width - col - 1), screenRow, col + 1, kAliasAttr);
      }
    }
    ShowStatus();
    t_.Flush();
  }

  static bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(static_cast<unsigned char>(x)) ==
                    std::toupper(static_cast<unsigned char>(y));
           });
  }

  void ShowStatus() {
    const int cols = t_.Cols();
    const int node = tree_.Rows()[pointer_];
    std::string line = " " + tree_.DosPath(node);
    std::string host;
    if (system_.HostPathOf(tree_.DosPath(node), host) == sys::dos::kOk) line += "  " + host;
    if (!typed_.empty()) line += "   Find: " + typed_;
    // Each line is padded with a full width of spaces and then cut to it, which overwrites
    // whatever a longer line left.
    t_.FastWrite(Fit(std::string(kTitle) + std::string(cols, ' '), cols), 1, 1, kTitleAttr);
    t_.FastWrite(Fit(line + std::string(cols, ' '), cols), t_.Rows() - 1, 1, kStatusHiAttr);
    t_.FastWrite(Fit(std::string(kKeysLine) + std::string(cols, ' '), cols), t_.Rows(), 1,
                 kStatusAttr);
  }

  tk::Toolkit& t_;
  sys::System& system_;
  fw::DirTree& tree_;
  bool expanded_;
  tk::WindowHandle window_;
  // First and last screen row of the tree, counted from 1; Layout sets both from the terminal's
  // size.
  int top1_ = 2, bottom_ = 22;
  // Indexes into the tree's rows, counted from 0: the row at the top of the view and the pointed
  // one.
  int top_ = 0, pointer_ = 0;
  // The start of a name typed so far, which the status line shows after "Find:".
  std::string typed_;
};

int Choose(sys::PosixSystem& system, bool expanded) {
  const int drive = system.CurrentDrive();
  std::string dir;
  system.GetCurrentDirectory(0, dir);
  // Drives count from 0 for A, so 2 gives "C:\", the form with its backslash that DirTree needs.
  const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  fw::DirTree tree(system, root);
  // A path that cannot be mapped or looked at counts as no link.
  tree.SetLinkTest([&system](const std::string& dos) {
    std::string host;
    struct stat st;
    return system.HostPathOf(dos, host) == sys::dos::kOk && ::lstat(host.c_str(), &st) == 0 &&
           S_ISLNK(st.st_mode);
  });
  // Declared outside the block, because the back end and toolkit must be gone before the result is
  // written.
  std::string chosen;
  {
    auto backend = tk::TerminalBackend::Open("fw");
    if (!backend) return kExitFailed;
    tk::Toolkit toolkit(*backend);
    system.SetTerminalControl(backend.get());
    // Quitting from the "please enlarge" screen chooses nothing.
    backend->SetQuitHandler([&] {
      // std::exit does not destroy local objects, so the back end would not get to give the
      // terminal back by itself.
      backend->ReleaseTerminal();
      std::exit(kExitCancelled);
    });
    toolkit.SetMode(tk::video::kColour80);
    // If part of the working directory's path is not found, this is the deepest directory that
    // was, and the pointer starts there.
    const int start = tree.Reveal(root + dir);
    Picker picker(toolkit, system, tree, expanded);
    const int node = picker.Run(start);
    if (node < 0) return kExitCancelled;
    chosen = tree.DosPath(node);
  }
  // The terminal is the shell's again before anything is written.
  if (RunByFileManager()) {
    return sys::WriteChosenDirectory(system, chosen) ? kExitChosen : kExitFailed;
  }
  std::string host;
  if (system.HostPathOf(chosen, host) != sys::dos::kOk) return kExitFailed;
  std::printf("%s\n", host.c_str());
  // Output is buffered, so a failed write may show only at the flush; without this test the caller
  // could get status 0 and no path.
  return std::fflush(stdout) == 0 ? kExitChosen : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseArguments(argc, argv);
  // Help wins over a bad argument after it, but parsing stops at the first bad one, so a --help
  // behind that is not seen.
  if (o.help) {
    std::fputs(kHelp, stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailed;
  }
  if (!o.error.empty()) {
    std::fprintf(stderr, "fw: %s (fw --help tells the arguments)\n", o.error.c_str());
    return kExitFailed;
  }
  sys::PosixSystem system(sys::PosixSystem::FromProcess());
  // Takes the host path as given and needs no drive mapping, unlike removal, which goes through
  // the system's DOS paths.
  if (o.verb == 'M') return MakeDirectory(o.path);
  if (o.verb == 'R') return RemoveDirectory(system, o.path);
  return Choose(system, o.expanded);
}
