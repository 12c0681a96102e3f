#include "terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/cp437.h"
#include "terminal/key_decoder.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace tk {
namespace {

constexpr int kMinCols = 80;
constexpr int kMinRows = 24;
constexpr int kDefaultEscapeDelay = 25;

// PC colour number -> ANSI colour number (PC: blue 1, red 4, brown 6; ANSI: red 1, blue 4).
constexpr short kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// What a signal handler needs to put the terminal back: kept outside the object, written once.
volatile sig_atomic_t gActive = 0;
int gTtyFd = 0;
int gOutFd = 1;
struct termios gShellModes;
struct termios gProgramModes;
char gRestore[256];
size_t gRestoreLength = 0;
char gEnter[256];  // what takes the terminal back after a stop
size_t gEnterLength = 0;
int gWinchPipe[2] = {-1, -1};

// Every signal whose default action ends the process; the real-time ones are added at run time.
// SIGPIPE is ignored instead: a write to a closed pipe fails where it is made.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGSEGV, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGILL,  SIGUSR1,   SIGUSR2, SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
#ifdef SIGPWR
                                 SIGPWR,
#endif
                                 SIGIO};
struct sigaction gPrevious[NSIG];
struct sigaction gPreviousWinch;
struct sigaction gPreviousStop;
struct sigaction gPreviousCont;
struct sigaction gPreviousPipe;

template <typename F>
void ForEachFatalSignal(F f) {
  for (int sig : kFatalSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// Async-signal-safe: only write() and tcsetattr().
void RestoreTerminalRaw() {
  if (!gActive) return;
  gActive = 0;
  if (gRestoreLength > 0) {
    ssize_t ignored = write(gOutFd, gRestore, gRestoreLength);
    (void)ignored;
  }
  tcsetattr(gTtyFd, TCSANOW, &gShellModes);
}

void OnFatalSignal(int sig) {
  int savedErrno = errno;
  RestoreTerminalRaw();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  errno = savedErrno;
  raise(sig);  // delivered with the default action once this handler returns
}

// While a child owns the terminal, its Ctrl-C and Ctrl-\ must not end the program. A handler
// (unlike SIG_IGN) is not inherited across exec, so the child still gets the default action.
void OnSignalWhileReleased(int) {}

void NoteResize() {
  if (gWinchPipe[1] >= 0) {
    char c = 'w';
    ssize_t ignored = write(gWinchPipe[1], &c, 1);
    (void)ignored;
  }
}

void OnWinch(int) {
  int savedErrno = errno;
  NoteResize();
  errno = savedErrno;
}

// A stop (kill -TSTP; the keyboard's own is off) gives the shell its terminal back; on
// continuing, the program's modes and screen return and the next wait repaints in full.
void OnStop(int sig) {
  int savedErrno = errno;
  bool wasActive = gActive != 0;
  RestoreTerminalRaw();
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  kill(getpid(), sig);  // stops here until continued
  sigaction(sig, &mine, nullptr);
  if (wasActive) {
    tcsetattr(gTtyFd, TCSANOW, &gProgramModes);
    ssize_t ignored = write(gOutFd, gEnter, gEnterLength);
    (void)ignored;
    gActive = 1;
    NoteResize();
  }
  errno = savedErrno;
}

// A stop the program cannot catch (kill -STOP) leaves the shell's modes behind it: on
// continuing, the program's modes and screen come back and the next wait repaints in full.
void OnContinue(int) {
  int savedErrno = errno;
  if (gActive) {
    tcsetattr(gTtyFd, TCSANOW, &gProgramModes);
    ssize_t ignored = write(gOutFd, gEnter, gEnterLength);
    (void)ignored;
    NoteResize();
  }
  errno = savedErrno;
}

void RestoreAtExit() { RestoreTerminalRaw(); }

void SetHandler(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, previous);
}

void InstallFatalHandlers(void (*handler)(int), bool keepPrevious) {
  ForEachFatalSignal(
      [&](int sig) { SetHandler(sig, handler, keepPrevious ? &gPrevious[sig] : nullptr); });
}

void RestorePreviousHandlers() {
  ForEachFatalSignal([](int sig) { sigaction(sig, &gPrevious[sig], nullptr); });
  sigaction(SIGWINCH, &gPreviousWinch, nullptr);
  sigaction(SIGTSTP, &gPreviousStop, nullptr);
  sigaction(SIGCONT, &gPreviousCont, nullptr);
  sigaction(SIGPIPE, &gPreviousPipe, nullptr);
}

uint64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Keys whose terminfo strings are added to the decoder's table, for terminals it does not know.
struct CapKey {
  const char* cap;
  uint8_t scan;
};
constexpr CapKey kCapKeys[] = {
    {"kcuu1", 0x48}, {"kcud1", 0x50}, {"kcub1", 0x4B}, {"kcuf1", 0x4D}, {"khome", 0x47},
    {"kend", 0x4F},  {"kpp", 0x49},   {"knp", 0x51},   {"kich1", 0x52}, {"kdch1", 0x53},
    {"kf1", 0x3B},   {"kf2", 0x3C},   {"kf3", 0x3D},   {"kf4", 0x3E},   {"kf5", 0x3F},
    {"kf6", 0x40},   {"kf7", 0x41},   {"kf8", 0x42},   {"kf9", 0x43},   {"kf10", 0x44},
};


// Terminfo delays ("$<5>") are for real serial lines; nothing here waits for them.
std::string WithoutPadding(const char* cap) {
  std::string out;
  if (cap == nullptr) return out;
  for (const char* p = cap; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// Terminfo strings the screen is drawn with; empty when the terminal has none.
struct Caps {
  std::string sgr0, bold, rev, civis, cnorm, clear, bel, smcup, rmcup, rmkx, op, el;
  std::string smacs, rmacs, enacs;
  char acsMap[128] = {};  // VT100 letter -> the byte that draws it in the line-drawing set
  const char* cup = nullptr;
  const char* csr = nullptr;
  const char* hpa = nullptr;
  const char* setaf = nullptr;
  const char* setab = nullptr;
  bool scrollsAtLastCell = false;  // auto margins without the xterm/VT100 wrap delay

  void Load() {
    sgr0 = Str("sgr0");
    bold = Str("bold");
    rev = Str("rev");
    civis = Str("civis");
    cnorm = Str("cnorm");
    clear = Str("clear");
    bel = Str("bel");
    if (bel.empty()) bel.assign(1, '\a');
    smcup = Str("smcup");
    rmcup = Str("rmcup");
    rmkx = Str("rmkx");
    op = Str("op");
    el = Str("el");
    smacs = Str("smacs");
    rmacs = Str("rmacs");
    enacs = Str("enacs");
    const std::string acsc = Str("acsc");
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const auto letter = static_cast<unsigned char>(acsc[i]);
      if (letter < 128 && !smacs.empty()) acsMap[letter] = acsc[i + 1];
    }
    cup = Ptr("cup");
    csr = Ptr("csr");
    hpa = Ptr("hpa");
    setaf = Ptr("setaf");
    setab = Ptr("setab");
    scrollsAtLastCell = tigetflag(const_cast<char*>("am")) > 0 &&
                        tigetflag(const_cast<char*>("xenl")) <= 0;
  }
  static const char* Ptr(const char* name) {
    char* cap = tigetstr(const_cast<char*>(name));
    return cap == nullptr || cap == reinterpret_cast<char*>(-1) ? nullptr : cap;
  }
  static std::string Str(const char* name) { return WithoutPadding(Ptr(name)); }
};

// Runs of "ESC [ params m" become one sequence: "ESC[93m ESC[44m" -> "ESC[93;44m".
std::string MergeSgr(const std::string& in) {
  std::string out;
  std::string params;
  bool open = false;
  auto close = [&] {
    if (open) out += "\x1b[" + params + "m";
    open = false;
    params.clear();
  };
  for (size_t i = 0; i < in.size();) {
    if (in[i] == 0x1B && i + 1 < in.size() && in[i + 1] == '[') {
      size_t j = i + 2;
      while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';')) ++j;
      if (j < in.size() && in[j] == 'm') {
        std::string p = in.substr(i + 2, j - i - 2);
        if (p.empty()) p = "0";
        if (open) params += ";";
        params += p;
        open = true;
        i = j + 1;
        continue;
      }
    }
    close();
    out += in[i++];
  }
  close();
  return out;
}

