// lumivar-sim at a terminal, through a pseudo-terminal of its own: Tab completion, Ctrl-C,
// the history kept in the home folder and the ways a session ends. Every wait is on the text
// the terminal shows, with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: the machine may be loaded and the binary sanitized.
constexpr std::chrono::seconds kPatience{20};
constexpr char kPrompt[] = "lumivar-sim> ";
constexpr char kUp[] = "\x1b[A";
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlD[] = "\x04";

// Control characters made visible, for failure messages.
std::string visible(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A fresh home folder of its own: the session's history and nothing else (no editor settings).
struct Home {
  Home() {
    std::string name = (fs::path(::testing::TempDir()) / "lumivar-sim-home-XXXXXX").string();
    if (::mkdtemp(name.data())) path = name;
    EXPECT_FALSE(path.empty()) << "mkdtemp: " << std::strerror(errno);
  }
  ~Home() {
    if (!path.empty()) fs::remove_all(path);
  }
  Home(Home const&) = delete;
  Home& operator=(Home const&) = delete;
  fs::path path;
};

// The entries of a history file, which keeps blanks as octal escapes (\040) and a backslash
// doubled.
std::vector<std::string> historyIn(fs::path const& home) {
  std::ifstream in(home / ".lumivar_sim_history");
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("_HiStOrY_")) continue;
    std::string entry;
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::string_view const rest = std::string_view(line).substr(i);
      bool const octal =
          rest.size() >= 4 && rest[0] == '\\' && rest.find_first_not_of("01234567", 1) > 3;
      if (octal) {
        entry += static_cast<char>(std::stoi(std::string(rest.substr(1, 3)), nullptr, 8));
        i += 3;
      } else if (rest.size() >= 2 && rest[0] == '\\') {
        entry += rest[1];
        ++i;
      } else {
        entry += rest[0];
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

// One lumivar-sim session on a pseudo-terminal, with HOME set to `home`. Ended by the test or,
// failing that, killed on destruction.
class TerminalSession {
 public:
  explicit TerminalSession(fs::path const& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view const v(*e);
      // What would bring the person's own terminal or editor settings in.
      bool const own = v.starts_with("HOME=") || v.starts_with("TERM=") ||
                       v.starts_with("EDITRC=") || v.starts_with("INPUTRC=");
      if (!own) env.emplace_back(v);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("TERM=dumb");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string binary = LUMIVAR_SIM_BINARY;
    char* argv[] = {binary.data(), nullptr};

    winsize size{};
    size.ws_row = 40;
    size.ws_col = 200;  // no line of these tests wraps
    pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    if (pid_ < 0) {
      ADD_FAILURE() << "forkpty: " << std::strerror(errno);
      return;
    }
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);  // a later session's process holds no terminal of this
  }

  ~TerminalSession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  TerminalSession(TerminalSession const&) = delete;
  TerminalSession& operator=(TerminalSession const&) = delete;

  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t const n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads the terminal until `text` appears after the text awaited last.
  ::testing::AssertionResult shows(std::string_view text) {
    auto const deadline = Clock::now() + kPatience;
    for (;;) {
      if (auto at = seen_.find(text, mark_); at != std::string::npos) {
        mark_ = at + text.size();
        return ::testing::AssertionSuccess();
      }
      if (ended_ || !readUntil(deadline))
        return ::testing::AssertionFailure()
               << "awaited \"" << visible(text) << "\" "
               << (ended_ ? "until the terminal closed" : "for " + seconds() + " s")
               << "; after the text awaited last it showed:\n"
               << visible(seen_.substr(mark_));
    }
  }

  // Types a line and Enter, then awaits `output` (when given) and the next prompt.
  ::testing::AssertionResult enters(std::string_view line, std::string_view output = {}) {
    type(std::string(line) + "\r");
    if (!output.empty())
      if (auto shown = shows(output); !shown) return shown;
    return shows(kPrompt);
  }

  // Reads the terminal to its end and collects the process: it must have exited with `status`.
  ::testing::AssertionResult exitsWith(int status) {
    auto const deadline = Clock::now() + kPatience;
    while (!ended_)
      if (!readUntil(deadline))
        return ::testing::AssertionFailure()
               << "the session still ran after " << seconds() << " s; the terminal showed:\n"
               << visible(seen_.substr(mark_));
    int raw = 0;
    ::waitpid(pid_, &raw, 0);  // the terminal closed: the process has ended
    pid_ = -1;
    if (WIFEXITED(raw) && WEXITSTATUS(raw) == status) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    if (WIFEXITED(raw))
      failure << "exit status " << WEXITSTATUS(raw) << ", not " << status;
    else
      failure << "ended by signal " << WTERMSIG(raw);
    return failure << "; the terminal showed:\n" << visible(seen_);
  }

  // Everything the terminal showed.
  std::string const& transcript() const { return seen_; }

 private:
  static std::string seconds() { return std::to_string(kPatience.count()); }

  // Reads what the terminal has; false when the deadline passed. A closed terminal (EIO once
  // the process has gone) sets ended_.
  bool readUntil(Clock::time_point deadline) {
    for (;;) {
      auto const left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      int const n = ::poll(&p, 1, static_cast<int>(left.count()));
      if (n < 0 && errno != EINTR) return false;
      if (n <= 0) continue;
      char buffer[4096];
      ssize_t const got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        ended_ = true;
      } else {
        seen_.append(buffer, static_cast<std::size_t>(got));
      }
      return true;
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
  std::size_t mark_ = 0;  // where the text awaited last ended
  bool ended_ = false;
};

TEST(SimTerminal, TabCompletesCommandsAndNames) {
  Home home;
  TerminalSession session(home.path);
  ASSERT_TRUE(session.shows(kPrompt));
  ASSERT_TRUE(session.enters("led Status1 Ethernet1/1"));
  ASSERT_TRUE(session.enters("port Port-Channel5 enabled=1"));
  // Each step is typed at a prompt; what it shows can only come from what the Tab gave.
  struct Step {
    char const* name;
    char const* typed;
    char const* shows;
  };
  Step const steps[] = {
      {"a unique command prefix", "hel\t\r", "Commands: cell"},
      {"a command after blanks, then its argument", "   hel\t led\r",
       "Adds hardware LEDs to the inventory."},
      {"an LED name the chassis has", "expect Eth\t offLight\r",
       "expected Ethernet1/1 to show offLight, shows default"},
      {"an interface name the chassis has", "expect Port\t offLight\r",
       "expect: no hardware LED Port-Channel5"},
      {"a setting name", "expect Status1 offL\t\r",
       "expected Status1 to show offLight, shows default"},
      {"two Tabs list the commands a prefix leaves", "exp\t\t", "explain"},
      {"the line the list interrupted goes on", "ect Status1 offLight\r",
       "expected Status1 to show offLight, shows default"},
  };
  for (auto const& step : steps) {
    SCOPED_TRACE(step.name);
    session.type(step.typed);
    ASSERT_TRUE(session.shows(step.shows));
    ASSERT_TRUE(session.shows(kPrompt));
  }
  session.type(kCtrlD);
  EXPECT_TRUE(session.exitsWith(1)) << "three expects failed";
}

TEST(SimTerminal, CtrlCCancelsTheLineBeingTyped) {
  Home home;
  TerminalSession session(home.path);
  ASSERT_TRUE(session.shows(kPrompt));
  session.type("led Cancelled");
  ASSERT_TRUE(session.shows("led Cancelled"));
  session.type(kCtrlC);
  ASSERT_TRUE(session.shows("^C"));
  ASSERT_TRUE(session.shows(kPrompt));
  session.type(kCtrlC);  // at an empty line: nothing to cancel, the session goes on
  ASSERT_TRUE(session.shows(kPrompt));
  ASSERT_TRUE(session.enters("led Kept"));
  ASSERT_TRUE(session.enters("show --json", "{\"name\":\"Kept\""));
  session.type("exit\r");
  ASSERT_TRUE(session.exitsWith(0));
  std::string const& all = session.transcript();
  std::string const afterCancel = all.substr(all.find("^C"));
  EXPECT_EQ(afterCancel.find("Cancelled"), std::string::npos)
      << "the cancelled text ran, or stayed in the line:\n"
      << visible(afterCancel);
  EXPECT_EQ(historyIn(home.path), (std::vector<std::string>{"led Kept", "show --json", "exit"}));
}

TEST(SimTerminal, EveryEndKeepsTheHistoryForTheNextSession) {
  struct Case {
    char const* name;
    char const* end;
    std::vector<std::string> history;  // what the file holds after the session
  };
  Case const cases[] = {
      {"exit", "exit\r", {"led Recall1", "help led", "exit"}},
      {"quit", "quit\r", {"led Recall1", "help led", "quit"}},
      {"Ctrl-D on an empty line", kCtrlD, {"led Recall1", "help led"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    {
      TerminalSession first(home.path);
      ASSERT_TRUE(first.shows(kPrompt));
      ASSERT_TRUE(first.enters("led Recall1"));
      ASSERT_TRUE(first.enters("help led", "Adds hardware LEDs to the inventory."));
      first.type(c.end);
      ASSERT_TRUE(first.exitsWith(0));
    }
    EXPECT_EQ(historyIn(home.path), c.history);

    // The first command of that session is as many steps back as it left entries.
    TerminalSession second(home.path);
    ASSERT_TRUE(second.shows(kPrompt));
    std::string up;
    for (std::size_t i = 0; i < c.history.size(); ++i) up += kUp;
    second.type(up);
    ASSERT_TRUE(second.shows("led Recall1"));
    ASSERT_TRUE(second.enters(""));
    ASSERT_TRUE(second.enters("show --json", "{\"name\":\"Recall1\""))
        << "led Recall1 was recalled and ran";
    second.type(kCtrlD);
    ASSERT_TRUE(second.exitsWith(0));
  }
}

}  // namespace
