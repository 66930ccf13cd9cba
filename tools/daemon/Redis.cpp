/*
 * Parses an endpoint, opens a hiredis connection to it and turns the C replies into owning C++
 * values. Commands go through appendViews() into hiredis's output buffer, and replies() takes
 * their answers in the same order; command() does both for one command, so replies still owed to
 * earlier appends must be read first. A transport failure sets broken_, which later sends and
 * pushed reads check. scanKeys() and fieldsOf() build on these.
 */
#include "tools/daemon/Redis.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <algorithm>
#include <charconv>
#include <utility>

namespace Lumivar::Daemon {

Endpoint Endpoint::parse(std::string const& text) {
  Endpoint e;
  if (text.starts_with("unix:") && text.size() > 5) {
    e.path = text.substr(5);
    return e;
  }
  if (text.starts_with("tcp:")) {
    // The last colon splits host from port, so a host may itself hold colons: "tcp:::1:6379" gives
    // "::1" and 6379. In "tcp:6379" that colon is the prefix's own, at index 3, and the test colon
    // > 4 rejects it.
    auto colon = text.rfind(':');
    std::string host = text.substr(4, colon - 4);
    std::string port = text.substr(colon + 1);
    int value = 0;
    // Parsing stops at the first non-digit, so comparing end with the end of the text turns away a
    // port such as "80x".
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (colon > 4 && !host.empty() && ec == std::errc() && end == port.data() + port.size() &&
        value > 0 && value < 65536) {
      e.unix = false;
      e.path = host;
      e.port = value;
      return e;
    }
  }
  throw std::invalid_argument("--redis " + text + ": expected unix:PATH or tcp:HOST:PORT");
}

std::string Endpoint::text() const {
  return unix ? "unix:" + path : "tcp:" + path + ":" + std::to_string(port);
}

void Reply::Free::operator()(redisReply* r) const { freeReplyObject(r); }

Reply::Reply(redisReply* r) : Reply(std::shared_ptr<redisReply>(r, Free{}), r) {}

// The elements stay owned by the top reply; each child only views its node.
Reply::Reply(std::shared_ptr<redisReply> const& root, redisReply* node) : reply_(root, node) {
  // The aliasing pointer shares the root's count, so an element copied out keeps the whole reply
  // tree alive. Other reply types leave elements_ empty, and size() is then 0.
  if (node && node->type == REDIS_REPLY_ARRAY) {
    elements_.reserve(node->elements);
    for (std::size_t i = 0; i < node->elements; ++i)
      elements_.push_back(Reply(root, node->element[i]));
  }
}

bool Reply::isError() const { return reply_ && reply_->type == REDIS_REPLY_ERROR; }
bool Reply::isNil() const { return !reply_ || reply_->type == REDIS_REPLY_NIL; }
bool Reply::isArray() const { return reply_ && reply_->type == REDIS_REPLY_ARRAY; }
std::string Reply::str() const {
  if (!reply_ || !reply_->str) return {};
  return std::string(reply_->str, reply_->len);
}
long long Reply::integer() const { return reply_ ? reply_->integer : 0; }
std::size_t Reply::size() const { return elements_.size(); }
Reply const& Reply::operator[](std::size_t i) const { return elements_.at(i); }

Redis Redis::connect(Endpoint const& where, std::chrono::milliseconds timeout) {
  // 2500 ms becomes 2 s and 500000 us.
  timeval tv{static_cast<time_t>(timeout.count() / 1000),
             static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
  redisContext* c = where.unix ? redisConnectUnixWithTimeout(where.path.c_str(), tv)
                               : redisConnectWithTimeout(where.path.c_str(), where.port, tv);
  if (!c) throw RedisError("cannot connect to " + where.text() + ": out of memory");
  if (c->err) {
    // errstr lives inside the context, so it is copied before redisFree().
    std::string why = c->errstr;
    redisFree(c);
    throw RedisError("cannot connect to " + where.text() + ": " + why);
  }
  // The timeout given above covers only connecting; this one bounds the later reads and writes.
  redisSetTimeout(c, tv);
  return Redis(c);
}

// The source is left with a null context, so its destructor frees nothing and the context has one
// owner.
Redis::Redis(Redis&& o) noexcept
    : context_(std::exchange(o.context_, nullptr)), broken_(o.broken_) {}

Redis& Redis::operator=(Redis&& o) noexcept {
  if (this != &o) {
    if (context_) redisFree(context_);
    context_ = std::exchange(o.context_, nullptr);
    broken_ = o.broken_;
  }
  return *this;
}

Redis::~Redis() {
  if (context_) redisFree(context_);
}

void Redis::fail(std::string const& what) {
  broken_ = true;
  throw RedisError(what + ": " + (context_ && context_->err ? context_->errstr : "no reply"));
}

Reply Redis::command(std::vector<std::string> const& args) {
  appendViews(std::vector<std::string_view>(args.begin(), args.end()));
  return std::move(replies(1).front());
}

void Redis::append(std::vector<std::string> const& args) {
  appendViews(std::vector<std::string_view>(args.begin(), args.end()));
}

void Redis::appendViews(std::vector<std::string_view> const& args) {
  if (broken_) fail("the connection is broken");
  // argv points into the caller's strings. hiredis copies them into its output buffer, so they
  // need to last only for this call, and the explicit lengths let arguments hold zero bytes.
  std::vector<char const*> argv;
  std::vector<std::size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (auto a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                             lengths.data()) != REDIS_OK)
    fail("cannot send a command");
}

std::vector<Reply> Redis::replies(std::size_t count) {
  std::vector<Reply> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    void* r = nullptr;
    // redisGetReply() first sends what is still buffered, then blocks for one reply. A failure
    // partway throws and drops the replies already collected.
    if (redisGetReply(context_, &r) != REDIS_OK || !r) fail("the server did not answer");
    out.emplace_back(static_cast<redisReply*>(r));
  }
  return out;
}

