// velkor: the line runner. For each line of its standard input it runs one command, in which
// "@L" stands for that line as one argument; a last argument "@Q" waits for a key at the end.
// Borvane hands it the marked files this way ("velkor <BV9.TMP cp @L /backup").
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kHelp =
    "NAME\n"
    "    velkor - run a command once for each line of standard input\n"
    "\n"
    "SYNOPSIS\n"
    "    velkor [COMMAND [ARGUMENT]...] [@Q] < LIST\n"
    "    velkor --help\n"
    "\n"
    "DESCRIPTION\n"
    "    For every line of standard input, velkor runs COMMAND with its ARGUMENTs,\n"
    "    in which each \"@L\" is replaced by the line. The line always stays one\n"
    "    argument, whatever blanks, quotes or other characters it holds, and no\n"
    "    shell reads it. A line that begins with a single quote is read the way sh\n"
    "    reads a single-quoted word, so that a name holding a line end can be\n"
    "    listed; Borvane writes its list file BV9.TMP so.\n"
    "\n"
    "    When COMMAND is itself \"@L\", each line is a program to run; a line\n"
    "    without a \"/\" names a file of the current directory.\n"
    "\n"
    "    A last argument \"@Q\" makes velkor wait for a key on the terminal when\n"
    "    all lines are done.\n"
    "\n"
    "    Without a COMMAND, velkor reads command lines and runs each through\n"
    "    /bin/sh until the end of input or a line \"exit\", with a prompt when the\n"
    "    input is a terminal.\n"
    "\n"
    "    The commands read the terminal, not the list, as their standard input.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when every command succeeded, 1 when one failed or could not start.\n";

// "@L" is replaced wherever it stands in an argument, "@Q" counts only as the last argument.
// Replaced relies on "@L" being two characters long.
constexpr const char* kLineField = "@L";
constexpr const char* kWaitField = "@Q";

// Reads to the end of input. A read interrupted by a signal is repeated; another error ends the
// text like the end of input does, with what was read so far.
std::string ReadAll(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

// Logical lines: a line that begins with a single quote is read as sh reads quoted words.
std::vector<std::string> ListLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < text.size()) {
    std::string line;
    // For example 'it'\''s' gives it's: the quotes switch quoting off and on again, and the
    // backslash between them lets one quote through.
    if (text[i] == '\'') {
      bool quoted = false;
      for (; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
          if (c == '\'') {
            quoted = false;
          } else {
            // Inside quotes all bytes but the quote are taken as they are, line feeds too, which
            // lets a name hold a line end.
            line += c;
          }
        } else if (c == '\'') {
          quoted = true;
        } else if (c == '\\' && i + 1 < text.size()) {
          line += text[++i];
        } else if (c == '\n') {
          break;
        } else {
          line += c;
        }
      }
      // Steps over the line feed that ended the line; at the end of the text it just ends the
      // outer loop.
      ++i;
    } else {
      size_t end = text.find('\n', i);
      // The last line may lack its line feed.
      if (end == std::string::npos) end = text.size();
      line = text.substr(i, end - i);
      // Lists with DOS line ends would otherwise put a carriage return at the end of each name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      i = end + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

// One pass from left to right: "a@Lb@L" with the line x becomes axbx. The inserted line is not
// searched again, so a name that itself holds "@L" stays whole.
std::string Replaced(const std::string& arg, const std::string& line) {
  std::string out;
  for (size_t i = 0; i < arg.size();) {
    if (arg.compare(i, 2, kLineField) == 0) {
      out += line;
      i += 2;
    } else {
      out += arg[i++];
    }
  }
  return out;
}

// Standard input has been used up by the list, so commands get the terminal, or an empty input
// when there is none. The descriptor closes on exec; the copy made on descriptor 0 in Run stays
// open.
int TerminalInput() {
  int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return fd >= 0 ? fd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Returns 0 for a normal exit with status 0 and 1 for anything else, a death by signal included. A
// negative `input` leaves standard input alone.
int Run(std::vector<std::string> argv, int input) {
  std::vector<char*> args;
  // The pointers lead into the strings of `argv`, which must not change before the exec.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "velkor: cannot start %s: %s\n", argv[0].c_str(), std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    if (input >= 0) ::dup2(input, 0);
    ::execvp(args[0], args.data());
    // Reached only when the program could not be started. The child then leaves through _exit, so
    // it does not write out buffers inherited from the parent.
    std::fprintf(stderr, "velkor: %s: %s\n", argv[0].c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

void WaitForKey() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Without a terminal nobody can press a key, so there is no waiting.
  if (fd < 0) return;
  const char prompt[] = "Press any key to continue . . .";
  (void)!::write(fd, prompt, sizeof prompt - 1);
  struct termios saved {};
  const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    struct termios raw = saved;
    // Without line mode one key is enough and Enter is not needed; without echo the key does not
    // appear.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  // Special keys send several bytes. Reading up to 64 at once keeps the rest from reaching the
  // shell afterwards.
  char buf[64];
  (void)!::read(fd, buf, sizeof buf);
  if (isTerminal) ::tcsetattr(fd, TCSANOW, &saved);
  (void)!::write(fd, "\r\n", 2);
  ::close(fd);
}

int Interactive() {
  const bool prompt = ::isatty(0) != 0;
  int failed = 0;
  std::string line;
  for (;;) {
    if (prompt) {
      std::fputs("velkor> ", stdout);
      // The prompt has no line end, so it has to be flushed to appear before the input.
      std::fflush(stdout);
    }
    line.clear();
    // An int, so that the end of input differs from the byte 0xFF.
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line += static_cast<char>(c);
    // A last line without a line feed is still run; the check after Run then ends the loop.
    if (c == EOF && line.empty()) break;
    if (line == "exit") break;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    failed |= Run({"/bin/sh", "-c", line}, -1);
    if (c == EOF) break;
  }
  if (prompt) std::fputs("\n", stdout);
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> command(argv + 1, argv + argc);
  if (command.size() == 1 && (command[0] == "--help" || command[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  bool wait = false;
  if (!command.empty() && command.back() == kWaitField) {
    wait = true;
    command.pop_back();
  }
  // With "@Q" alone there is no command but a wait, so the list is read, nothing is run and the
  // key is awaited.
  if (command.empty() && !wait) return Interactive();

  // The whole list is in memory before the first command starts, so a command may change or delete
  // the list file.
  const std::vector<std::string> lines = ListLines(ReadAll(0));
  const int input = TerminalInput();
  int failed = 0;
  for (const std::string& line : lines) {
    if (command.empty()) break;
    std::vector<std::string> run;
    for (const auto& arg : command) run.push_back(Replaced(arg, line));
    // A listed file run as the program is the one in this directory, not one on PATH.
    if (command[0] == kLineField && line.find('/') == std::string::npos) run[0] = "./" + line;
    if (run[0].empty()) continue;
    // A failure is remembered but does not stop the remaining lines.
    failed |= Run(run, input);
  }
  if (wait) WaitForKey();
  return failed;
}