// Where the locale's character set is not UTF-8 a glyph is drawn from the terminal's own
// line-drawing set (named by its VT100 letter) or as a plain ASCII stand-in.
struct LegacyGlyph {
  char acs;  // 0: none
  char plain;
};

// Code page 437 0x00-0x1F and 0x80-0xFF as stand-ins; 0x7F is the house.
constexpr std::string_view kPlainLow = " oov***.#o#oodd*><|!PS_|^v><L-^v";
constexpr std::string_view kPlainHigh =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>###|++++++|+++++"
    "++++-++++++++-+++++++++++++#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
// The VT100 line-drawing letter of 0xB0-0xDF ("0" is the solid block).
constexpr std::string_view kAcsBoxes = "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
static_assert(kPlainLow.size() == 32 && kPlainHigh.size() == 128 && kAcsBoxes.size() == 48);

LegacyGlyph LegacyGlyphOf(uint8_t b) {
  if (b >= 0xB0 && b <= 0xDF) {
    return {kAcsBoxes[b - 0xB0], kPlainHigh[b - 0x80]};
  }
  switch (b) {
    case 0x04: return {'`', '*'};
    case 0x10: case 0x1A: return {'+', '>'};
    case 0x11: case 0x1B: return {',', '<'};
    case 0x18: case 0x1E: return {'-', '^'};
    case 0x19: case 0x1F: return {'.', 'v'};
    case 0xF1: return {'g', '+'};
    case 0xF2: return {'z', '>'};
    case 0xF3: return {'y', '<'};
    case 0xF8: return {'f', 'o'};
    case 0xE3: return {'{', 'p'};
    case 0x9C: return {'}', 'L'};
    default: break;
  }
  if (b < 0x20) return {0, kPlainLow[b]};
  if (b == 0x7F) return {0, '^'};
  if (b >= 0x80) return {0, kPlainHigh[b - 0x80]};
  return {0, static_cast<char>(b)};
}

