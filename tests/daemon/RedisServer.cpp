/*
 * Runs redis-server and lumivard as child processes and reads back what they leave in Redis, in
 * their output files and in /proc. Children are started by spawn and reaped by waitExit; a pid_ of
 * -1 marks an object with no child to signal. The server has to be up first, because a daemon is
 * given its socket and logs into its folder. That folder is deleted with the RedisServer, so logs
 * must be read before then.
 */
#include "tests/daemon/RedisServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace Lumivar::Daemon::Test {
namespace {

namespace fs = std::filesystem;

// Searches PATH by hand because execve in spawn does not. An empty result means the program was
// not found.
std::string onPath(std::string const& program) {
  char const* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    auto candidate = fs::path(dir) / program;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts `args` with standard input from /dev/null and both outputs appended to `output`. The
// child is killed when the process that started it dies, so a test that is killed leaves no
// server behind.
pid_t spawn(std::vector<std::string> const& args, std::string const& output) {
  // Built before the fork, since allocating memory in the child of a threaded process could
  // deadlock. The pointers refer to the strings in `args`, which stay alive until the exec.
  std::vector<char*> argv;
  for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe between fork and exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would come, so the child checks
  // for it here.
  if (getppid() != parent) _exit(127);
  int in = open("/dev/null", O_RDONLY);
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
  execve(argv[0], argv.data(), environ);
  _exit(127);
}

// Blocks until the child ends. An exit with 3 gives 3; a child ended by SIGKILL gives -1, as does
// a failed waitpid.
int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(std::string const& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

RedisServer::RedisServer() {
  std::string tmpl = (fs::temp_directory_path() / "lumivard-test-XXXXXX").string();
  if (char* made = mkdtemp(tmpl.data())) dir_ = made;
  socket_ = dir_ + "/redis.sock";
}

RedisServer::~RedisServer() {
  kill();
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool RedisServer::start(std::vector<std::string> const& settings) {
  std::string program = onPath("redis-server");
  if (program.empty()) {
    why_ = "redis-server is not installed (tools/setup installs it): the daemon tests need it";
    missing_ = true;
    return false;
  }
  // With --daemonize no the server stays in the forked process, so pid_ is the process that kill()
  // must signal.
  std::vector<std::string> argv{
      program, "--port",       "0",  "--unixsocket", socket_, "--unixsocketperm", "700", "--save",
      "",      "--appendonly", "no", "--dir",        dir_,    "--daemonize",      "no"};
  argv.insert(argv.end(), settings.begin(), settings.end());
  pid_ = spawn(argv, dir_ + "/redis.log");
  if (pid_ < 0) {
    why_ = "cannot start " + program;
    return false;
  }
  // Until the server listens on its socket, connecting fails with a RedisError, which here means
  // try again. After a timeout pid_ stays set, so kill() still ends the child.
  bool up = waitUntil([&] {
    try {
      return client().command({"PING"}).str() == "PONG";
    } catch (RedisError const&) {
      return false;
    }
  });
  if (!up)
    why_ = "redis-server did not answer on " + socket_ + ": " + readFile(dir_ + "/redis.log");
  return up;
}

void RedisServer::kill() {
  // Makes a second call harmless, and keeps -1 away from ::kill, where it would address every
  // process the user may signal.
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  waitExit(pid_);
  pid_ = -1;
  std::error_code ec;
  fs::remove(socket_, ec);
}

Redis RedisServer::client() const {
  return Redis::connect(Endpoint::parse("unix:" + socket_), std::chrono::milliseconds(5000));
}

DaemonProcess::DaemonProcess(RedisServer const& server, std::vector<std::string> args) {
  static int serial = 0;
  logFile_ = server.dir() + "/lumivard-" + std::to_string(++serial) + ".log";
  std::vector<std::string> argv{LUMIVARD_PATH, "--redis", "unix:" + server.socket()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = spawn(argv, logFile_);
}

DaemonProcess::~DaemonProcess() {
  if (pid_ >= 0) stop();
}

int DaemonProcess::stop(int signal) {
  if (pid_ < 0) return -1;
  ::kill(pid_, signal);
  int rc = waitExit(pid_);
  pid_ = -1;
  return rc;
}

bool DaemonProcess::running() {
  if (pid_ < 0) return false;
  int status = 0;
  return waitpid(pid_, &status, WNOHANG) == 0;
}

std::string DaemonProcess::log() const { return readFile(logFile_); }

Run runLumivard(RedisServer const& server, std::vector<std::string> args) {
  static int serial = 0;
  std::string out = server.dir() + "/run-" + std::to_string(++serial) + ".out";
  std::vector<std::string> argv{LUMIVARD_PATH, "--redis", "unix:" + server.socket()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = spawn(argv, out);
  int status = pid < 0 ? -1 : waitExit(pid);
  return {status, readFile(out)};
}

bool waitUntil(std::function<bool()> const& ready, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A last try for a condition that came true during the final sleep; even a zero limit gets one
  // call.
  return ready();
}

std::chrono::nanoseconds cpuTime(pid_t pid) {
  long long total = 0;
  std::error_code ec;
  // For a process that is gone, the iterator is empty and the result is 0.
  for (auto const& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  return std::chrono::nanoseconds(total);
}

std::map<std::string, std::string> hashOf(Redis& c, std::string const& key) {
  auto r = c.command({"HGETALL", key});
  std::map<std::string, std::string> h;
  // HGETALL replies with field and value in turn, so four elements make two entries.
  for (std::size_t i = 0; i + 1 < r.size(); i += 2) h[r[i].str()] = r[i + 1].str();
  return h;
}

std::map<std::string, std::map<std::string, std::string>> ledStatus(Redis& c) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string cursor = "0";
  std::vector<std::string> keys;
  // SCAN may return an empty page before the end, so only cursor 0 ends the loop. It may also
  // repeat a key, which the map in `out` absorbs.
  do {
    auto r = c.command({"SCAN", cursor, "MATCH", "LED_STATUS|*", "COUNT", "1000"});
    cursor = r[0].str();
    for (std::size_t i = 0; i < r[1].size(); ++i) keys.push_back(r[1][i].str());
  } while (cursor != "0");
  // The prefix "LED_STATUS|" is 11 characters long, so "LED_STATUS|Ethernet1" is stored under
  // "Ethernet1".
  for (auto const& k : keys) out[k.substr(11)] = hashOf(c, k);
  return out;
}

}  // namespace Lumivar::Daemon::Test
