// Lumivar::Daemon::Redis: one connection to a Redis server, over hiredis.
//
//   auto c = Redis::connect(Endpoint::parse("unix:/run/redis.sock"), std::chrono::seconds(2));
//   Reply r = c.command({"HGETALL", "LED_SET|system"});
//   c.append({"HSET", "LED_STATUS|Status1", "color", "green"});   // pipelined
//   c.append({"DEL", "LED_STATUS|Fan9"});
//   c.replies(2);                                                 // reads both replies
//
// Contract:
// - Every call that talks to the server raises RedisError when the connection fails (the server
//   went away, a timeout passed); the connection is then broken() and stays so. An error reply
//   of the server (WRONGTYPE ...) is a Reply of type error, not an exception.
// - command() and replies() wait at most the connection's timeout for an answer.
// - For a subscribed connection, readAvailable() reads what the socket holds without waiting
//   and nextPushed() hands out the complete messages one by one.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace Lumivar::Daemon {

class RedisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the server listens: "unix:PATH" or "tcp:HOST:PORT".
struct Endpoint {
  bool unix = true;
  std::string path;  // the socket, or the host
  int port = 0;
  // Raises std::invalid_argument naming what is wrong.
  static Endpoint parse(std::string const& text);
  std::string text() const;
};

// One reply, owning its hiredis object.
class Reply {
 public:
  Reply() = default;
  explicit Reply(redisReply* r);
  bool isError() const;
  bool isNil() const;
  bool isArray() const;
  std::string str() const;  // string, status or error text
  long long integer() const;
  std::size_t size() const;  // array elements
  Reply const& operator[](std::size_t i) const;
  redisReply const* raw() const { return reply_.get(); }

 private:
  Reply(std::shared_ptr<redisReply> const& root, redisReply* node);
  struct Free {
    void operator()(redisReply* r) const;
  };
  std::shared_ptr<redisReply> reply_;
  std::vector<Reply> elements_;
};

class Redis {
 public:
  static Redis connect(Endpoint const& where, std::chrono::milliseconds timeout);
  Redis(Redis&&) noexcept;
  Redis& operator=(Redis&&) noexcept;
  ~Redis();

  Reply command(std::vector<std::string> const& args);
  void append(std::vector<std::string> const& args);
  void appendViews(std::vector<std::string_view> const& args);
  // Reads the replies of `count` appended commands, in order.
  std::vector<Reply> replies(std::size_t count);

  // Subscribed connections: reads what arrived without waiting; false when the peer closed.
  bool readAvailable();
  std::optional<Reply> nextPushed();

  int fd() const;
  bool broken() const { return broken_; }

 private:
  explicit Redis(redisContext* c) : context_(c) {}
  [[noreturn]] void fail(std::string const& what);
  redisContext* context_ = nullptr;
  bool broken_ = false;
};

// Every key that matches the glob `pattern`, sorted and each once (SCAN may return a key twice);
// raises RedisError when the server refuses the scan.
std::vector<std::string> scanKeys(Redis& redis, std::string const& pattern);
// A glob pattern that matches `text` literally.
std::string globEscaped(std::string const& text);
// The fields of an HGETALL reply; empty for an absent key.
std::map<std::string, std::string> fieldsOf(Reply const& reply);

}  // namespace Lumivar::Daemon