// The character set named in a locale name ("en_US.UTF-8", "C.utf8"), when it names one.
std::optional<bool> Utf8ByName(std::string_view locale) {
  if (locale.empty()) return std::nullopt;
  if (locale == "C" || locale == "POSIX") return false;
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string codeset;
  for (char c : locale.substr(dot + 1)) {
    if (c == '@') break;
    if (c != '-') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return codeset == "utf8";
}

// The environment usually names the character set; only a locale name without one is looked up,
// as loading a locale costs its tables in memory.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (std::optional<bool> byName = Utf8ByName(value)) return *byName;
    break;
  }
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const std::string codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8";
  }
  setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// What the terminal's drawing attributes are (or should be).
struct Pen {
  int fg = -1, bg = -1;  // ANSI numbers, -1 the terminal's default
  bool bold = false, rev = false;
  bool operator==(const Pen&) const = default;
};

}  // namespace

struct TerminalBackend::Impl {
  TERMINAL* terminfo = nullptr;
  int inFd = 0;
  int outFd = 1;
  KeyDecoder decoder;
  int escapeDelay = kDefaultEscapeDelay;
  // BV9_WAIT_MARK: each time the program blocks for a key it says so, with the count of input
  // bytes taken so far, in an application command string that terminals ignore. A test harness
  // waits for it instead of for a pause in the output.
  bool waitMark = false;
  uint64_t inputBytes = 0;
  uint64_t lastByteAt = 0;

  Caps caps;
  int colours = 0;  // 16, 8 or 0 (monochrome)
  bool utf8 = true;     // the locale's character set; else line drawing and stand-ins
  bool acsOn = false;   // the terminal draws from its line-drawing set

  Screen wanted;        // the screen as last given to Present
  Screen shown;         // the screen as the terminal shows it
  bool shownValid = false;
  int cursorCol = 1, cursorRow = 1;
  bool cursorVisible = false;
  int cursorState = -1;  // -1 unknown, else whether the terminal shows its cursor

  // The terminal's state while drawing: 0-based cursor (-1 unknown) and attributes.
  std::string out;
  int termRow = -1, termCol = -1;
  Pen pen;
  bool penKnown = false;

  int hostCols = 80, hostRows = 25;
  bool tooSmall = false;
  bool released = false;

