/*
 * Runs a program on a pseudo terminal and lets a test type at it and read its screen. The Session
 * constructor starts the child; what it writes goes through Pump and Take into a libvterm screen,
 * which Row, Screen and Cell read. No thread works in the background: the screen changes only
 * while a method pumps, so the readers pump first and the waits pump in short slices. Take also
 * cuts out the marks the program sends when it waits for a key, and WaitForKeyWait compares their
 * count with the bytes Send has written. The key sequences at the end are the bytes a test sends.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <thread>

namespace e2e {
namespace {

// Milliseconds on the steady clock, so a change of the system time cannot stretch or cut a
// deadline.
uint64_t Now() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Writes one code point as one to four bytes: U+25BA, for example, becomes E2 96 BA. The value is
// not checked for being a valid code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ANSI colour number -> PC colour number.
constexpr int kPcOfAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The nearest of the 16 colours, for a colour the program sent as RGB or from the 256 palette.
int NearestPc(const VTermScreen* screen, VTermColor c) {
  // The conversion overwrites its argument, which is why c is taken by value.
  vterm_screen_convert_color_to_rgb(screen, &c);
  int best = 0;
  long bestDistance = -1;
  for (int ansi = 0; ansi < 16; ++ansi) {
    VTermColor p;
    vterm_color_indexed(&p, static_cast<uint8_t>(ansi));
    vterm_screen_convert_color_to_rgb(screen, &p);
    long dr = c.rgb.red - p.rgb.red, dg = c.rgb.green - p.rgb.green, db = c.rgb.blue - p.rgb.blue;
    long d = dr * dr + dg * dg + db * db;
    // A negative bestDistance means nothing has been compared yet. On a tie the lower ANSI number
    // stays, because only a smaller distance replaces it.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = kPcOfAnsi[ansi];
    }
  }
  return best;
}

int PcColour(const VTermScreen* screen, const VTermColor& c, bool foreground) {
  // Default colours are settled first, as light grey on black, whatever RGB value the emulator
  // holds for them. An indexed colour below 16 goes through the table, so ANSI 4 (blue) gives PC
  // 1; the rest are matched by distance.
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return kPcOfAnsi[c.indexed.idx];
  return NearestPc(screen, c);
}

void OnOutput(const char* bytes, size_t len, void* user) {
  // Answers of the emulator (cursor reports and the like) go back to the program.
  int fd = *static_cast<int*>(user);
  while (len > 0) {
    ssize_t n = write(fd, bytes, len);
    // The terminal is non-blocking, so a full buffer ends up here too, and the rest of the answer
    // is dropped instead of waited for.
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

}  // namespace

std::string ProgramPath() {
#ifdef BV9_PROGRAM_PATH
  // A path fixed at build time wins; BV9_BINARY is read only in a build without one.
  return BV9_PROGRAM_PATH;
#else
  const char* p = std::getenv("BV9_BINARY");
  return p ? p : "";
#endif
}

std::string PickerPath() {
#ifdef BV9_PICKER_PATH
  return BV9_PICKER_PATH;
#else
  return "";
#endif
}

std::string ProbePath() {
#ifdef BV9_PROBE_PATH
  return BV9_PROBE_PATH;
#else
  return "";
#endif
}

Session::Session(const Options& options) : cols_(options.cols), rows_(options.rows) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The emulator keeps the address of master_, so a Session must stay where it was built. The
  // callback reads the descriptor only when it is called, so it may be set before forkpty fills it
  // in.
  vterm_output_set_callback(vt_, OnOutput, &master_);

  // The child gets this environment alone and inherits nothing from the test run. The caller's
  // entries are written over these defaults afterwards and win.
  std::map<std::string, std::string> env = {
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", options.cwd.empty() ? "/tmp" : options.cwd},
  };
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers lead into envStrings, which must not grow from here on. argv is built in the same
  // order, strings first, for the same reason.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {options.binary};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // Everything was prepared before the fork, so the child only changes directory and executes.
    // 126 stands for a failed chdir and 127 for a failed exec; _exit keeps the test's own exit
    // handlers and buffers from running a second time.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execve(options.binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) {
    std::perror("forkpty");
    // Marks the session as finished, so later waits find no child to reap and Pump never polls a
    // descriptor that is not there.
    exited_ = true;
    eof_ = true;
    return;
  }
  // Pump reads until EAGAIN and would block on its last read without this flag.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Keeps the programs of later sessions from holding this terminal open after it is closed here.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Session::~Session() {
  if (pid_ > 0 && !exited_) {
    // forkpty makes the child a group leader, so the negative number reaches the programs it
    // started that are still in its group. The blocking Reap then leaves no zombie.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

bool Session::Pump(int timeoutMs) const {
  if (eof_ || master_ < 0) {
    // Sleeps for the time it was given, so that loops calling Pump after the end do not spin.
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
  }
  struct pollfd fd = {master_, POLLIN, 0};
  int n = poll(&fd, 1, timeoutMs);
  if (n <= 0) return false;
  bool any = false;
  char buf[4096];
  for (;;) {
    ssize_t r = read(master_, buf, sizeof buf);
    if (r > 0) {
      Take(std::string_view(buf, static_cast<size_t>(r)));
      any = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: every process holding the terminal has gone
    break;
  }
  return any;
}

namespace {

// A mark is this start, a decimal count of input bytes and the terminator, for example ESC
// _bv9-wait;12 ESC \.
constexpr std::string_view kMarkStart = "\x1b_bv9-wait;";
constexpr std::string_view kMarkEnd = "\x1b\\";

}  // namespace

void Session::Take(std::string_view bytes) const {
  // A read can end inside a mark, so what was held back last time goes in front. If one read ends
  // in ESC _bv9-w, that part waits here until the next one brings the rest.
  std::string data = held_ + std::string(bytes);
  held_.clear();
  std::string_view rest = data;
  std::string screen;
  while (!rest.empty()) {
    const size_t esc = rest.find('\x1b');
    if (esc == std::string_view::npos) {
      screen += rest;
      break;
    }
    screen += rest.substr(0, esc);
    rest.remove_prefix(esc);
    // Compares only as many bytes as have arrived. A lone ESC at the end of a read is therefore
    // held, as it may be the start of a mark.
    const size_t prefix = std::min(rest.size(), kMarkStart.size());
    if (rest.substr(0, prefix) != kMarkStart.substr(0, prefix)) {
      // Some other escape sequence: only its ESC is passed on, and the search goes on with the
      // byte after it.
      screen += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    const size_t end = rest.size() > kMarkStart.size() ? rest.find(kMarkEnd, kMarkStart.size())
                                                       : std::string_view::npos;
    if (end == std::string_view::npos) {
      held_ = std::string(rest);  // the rest of the mark is still to come
      break;
    }
    const std::string count(rest.substr(kMarkStart.size(), end - kMarkStart.size()));
    markedInput_ = std::strtoull(count.c_str(), nullptr, 10);
    ++keyWaits_;
    rest.remove_prefix(end + kMarkEnd.size());
  }
  // Marks are already cut out, so they neither count as output nor reach the emulator.
  bytes_ += screen.size();
  if (!screen.empty()) vterm_input_write(vt_, screen.data(), screen.size());
}

bool Session::WaitForKeyWait(int ms) {
  const uint64_t end = Now() + static_cast<uint64_t>(ms);
  // The counts only grow: a mark that covers every byte sent came after the last of them.
  auto answered = [this] { return keyWaits_ > 0 && markedInput_ >= sent_; };
  Pump(0);
  while (!answered()) {
    const uint64_t now = Now();
    if (now >= end || eof_ || !Running()) {
      Pump(0);  // what it wrote before it ended
      return false;
    }
    Pump(static_cast<int>(std::min<uint64_t>(end - now, 20)));
  }
  return true;
}

void Session::SendToChild(std::string_view bytes) {
  // Putting the old count back hides these bytes from WaitForKeyWait, since bv9 never reads them
  // and its marks do not include them.
  const uint64_t before = sent_;
  Send(bytes);
  sent_ = before;
}

void Session::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // The input buffer is full. Reading output meanwhile lets a child that is stuck writing go
        // on and take its input; without it both sides could wait for each other.
        Pump(10);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    sent_ += static_cast<uint64_t>(n);
  }
}

bool Session::WaitFor(std::string_view text, int ms) {
  const uint64_t end = Now() + static_cast<uint64_t>(ms);
  for (;;) {
    // Looks before checking the time, so even a wait of 0 ms tests the screen once. Text left from
    // before a key was sent matches too, and text running over two rows never does, because Screen
    // puts a newline between them.
    if (Screen().find(text) != std::string::npos) return true;
    uint64_t now = Now();
    if (now >= end) return false;
    Pump(static_cast<int>(std::min<uint64_t>(end - now, 20)));
  }
}

bool Session::WaitForRegex(const std::string& re, int ms) {
  const std::regex pattern(re);
  const uint64_t end = Now() + static_cast<uint64_t>(ms);
  for (;;) {
    if (std::regex_search(Screen(), pattern)) return true;
    uint64_t now = Now();
    if (now >= end) return false;
    Pump(static_cast<int>(std::min<uint64_t>(end - now, 20)));
  }
}

void Session::WaitQuiet(int quietMs, int maxMs) {
  const uint64_t end = Now() + static_cast<uint64_t>(maxMs);
  uint64_t lastData = Now();
  for (;;) {
    uint64_t now = Now();
    if (now >= end || now - lastData >= static_cast<uint64_t>(quietMs)) return;
    // Any output starts the quiet period again, and maxMs ends the wait for a program that never
    // stops writing. The caller is not told which of the two happened.
    if (Pump(static_cast<int>(std::min<uint64_t>(end - now, quietMs)))) lastData = Now();
  }
}

std::string Session::Row(int row) const {
  // Takes in output that is already waiting. Rows count from 1, and since a character can take
  // several bytes, an index into the result is not a column.
  Pump(0);
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    if (cell.chars[0] == 0 && cell.width == 0) continue;  // right half of a wide character
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(out, cell.chars[i]);
  }
  return out;
}

std::string Session::Screen() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    out += Row(row);
    out += '\n';
  }
  return out;
}

CellInfo Session::Cell(int col, int row) const {
  Pump(0);
  VTermScreenCell cell;
  // Callers give column, then row, from 1; libvterm wants row, then column, from 0. Cell(3, 4)
  // reads position {3, 2}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellInfo info;
  info.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  info.fg = PcColour(screen_, cell.fg, true);
  info.bg = PcColour(screen_, cell.bg, false);
  // Bold selects the bright half of the palette, so 7 becomes 15. This comes before the swap, so
  // in a reversed cell the bright colour ends up as the background.
  if (cell.attrs.bold) info.fg |= 8;
  if (cell.attrs.reverse) std::swap(info.fg, info.bg);
  return info;
}

void Session::Reap(bool block) {
  // Once the child is reaped its number may belong to another process, so waitpid is not called
  // again.
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  }
}

bool Session::WaitExit(int ms, int& status) {
  const uint64_t end = Now() + static_cast<uint64_t>(ms);
  for (;;) {
    Reap(false);
    if (exited_) {
      // Output written just before the exit can still be in the terminal. It is read until 20 ms
      // bring nothing more, so the final screen is complete.
      while (Pump(20)) {
      }
      status = status_;
      return true;
    }
    uint64_t now = Now();
    if (now >= end) return false;
    Pump(static_cast<int>(std::min<uint64_t>(end - now, 10)));
  }
}

bool Session::Running() {
  Reap(false);
  return !exited_;
}

void Session::Resize(int cols, int rows) {
  // Output drawn for the old size is taken in first. The emulator is resized before the ioctl,
  // because that signals the program, whose redraw must meet the new size.
  Pump(0);
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

namespace keys {
const char* const kUp = "\x1b[A";
const char* const kDown = "\x1b[B";
const char* const kLeft = "\x1b[D";
const char* const kRight = "\x1b[C";
const char* const kHome = "\x1b[H";
const char* const kEnd = "\x1b[F";
const char* const kPgUp = "\x1b[5~";
const char* const kPgDn = "\x1b[6~";
const char* const kIns = "\x1b[2~";
const char* const kDel = "\x1b[3~";
// The number after the semicolon is 1 plus the modifier bits: 5 is Ctrl (1 + 4) and 3 is Alt (1 +
// 2).
const char* const kCtrlLeft = "\x1b[1;5D";
const char* const kCtrlRight = "\x1b[1;5C";
const char* const kCtrlHome = "\x1b[1;5H";
const char* const kCtrlEnd = "\x1b[1;5F";
const char* const kCtrlPgUp = "\x1b[5;5~";
const char* const kCtrlPgDn = "\x1b[6;5~";
const char* const kAltDown = "\x1b[1;3B";
// Also the first byte of the arrow, function and Alt keys here, so only what follows, or does not,
// tells a plain Esc from them.
const char* const kEsc = "\x1b";
const char* const kEnter = "\r";
const char* const kTab = "\t";
const char* const kBackspace = "\x7f";
const char* const kF1 = "\x1bOP";
const char* const kF2 = "\x1bOQ";
const char* const kF3 = "\x1bOR";
const char* const kF4 = "\x1bOS";
const char* const kF5 = "\x1b[15~";
const char* const kF6 = "\x1b[17~";
const char* const kF7 = "\x1b[18~";
const char* const kF8 = "\x1b[19~";
const char* const kF9 = "\x1b[20~";
const char* const kF10 = "\x1b[21~";
// Split in two because a, c and d are hex digits and would be read as part of the \x1b escape; the
// letters further down are not.
const char* const kAltA = "\x1b" "a";
const char* const kAltC = "\x1b" "c";
const char* const kAltD = "\x1b" "d";
const char* const kAltM = "\x1bm";
const char* const kAltO = "\x1bo";
const char* const kAltP = "\x1bp";
const char* const kAltS = "\x1bs";
const char* const kAltT = "\x1bt";
const char* const kAltV = "\x1bv";
const char* const kAltX = "\x1bx";
const char* const kAltY = "\x1by";

namespace {
// xterm: F1-F4 as SS3/CSI letters, F5-F10 as numbered keys; modifier m is 1 + the bits.
std::string FunctionKey(int n, int m) {
  static const char kLetters[] = "PQRS";
  static const int kNumbers[] = {15, 17, 18, 19, 20, 21};
  // A number outside 1 to 10 gives an empty string, so sending it types nothing.
  if (n < 1 || n > 10) return "";
  if (n <= 4) {
    if (m == 1) return std::string("\x1bO") + kLetters[n - 1];
    return "\x1b[1;" + std::to_string(m) + kLetters[n - 1];
  }
  // The numbers skip 16, hence the table: F6 with Shift becomes ESC [17;2~.
  std::string s = "\x1b[" + std::to_string(kNumbers[n - 5]);
  if (m != 1) s += ";" + std::to_string(m);
  return s + "~";
}
}  // namespace

std::string F(int n) { return FunctionKey(n, 1); }
std::string ShiftF(int n) { return FunctionKey(n, 2); }
std::string AltF(int n) { return FunctionKey(n, 3); }
std::string CtrlF(int n) { return FunctionKey(n, 5); }
std::string Ctrl(char letter) {
  // Keeps the low five bits, so 'C' (0x43) and 'c' (0x63) both give byte 3.
  return std::string(1, static_cast<char>((letter & 0x1F)));
}
std::string Alt(char letter) { return std::string("\x1b") + letter; }
}  // namespace keys

}  // namespace e2e
