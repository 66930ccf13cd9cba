// Script reading at its edges, through the real lumivar-sim binary: what is no script, an
// endless line under a memory limit, a stream that fails, long tokens in messages, the
// byte-order mark and every line end; and a plugin that takes the host down, named first.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string readFile(fs::path const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  char const* name;
  std::string script;  // written to t.lsim when not empty
  char const* args;    // what follows the binary, run by sh in the work folder
  int status;
  std::string err;         // all of standard error
  long memoryLimitKb = 0;  // ulimit -v for the run, 0 for none
};

std::string const kLong(1000000, 'x');  // a megabyte token, under the line limit

TEST(SimBinaryEdges, ScriptReading) {
  std::string const sim = LUMIVAR_SIM_BINARY;
  std::string const mib = "line longer than 1 MiB (1048576 bytes)";
  std::string const only = " (only regular files, FIFOs and standard input are read)";
  std::string const clipped(48, 'x');
  Case const cases[] = {
      {"a directory", "", "dir", 2,
       "lumivar-sim: cannot read script dir: a directory" + only + "\n"},
      {"a device", "", "/dev/zero", 2,
       "lumivar-sim: cannot read script /dev/zero: a character device" + only + "\n"},
      {"a missing file", "", "missing.lsim", 2,
       "lumivar-sim: cannot open script missing.lsim: No such file or directory\n"},
      {"an endless line on standard input, in bounded memory", "", "< /dev/zero", 2,
       "<stdin>:1: " + mib + "\n", 200 * 1024},
      {"an endless line after good lines", "led A\n", "t.lsim - < /dev/zero", 2,
       "<stdin>:1: " + mib + "\n"},
      {"a stream that fails", "", "< dir", 2, "<stdin>:1: cannot read: Is a directory\n"},
      {"a FIFO is a script", "", "fifo & printf 'led A\\nbogus\\n' > fifo; wait \\$!", 2,
       "fifo:2: unknown command 'bogus'\n"},
      {"a long command name", "bogus" + kLong + "\n", "t.lsim", 2,
       "t.lsim:1: unknown command 'bogus" + clipped.substr(5) + "\xe2\x80\xa6' (column 1)\n"},
      {"a long name in an expect", "led Status1\nexpect " + kLong + " offLight\n", "t.lsim", 2,
       "t.lsim:2: expect: no hardware LED " + clipped + "\xe2\x80\xa6 (column 8)\n"},
      {"a long option", "port E link=" + kLong + "\n", "t.lsim", 2,
       "t.lsim:1: port: link=" + clipped.substr(5) + "\xe2\x80\xa6 (column 8) is not ..."},
      {"a long word in a warning", "cell 1 " + kLong + "\n", "t.lsim", 0,
       "t.lsim:1: cell: warning: cell type '" + clipped +
           "\xe2\x80\xa6' (column 8) is none of ..."},
      {"a byte-order mark",
       "\xef\xbb\xbf"
       "bogus\n",
       "t.lsim", 2, "t.lsim:1: unknown command 'bogus'\n"},
      {"CR line ends", "led A\rled B\rbogus\r", "t.lsim", 2, "t.lsim:3: unknown command 'bogus'\n"},
      {"CR LF line ends", "led A\r\nled B\r\n\r\nbogus\r\n", "t.lsim", 2,
       "t.lsim:4: unknown command 'bogus'\n"},
      {"a good script with a mark and CR LF",
       "\xef\xbb\xbfledset system 10\r\nledset beacon 5\r\nled Status1\r\nexpect Status1 "
       "default\r\n",
       "t.lsim", 0, "1 expect held\n"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.memoryLimitKb && kSanitized) {
      std::cout << "[ SKIPPED  ] " << c.name
                << ": a sanitizer build reserves more address space than ulimit -v allows\n";
      continue;
    }
    fs::path const work =
        fs::path(::testing::TempDir()) / ("lumivar-sim-edges-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "dir");
    ASSERT_EQ(std::system(("mkfifo " + (work / "fifo").string()).c_str()), 0);
    if (!c.script.empty()) std::ofstream(work / "t.lsim", std::ios::binary) << c.script;
    std::string command = "cd '" + work.string() + "' && ";
    if (c.memoryLimitKb) command += "ulimit -v " + std::to_string(c.memoryLimitKb) + " && ";
    // A run that hangs (a FIFO nobody writes) fails instead of holding up the suite.
    command += "(timeout 30 '" + sim + "' " + c.args + ") > out 2> err";
    int const raw = std::system(("sh -c \"" + command + "\" < /dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "raw status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    std::string const err = readFile(work / "err");
    EXPECT_LT(err.size(), 4096u) << "a message echoes no megabyte";
    if (c.err.ends_with("..."))
      EXPECT_EQ(err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3));
    else
      EXPECT_EQ(err, c.err);
    fs::remove_all(work);
  }
}

// The announcement of an entry is on standard error before the entry runs, so a plugin that
// takes the host down is known by the last line the host printed.
TEST(SimBinaryEdges, APluginThatAbortsIsNamedFirst) {
  fs::path const work =
      fs::path(::testing::TempDir()) / ("lumivar-sim-crash-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "plugins");
  ::chmod((work / "plugins").c_str(), 0755);
  fs::path const plugin = work / "plugins" / "libCrashingLedPlugin.so";
  fs::copy_file(LUMIVAR_CRASHING_PLUGIN, plugin);
  std::ofstream(work / "t.lsim") << "ledset system 10\nledset beacon 5\nled Status1\nstart\n";
  std::string const command = "cd '" + work.string() + "' && (timeout 30 '" + LUMIVAR_SIM_BINARY +
                              "' --plugins plugins t.lsim) > out 2> err";
  int const raw = std::system(("sh -c \"" + command + "\" < /dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "raw status " << raw;
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGABRT);
  std::string const err = readFile(work / "err");
  std::string const last = "calling the entry of plugins/libCrashingLedPlugin.so\n";
  EXPECT_TRUE(err.ends_with(last)) << err;
  fs::remove_all(work);
}

}  // namespace