  void ReadHostSize() {
    struct winsize ws {};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      hostCols = ws.ws_col;
      hostRows = ws.ws_row;
    } else {
      hostCols = tigetnum(const_cast<char*>("cols")) > 0 ? tigetnum(const_cast<char*>("cols")) : 80;
      hostRows = tigetnum(const_cast<char*>("lines")) > 0 ? tigetnum(const_cast<char*>("lines")) : 25;
    }
  }

  int NeededRows() const { return std::max(kMinRows, wanted.cells.empty() ? 0 : wanted.rows); }

  void InitColours() {
    int count = tigetnum(const_cast<char*>("colors"));
    if (caps.setaf && caps.setab && tigetnum(const_cast<char*>("pairs")) >= 0) {
      colours = count >= 16 ? 16 : count >= 8 ? 8 : 0;
    }
    for (int attr = 0; attr < 256; ++attr) pens[attr] = PenOfAttr(static_cast<uint8_t>(attr));
  }

  // The alternate screen, a scroll region of the whole screen, plain attributes, the
  // terminal's own colours and no cursor, as the shell's terminal may have left anything.
  std::string EnterString() const {
    std::string enter = caps.smcup;
    if (caps.csr) enter += WithoutPadding(tiparm(caps.csr, 0, hostRows - 1));
    enter += caps.sgr0;
    if (!utf8) enter += caps.enacs;
    if (colours != 0) enter += caps.op;
    enter += caps.civis;
    return enter;
  }

  // `now`: written at once; else it goes out with the first screen, in the same write.
  void EnterScreen(bool now = true) {
    out += EnterString();
    if (now) Flush();
    cursorState = 0;
    penKnown = false;
    termRow = termCol = -1;
    std::string enter = EnterString();
    gEnterLength = std::min(enter.size(), sizeof gEnter);
    std::memcpy(gEnter, enter.data(), gEnterLength);
  }

  void Flush() {
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
      ssize_t n = write(outFd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          struct pollfd fd = {outFd, POLLOUT, 0};
          poll(&fd, 1, 100);
          continue;
        }
        break;  // the terminal is gone; the next read notices
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    out.clear();
  }

  // Every cell asks for its pen, every time the screen is drawn: looked up, not worked out.
  Pen pens[256];
  const Pen& PenFor(uint8_t attr) const { return pens[attr]; }
  static bool IsPlain(const Pen& p) { return p.fg < 0 && p.bg < 0 && !p.bold && !p.rev; }

  Pen PenOfAttr(uint8_t attr) const {
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    Pen want;
    if (colours == 16) {
      want.fg = kAnsiOfPc[fg];
      want.bg = kAnsiOfPc[bg];
    } else if (colours == 8) {
      want.fg = kAnsiOfPc[fg & 7];
      want.bg = kAnsiOfPc[bg & 7];
      want.bold = (fg & 8) != 0;
    } else {
      want.rev = (bg & 7) != 0;
      want.bold = (fg & 8) != 0;
    }
    return want;
  }

  void LeaveLineDrawing() {
    if (!acsOn) return;
    out += caps.rmacs;
    acsOn = false;
  }

  void ResetPen() {
    LeaveLineDrawing();
    out += caps.sgr0;
    pen = Pen{};
    penKnown = true;
  }

  // What changing the pen sends: plain attributes first (leaving the line-drawing set) when
  // an attribute must go, then what the new pen adds.
  struct PenChange {
    bool reset = false;
    std::string text;
  };

  PenChange WorkOutPenChange(bool known, Pen from, const Pen& want) {
    PenChange change;
    std::string seq;
    if (!known || (from.bold && !want.bold) || (from.rev && !want.rev) ||
        (want.fg < 0 && from.fg >= 0) || (want.bg < 0 && from.bg >= 0)) {
      change.reset = true;
      seq += caps.sgr0;
      from = Pen{};
    }
    if (want.bold && !from.bold) seq += caps.bold;
    if (want.rev && !from.rev) seq += caps.rev;
    if (want.fg >= 0 && want.fg != from.fg) seq += ColourString(caps.setaf, foregrounds, want.fg);
    if (want.bg >= 0 && want.bg != from.bg) seq += ColourString(caps.setab, backgrounds, want.bg);
    change.text = MergeSgr(seq);
    return change;
  }

  static uint32_t PenCode(const Pen& p) {
    return static_cast<uint32_t>(p.fg + 1) | static_cast<uint32_t>(p.bg + 1) << 8 |
           static_cast<uint32_t>(p.bold) << 16 | static_cast<uint32_t>(p.rev) << 17;
  }

  // A screen has a few dozen different changes of pen: each is worked out once, unless a colour
  // string must be expanded every time.
  std::unordered_map<uint64_t, PenChange> penChanges;
  int pensCacheable = -1;  // unknown until the first change

  void SetPen(const Pen& want) {
    if (penKnown && pen == want) return;
    if (pensCacheable < 0) pensCacheable = !StatefulCap(caps.setaf) && !StatefulCap(caps.setab);
    if (pensCacheable) {
      // An unknown pen is reset whatever it was, so all unknown pens count as one.
      const uint64_t key =
          (penKnown ? uint64_t{1} << 62 | uint64_t{PenCode(pen)} << 32 : 0) | PenCode(want);
      auto found = penChanges.find(key);
      if (found == penChanges.end())
        found = penChanges.emplace(key, WorkOutPenChange(penKnown, pen, want)).first;
      if (found->second.reset) LeaveLineDrawing();
      out += found->second.text;
    } else {
      const PenChange change = WorkOutPenChange(penKnown, pen, want);
      if (change.reset) LeaveLineDrawing();
      out += change.text;
    }
    pen = want;
    penKnown = true;
  }

  // A capability that keeps variables between uses (%P, %g) may give another string each time.
  static bool StatefulCap(const char* cap) {
    return cap != nullptr && (std::strstr(cap, "%P") != nullptr || std::strstr(cap, "%g") != nullptr);
  }

  // The sixteen colours' strings, made once each; a stateful capability is expanded every time.
  std::string foregrounds[16], backgrounds[16];
  static std::string ColourString(const char* cap, std::string (&made)[16], int colour) {
    if (colour >= 16 || StatefulCap(cap)) return WithoutPadding(tiparm(cap, colour));
    if (made[colour].empty()) made[colour] = WithoutPadding(tiparm(cap, colour));
    return made[colour];
  }

  // The UTF-8 bytes of each code page 437 glyph, worked out once.
  struct Glyph {
    uint8_t length = 0;
    char bytes[3] = {};
  };
  std::array<Glyph, 256> glyphs;
  bool glyphsReady = false;

  const Glyph& GlyphOf(uint8_t ch) {
    if (!glyphsReady) {
      std::string text;
      for (int b = 0; b < 256; ++b) {
        text.clear();
        cp437::AppendUtf8(text, cp437::ToUnicode(static_cast<uint8_t>(b)));
        glyphs[b].length = static_cast<uint8_t>(text.size());
        std::memcpy(glyphs[b].bytes, text.data(), text.size());
      }
      glyphsReady = true;
    }
    return glyphs[ch];
  }

  void AppendGlyph(std::string& to, uint8_t ch) {
    const Glyph& g = GlyphOf(ch);
    to.append(g.bytes, g.length);
  }

  std::string MoveString(int row, int col) const {
    // The ANSI forms nearly every terminal has are written out directly: the same bytes as
    // expanding them, without parsing the capability for every move.
    if (row == termRow && caps.hpa) {
      if (std::strcmp(caps.hpa, "\x1b[%i%p1%dG") == 0) return "\x1b[" + std::to_string(col + 1) + "G";
      return WithoutPadding(tiparm(caps.hpa, col));
    }
    if (caps.cup == nullptr) return "";
    if (std::strcmp(caps.cup, "\x1b[%i%p1%d;%p2%dH") == 0) {
      return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    }
    return WithoutPadding(tiparm(caps.cup, row, col));
  }

  void MoveTo(int row, int col) {
    if (row == termRow && col == termCol) return;
    out += MoveString(row, col);
    termRow = row;
    termCol = col;
  }

  void SetCursor(bool visible) {
    if (cursorState == static_cast<int>(visible)) return;
    out += visible ? caps.cnorm : caps.civis;
    cursorState = visible;
  }

  // The glyph in the pen already set.
  void PutGlyph(uint8_t ch) {
    if (utf8) {
      AppendGlyph(out, ch);
    } else {
      const LegacyGlyph g = LegacyGlyphOf(ch);
      const char drawn = g.acs != 0 ? caps.acsMap[static_cast<unsigned char>(g.acs)] : 0;
      if (drawn != 0) {
        if (!acsOn) out += caps.smacs;
        acsOn = true;
        out += drawn;
      } else {
        LeaveLineDrawing();
        out += g.plain;
      }
    }
    if (++termCol >= hostCols) termRow = termCol = -1;  // the wrap position differs by terminal
  }

  void ShowEnlargeMessage() {
    const std::string texts[] = {"please enlarge the terminal to " + std::to_string(kMinCols) +
                                     "x" + std::to_string(NeededRows()),
                                 "Alt-X, or Q then Y, quits"};
    ResetPen();
    out += caps.clear;
    termRow = termCol = 0;
    for (int row = 0; row < 2 && row < hostRows; ++row) {
      std::string text = texts[row];
      if (static_cast<int>(text.size()) > hostCols) text.resize(std::max(hostCols, 0));
      MoveTo(row, 0);
      out += text;
      termRow = termCol = -1;
    }
    SetCursor(false);
    Flush();
    shownValid = false;
  }

  // Sends the wanted screen: changed cells only, unless the terminal's content is unknown.
  void Draw() {
    if (released) return;
    if (tooSmall) {
      ShowEnlargeMessage();
      return;
    }
    if (wanted.cells.empty()) return;
    const bool full = !shownValid || shown.cols != wanted.cols || shown.rows != wanted.rows;
    if (full) {
      ResetPen();
      out += caps.clear;
      termRow = termCol = 0;
    }
    // The pen is this attribute's: nothing but SetPen changes it while the cells go out.
    int penAttr = -1;
    GlyphRun run;
    for (int row = 1; row <= wanted.rows; ++row) DrawRow(row, full, penAttr, run);
    EndRun(run);
    LeaveLineDrawing();
    PlaceCursor();
    Flush();
    shown = wanted;
    shownValid = true;
  }

  // Glyphs in one pen at consecutive cells, gathered to go out together.
  struct GlyphRun {
    char bytes[256];
    size_t length = 0;
  };

  void EndRun(GlyphRun& run) {
    out.append(run.bytes, run.length);
    run.length = 0;
  }

  // The cells of one row the terminal does not show yet; after a clear, only those not blank.
  void DrawRow(int row, bool full, int& penAttr, GlyphRun& run) {
    const bool lastCellScrolls = row == hostRows && caps.scrollsAtLastCell &&
                                 wanted.cols >= hostCols && wanted.rows >= hostRows;
    const Cell* line = &wanted.at(1, row);
    const Cell* before = full ? nullptr : &shown.at(1, row);
    for (int col = 1; col <= wanted.cols; ++col) {
      const Cell cell = line[col - 1];
      // A blank on the default-coloured screen just cleared needs nothing.
      if (full ? (cell.ch == ' ' || cell.ch == 0) && IsPlain(PenFor(cell.attr))
               : before[col - 1] == cell)
        continue;
      if (lastCellScrolls && col == hostCols) continue;
      if (row - 1 != termRow || col - 1 != termCol) {
        EndRun(run);
        GoToCell(row - 1, col - 1);
      }
      if (cell.attr != penAttr) {
        EndRun(run);
        SetPen(PenFor(cell.attr));
        penAttr = cell.attr;
      }
      if (!utf8) {
        PutGlyph(cell.ch);
        continue;
      }
      const Glyph& g = GlyphOf(cell.ch);
      if (run.length + sizeof g.bytes > sizeof run.bytes) EndRun(run);
      std::memcpy(run.bytes + run.length, g.bytes, sizeof g.bytes);
      run.length += g.length;
      if (++termCol >= hostCols) termRow = termCol = -1;  // as PutGlyph
    }
  }

  void PlaceCursor() {
    if (cursorVisible) {
      MoveTo(cursorRow - 1, cursorCol - 1);
      SetCursor(true);
    } else {
      SetCursor(false);
    }
  }

  // Moves to a cell, or rewrites the few unchanged cells in between when that is shorter.
  void GoToCell(int row, int col) {
    if (utf8 && row == termRow && col > termCol && termCol >= 0 && col - termCol <= 4) {
      std::string gap;
      bool samePen = penKnown;
      for (int c = termCol; c < col && samePen; ++c) {
        const Cell& between = wanted.at(c + 1, row + 1);
        samePen = PenFor(between.attr) == pen && shownValid && shown.at(c + 1, row + 1) == between;
        AppendGlyph(gap, between.ch);
      }
      if (samePen && gap.size() < MoveString(row, col).size()) {
        out += gap;
        termCol = col;
        return;
      }
    }
    MoveTo(row, col);
  }

  // Plain attributes, the terminal's own colours, a visible cursor on a clear last line (where
  // the shell goes on when there is no alternate screen), then the shell's screen and modes.
  void LeaveScreen() {
    ResetPen();
    out += caps.cnorm;
    if (colours != 0) out += caps.op;
    if (caps.cup) out += WithoutPadding(tiparm(caps.cup, hostRows - 1, 0));
    out += caps.el;
    out += caps.rmcup;
    out += '\r';
    out += caps.rmkx;
    Flush();
    penKnown = false;
    termRow = termCol = -1;
    tcsetattr(inFd, TCSANOW, &gShellModes);
    std::fflush(stdout);
  }

  void Resized() {
    ReadHostSize();
    tooSmall = hostCols < kMinCols || hostRows < NeededRows();
    shownValid = false;
    cursorState = -1;
    Draw();
  }

  // Takes pending resize notices; true when there was one.
  bool TakeResize() {
    char buf[64];
    bool any = false;
    while (read(gWinchPipe[0], buf, sizeof buf) > 0) any = true;
    if (any) Resized();
    return any;
  }

  // The terminal went away: end as a hang-up would.
  [[noreturn]] void HangUp() {
    RestoreTerminalRaw();
    signal(SIGHUP, SIG_DFL);
    raise(SIGHUP);
    _exit(129);
  }

  void ReadInput() {
    char buf[256];
    ssize_t n = read(inFd, buf, sizeof buf);
    if (n > 0) {
      inputBytes += static_cast<uint64_t>(n);
      decoder.Feed(std::string_view(buf, static_cast<size_t>(n)));
      lastByteAt = SteadyMilliseconds();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      HangUp();
    }
  }

  // Waits at most `timeout` ms (-1: for ever) for input or a resize and takes what came.
  void Wait(int timeout) {
    if (!out.empty()) Flush();  // nothing waits unsent while the program waits
    struct pollfd fds[2] = {{inFd, POLLIN, 0}, {gWinchPipe[0], POLLIN, 0}};
    int n = poll(fds, 2, timeout);
    if (n < 0) return;  // a signal: the caller loops
    if (n == 0) return;
    if (fds[1].revents & POLLIN) TakeResize();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
  }

  void MarkWaitingForKey() {
    if (!waitMark) return;
    out += "\x1b_bv9-wait;" + std::to_string(inputBytes) + "\x1b\\";
    Flush();
  }

  int EscapeTimeLeft() const {
    uint64_t elapsed = SteadyMilliseconds() - lastByteAt;
    return elapsed >= static_cast<uint64_t>(escapeDelay) ? 0
                                                         : escapeDelay - static_cast<int>(elapsed);
  }

  // Keys typed while the screen cannot be shown are dropped: the user cannot see what they do.
  // Only the quit keys work there, as the message says: Alt-X, or Q or Esc followed by Y.
  void DropKeysWhileTooSmall() {
    while (tooSmall && decoder.HasKey()) {
      const KeyPair key = decoder.TakeKey();
      const bool altX = key.ch == 0 && key.scan == kAltXScan;
      const bool yes = key.ch == 'y' || key.ch == 'Y';
      if (altX || (quitArmed && yes)) {
        quitArmed = false;
        QuitFromEnlargeScreen();
        return;
      }
      quitArmed = key.ch == 'q' || key.ch == 'Q' || key.ch == 0x1B;
    }
  }

  void QuitFromEnlargeScreen() {
    if (onQuit) {
      onQuit();
    } else {
      RestoreTerminalRaw();
      std::exit(0);
    }
  }

  // The shell's settings kept, the resize pipe and the terminfo description loaded; false
  // (after a message that names the program) where the terminal cannot be run.
  bool LoadTerminal(const char* program) {
    if (tcgetattr(inFd, &gShellModes) != 0) {
      std::fprintf(stderr, "%s: cannot read the terminal's settings\n", program);
      return false;
    }
    if (gWinchPipe[0] < 0) {
      if (pipe2(gWinchPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: cannot set up the terminal\n", program);
        return false;
      }
    }
    SetHandler(SIGWINCH, OnWinch, &gPreviousWinch);

    // The terminfo description only: the screen is drawn here, so no curses screens are made.
    int setupError = 0;
    if (setupterm(nullptr, outFd, &setupError) != OK) {
      sigaction(SIGWINCH, &gPreviousWinch, nullptr);
      const char* type = std::getenv("TERM");
      std::fprintf(stderr, "%s: unknown terminal type \"%s\"\n", program, type ? type : "");
      return false;
    }
    terminfo = cur_term;
    // Without cursor addressing (TERM=dumb) the screen's rows would run together.
    if (Caps::Ptr("cup") == nullptr) {
      del_curterm(cur_term);
      sigaction(SIGWINCH, &gPreviousWinch, nullptr);
      const char* type = std::getenv("TERM");
      std::fprintf(stderr, "%s: unknown terminal type \"%s\"\n", program, type ? type : "");
      return false;
    }
    return true;
  }

  // Every key is a key: no signals, no flow control, no CR/NL translation either way.
  void EnterRawModes() {
    struct termios modes = gShellModes;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP |
                                            BRKINT | PARMRK);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &modes);
    gProgramModes = modes;
  }

  // The key decoder for the terminal type, with the escape sequences terminfo gives its keys.
  void LoadKeySequences() {
    const char* type = std::getenv("TERM");
    decoder = KeyDecoder(KeyDecoder::FlavourForTerm(type ? type : ""));
    for (const CapKey& k : kCapKeys) {
      char* cap = tigetstr(const_cast<char*>(k.cap));
      if (cap != nullptr && cap != reinterpret_cast<char*>(-1) && cap[0] == 0x1B && cap[1] != 0) {
        decoder.AddSequence(cap, {0, k.scan});
      }
    }
  }

  // What gives the terminal back however the program ends: the restore text kept for the
  // signal handlers and the exit, and the handlers themselves.
  void ArmRestore() {
    std::string restore = (utf8 ? "" : caps.rmacs) + caps.sgr0 + caps.cnorm + caps.rmcup;
    gRestoreLength = std::min(restore.size(), sizeof gRestore);
    std::memcpy(gRestore, restore.data(), gRestoreLength);
    gTtyFd = inFd;
    gOutFd = outFd;
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(RestoreAtExit);
      atExitRegistered = true;
    }
    InstallFatalHandlers(OnFatalSignal, true);
    SetHandler(SIGCONT, OnContinue, &gPreviousCont);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &gPreviousPipe);
    // As curses does: a stop is caught only where nothing else asked for it.
    sigaction(SIGTSTP, nullptr, &gPreviousStop);
    if (gPreviousStop.sa_handler == SIG_DFL) SetHandler(SIGTSTP, OnStop, nullptr);
  }

  std::function<void()> onQuit;
  bool quitArmed = false;
  static constexpr uint8_t kAltXScan = 0x2D;
};