bool Redis::readAvailable() {
  if (broken_) return false;
  // This only moves bytes into hiredis's reader; nextPushed() then parses them, and is called
  // until it returns nullopt.
  if (redisBufferRead(context_) != REDIS_OK) {
    broken_ = true;
    return false;
  }
  return true;
}

std::optional<Reply> Redis::nextPushed() {
  void* r = nullptr;
  // nullopt means either that no complete message is buffered yet or that the connection failed;
  // broken() tells the two apart.
  if (broken_ || redisGetReplyFromReader(context_, &r) != REDIS_OK) {
    broken_ = true;
    return std::nullopt;
  }
  if (!r) return std::nullopt;
  return Reply(static_cast<redisReply*>(r));
}

int Redis::fd() const { return context_ ? context_->fd : -1; }

std::vector<std::string> scanKeys(Redis& redis, std::string const& pattern) {
  std::vector<std::string> keys;
  std::string cursor = "0";
  // "0" both starts a scan and marks its end, so the test comes after the call. A page may be
  // empty while the cursor is not "0", which is why its size does not end the loop.
  do {
    auto r = redis.command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
    if (r.isError() || !r.isArray() || r.size() != 2) throw RedisError("SCAN: " + r.str());
    cursor = r[0].str();
    for (std::size_t i = 0; i < r[1].size(); ++i) keys.push_back(r[1][i].str());
  } while (cursor != "0");
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::string globEscaped(std::string const& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::map<std::string, std::string> fieldsOf(Reply const& reply) {
  std::map<std::string, std::string> fields;
  // Names and values alternate. An error reply has no elements, so it gives the same empty map as
  // an absent key.
  for (std::size_t j = 0; j + 1 < reply.size(); j += 2) fields[reply[j].str()] = reply[j + 1].str();
  return fields;
}

}  // namespace Lumivar::Daemon