TerminalBackend::TerminalBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(const char* program) {
  if (gActive) {
    std::fprintf(stderr, "%s: the terminal is already in use\n", program);
    return nullptr;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: standard input and output must be a terminal\n", program);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->inFd = STDIN_FILENO;
  impl->outFd = STDOUT_FILENO;
  if (!impl->LoadTerminal(program)) return nullptr;
  impl->EnterRawModes();

  const char* mark = std::getenv("BV9_WAIT_MARK");
  impl->waitMark = mark != nullptr && mark[0] != 0;
  impl->caps.Load();
  impl->utf8 = LocaleIsUtf8();
  impl->InitColours();
  impl->ReadHostSize();
  impl->EnterScreen(false);
  impl->LoadKeySequences();
  impl->ArmRestore();
  gActive = 1;

  impl->tooSmall = impl->hostCols < kMinCols || impl->hostRows < kMinRows;
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(impl)));
}

TerminalBackend::~TerminalBackend() {
  if (!impl_->released) {
    gActive = 0;
    impl_->LeaveScreen();
  }
  std::fflush(stdout);
  del_curterm(impl_->terminfo);
  gActive = 0;
  RestorePreviousHandlers();
  tcsetattr(impl_->inFd, TCSANOW, &gShellModes);
}

void TerminalBackend::SetQuitHandler(std::function<void()> quit) {
  impl_->onQuit = std::move(quit);
}

void TerminalBackend::SetEscapeDelay(int milliseconds) {
  impl_->escapeDelay = std::max(milliseconds, 0);
}

bool TerminalBackend::HasColours() const { return impl_->colours != 0; }

void TerminalBackend::HostSize(int& cols, int& rows) {
  impl_->ReadHostSize();
  cols = impl_->hostCols;
  rows = impl_->hostRows;
}

void TerminalBackend::Present(const Screen& screen, int cursorCol, int cursorRow,
                              bool cursorVisible) {
  Impl& m = *impl_;
  m.wanted = screen;
  m.cursorCol = std::clamp(cursorCol, 1, screen.cols);
  m.cursorRow = std::clamp(cursorRow, 1, screen.rows);
  m.cursorVisible = cursorVisible;
  if (m.TakeResize()) return;  // the resize drew everything already
  if (m.tooSmall != (m.hostCols < kMinCols || m.hostRows < m.NeededRows())) {
    m.tooSmall = !m.tooSmall;
    m.shownValid = false;
  }
  m.Draw();
}

void TerminalBackend::Sleep(int milliseconds) {
  const uint64_t end = SteadyMilliseconds() + static_cast<uint64_t>(std::max(milliseconds, 0));
  for (;;) {
    uint64_t now = SteadyMilliseconds();
    if (now >= end) return;
    struct pollfd fd = {gWinchPipe[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(end - now)) > 0) impl_->TakeResize();
  }
}

uint64_t TerminalBackend::NowMilliseconds() { return SteadyMilliseconds(); }

void TerminalBackend::Bell() {
  if (impl_->released) return;
  impl_->out += impl_->caps.bel;
  impl_->Flush();
}

void TerminalBackend::Invalidate() { impl_->shownValid = false; }

bool TerminalBackend::KeyAvailable() {
  Impl& m = *impl_;
  for (;;) {
    struct pollfd fd = {m.inFd, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) break;
    m.ReadInput();
  }
  m.TakeResize();
  if (m.decoder.Incomplete() && m.EscapeTimeLeft() == 0) m.decoder.Expire();
  m.DropKeysWhileTooSmall();
  return m.decoder.HasKey();
}

bool TerminalBackend::EscTyped() {
  if (impl_->released || !KeyAvailable()) return false;
  if (impl_->decoder.PeekKey().ch != 0x1B) return false;
  impl_->decoder.TakeKey();
  return true;
}

KeyPair TerminalBackend::ReadKey() {
  Impl& m = *impl_;
  for (;;) {
    m.DropKeysWhileTooSmall();
    if (m.decoder.HasKey()) return m.decoder.TakeKey();
    if (m.decoder.Incomplete()) {
      int left = m.EscapeTimeLeft();
      if (left == 0) {
        m.decoder.Expire();
        continue;
      }
      m.Wait(left);
    } else {
      m.MarkWaitingForKey();
      m.Wait(-1);
    }
  }
}

void TerminalBackend::ReleaseTerminal() {
  Impl& m = *impl_;
  if (m.released) return;
  gActive = 0;
  m.LeaveScreen();
  m.released = true;
  SetHandler(SIGINT, OnSignalWhileReleased, nullptr);
  SetHandler(SIGQUIT, OnSignalWhileReleased, nullptr);
}

namespace {

// Names in the text are the host's bytes: a control byte (C0, DEL, or a UTF-8 C1) or a broken
// sequence must not reach the terminal as such.
std::string HarmlessText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\r\n";
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out += '?';
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool valid = len != 0 && len <= 4 && i + len <= text.size();
    for (size_t k = 1; valid && k < len; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (valid && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) valid = false;
    if (valid) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

}  // namespace

void TerminalBackend::WriteReleased(std::string_view text) {
  Impl& m = *impl_;
  m.out += HarmlessText(text);
  m.Flush();
}

void TerminalBackend::WriteReleasedBottomLine(std::string_view text, uint8_t attr) {
  Impl& m = *impl_;
  // The child may have left the terminal at another size.
  m.ReadHostSize();
  m.out += m.caps.civis;
  m.out += m.caps.cup ? WithoutPadding(tiparm(m.caps.cup, m.hostRows - 1, 0)) : "\r";
  m.penKnown = false;
  m.SetPen(m.PenOfAttr(attr));
  m.out += HarmlessText(text);
  m.out += m.caps.el;
  m.Flush();
}

void TerminalBackend::ClearReleasedBottomLine() {
  Impl& m = *impl_;
  m.ResetPen();
  m.out += m.caps.cup ? WithoutPadding(tiparm(m.caps.cup, m.hostRows - 1, 0)) : "\r";
  m.out += m.caps.el;
  m.out += m.caps.cnorm;
  m.Flush();
  m.penKnown = false;
}

KeyPair TerminalBackend::ReadKeyReleased() {
  Impl& m = *impl_;
  // One key without echo and without waiting for Enter; the shell's modes come back after it.
  tcsetattr(m.inFd, TCSANOW, &gProgramModes);
  m.decoder.Reset();
  KeyPair key{};
  for (;;) {
    if (m.decoder.HasKey()) {
      key = m.decoder.TakeKey();
      break;
    }
    int timeout = -1;
    if (m.decoder.Incomplete()) {
      timeout = m.EscapeTimeLeft();
      if (timeout == 0) {
        m.decoder.Expire();
        continue;
      }
    } else {
      m.MarkWaitingForKey();
    }
    struct pollfd fd = {m.inFd, POLLIN, 0};
    if (poll(&fd, 1, timeout) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR))) m.ReadInput();
  }
  m.decoder.Reset();
  tcsetattr(m.inFd, TCSANOW, &gShellModes);
  return key;
}

void TerminalBackend::ReclaimTerminal() {
  Impl& m = *impl_;
  if (!m.released) return;
  m.released = false;
  tcsetattr(m.inFd, TCSANOW, &gProgramModes);
  m.EnterScreen();
  InstallFatalHandlers(OnFatalSignal, false);
  gActive = 1;
  m.decoder.Reset();
  m.cursorState = -1;
  m.penKnown = false;
  m.termRow = m.termCol = -1;
  m.Resized();  // the child may have left any content and size behind: repaint in full
}

}  // namespace tk
