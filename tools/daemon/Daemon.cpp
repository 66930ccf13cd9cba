/*
 * Carries Redis hashes into the chassis, lets the agent react, and writes the resulting LED status
 * back, all from one poll loop. A new connection leads to rescan() and a notification to heard()
 * and refresh(); both paths update mirror_, run the activity and end in settle(), which starts the
 * agent when it can and publishes. Redis failures travel as RedisError up to connect() or run(),
 * which drop both connections together, so the loop needs to test only commands_.
 */
#include "tools/daemon/Daemon.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "platform/qor/Activity.h"
#include "platform/qor/Trace.h"

namespace Lumivar::Daemon {
namespace {

Qor::TraceFacility& tr = Qor::traceFacility("Lumivard");

using Clock = std::chrono::steady_clock;

// Bounds how many commands are queued before their replies are read, in read() and publish()
// alike: 2500 keys go out as 1000, 1000 and 500.
constexpr std::size_t kBatch = 1000;
constexpr std::chrono::milliseconds kKeepAlive{30000};

}  // namespace

// status_ keeps a reference to chassis_, and mirror_ is built from mapping_ and chassis_, so those
// two must stay declared ahead of them in the class: members are initialised in that order and
// destroyed in reverse.
Daemon::Daemon(DaemonOptions options, Mapping mapping)
    : options_(std::move(options)),
      mapping_(std::move(mapping)),
      status_(chassis_),
      mirror_(mapping_, chassis_, [this](std::string const& line) { say(0, line); }) {
  // For database 0 this gives "__keyspace@0__:", and what follows it in a channel name is the key.
  channelPrefix_ = "__keyspace@" + std::to_string(options_.db) + "__:";
}

Daemon::~Daemon() = default;

void Daemon::say(int level, std::string const& line) {
  if (tr.isActive(level))
    Qor::traceHelper(tr, "<unknown>", line, level, tr.isLevelEnabled(level), "lumivard", __LINE__,
                     "daemon");
}

int Daemon::run(int stopFd) {
  chassis_.cellIs(options_.cellId, options_.cellType);
  Backoff backoff(options_.backoffMin, options_.backoffMax);
  auto nextAttempt = Clock::now();
  auto quietSince = Clock::now();
  while (!failed_) {
    if (!commands_ && Clock::now() >= nextAttempt) {
      if (connect()) {
        backoff.succeeded();
      } else {
        nextAttempt = Clock::now() + backoff.failed();
      }
      // connect() returns true even when the agent failed to start during its rescan, so the flag
      // is tested here rather than after another poll.
      if (failed_) break;
    }
    // poll() ignores negative descriptors, so while disconnected only stopFd can wake the loop
    // early.
    pollfd fds[3] = {{stopFd, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (commands_) {
      fds[1].fd = events_->fd();
      fds[2].fd = commands_->fd();
    }
    // A quiet command connection says something now and then, so that a server that closes
    // idle clients (its `timeout` setting) does not take it for one.
    int timeout = static_cast<int>(kKeepAlive.count());
    // The wait is clamped at zero because an attempt already overdue would give a negative
    // timeout, which poll() takes as waiting without limit.
    if (!commands_)
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(nextAttempt - Clock::now())
                 .count()));
    // With timers pending the loop wakes at least every 10 ms, so that the activity below gets to
    // run.
    if (Qor::Activity::main().pendingTimers() > 0) timeout = std::min(timeout, 10);
    int n = poll(fds, 3, timeout);
    // An interrupted poll falls through like a timeout: n is -1 and the revents fields still hold
    // their initial zeros.
    if (n < 0 && errno != EINTR) {
      say(0, std::string("poll failed: ") + std::strerror(errno));
      return 1;
    }
    if (fds[0].revents) break;
    Qor::Activity::main().runUntilIdle();
    if (!commands_) continue;
    try {
      if (n > 0) {
        quietSince = Clock::now();
      } else if (Clock::now() - quietSince >= kKeepAlive) {
        commands_->command({"PING"});
        quietSince = Clock::now();
      }
      // The command connection answers only what it is asked: anything readable while idle
      // is its end.
      if (fds[2].revents) {
        commands_->readAvailable();
        throw RedisError("the server closed the connection");
      }
      if (fds[1].revents) heard();
    } catch (RedisError const& e) {
      disconnect(e.what());
      // Uses wait() and not failed(), so losing an established connection does not double the
      // delay: after a successful connect the first retry comes backoffMin later, 50 ms by
      // default.
      nextAttempt = Clock::now() + backoff.wait();
    }
  }
  // Returning here leaves state=failed in the status hash instead of replacing it with "stopped".
  if (failed_) return 1;
  if (commands_) {
    // The final state is written on a best-effort basis: a connection that breaks now does not
    // change the exit code.
    try {
      stateIs("stopped", "");
    } catch (RedisError const&) {
    }
  }
  say(1, "stopping");
  return 0;
}

bool Daemon::connect() {
  try {
    commands_.emplace(Redis::connect(options_.redis, options_.timeout));
    events_.emplace(Redis::connect(options_.redis, options_.timeout));
    for (auto* c : {&*commands_, &*events_}) {
      auto r = c->command({"SELECT", std::to_string(options_.db)});
      if (r.isError()) throw RedisError("SELECT " + std::to_string(options_.db) + ": " + r.str());
    }
    enableNotifications();
    subscribe();
    say(0, std::string(connectedOnce_ ? "reconnected to" : "connected to") + " Redis at " +
               options_.redis.text() + ", database " + std::to_string(options_.db));
    // Cleared before rescan(), so an error during the scan is logged even though the line above
    // has already announced the connection.
    lost_ = false;
    connectedOnce_ = true;
    state_.clear();  // a restarted server holds no state hash
    rescan();
    return true;
  } catch (RedisError const& e) {
    // lost_ is also set by disconnect(), so an outage is logged when it begins and the failed
    // retries after it stay silent.
    if (!lost_) say(0, std::string(e.what()) + "; retrying");
    lost_ = true;
    commands_.reset();
    events_.reset();
    return false;
  }
}

void Daemon::disconnect(std::string const& why) {
  say(0, "lost Redis at " + options_.redis.text() + ": " + why +
             "; the LEDs keep their state, reconnecting");
  lost_ = true;
  commands_.reset();
  events_.reset();
}

void Daemon::enableNotifications() {
  // A server that refuses CONFIG (renamed or denied) keeps its own setting: going on is the
  // only way to run there, and the line tells what that setting must hold.
  auto refused = [&](std::string const& what, std::string const& why) {
    say(0, what + " refused (" + why +
               "); going on with the server's own setting, which must hold K, g, h and x "
               "(notify-keyspace-events Kghx) for the daemon to hear changes");
  };
  auto r = commands_->command({"CONFIG", "GET", "notify-keyspace-events"});
  if (r.isError()) return refused("CONFIG GET notify-keyspace-events", r.str());
  // A reply of another shape counts as no flags set, which leads to asking for all four.
  std::string flags = r.isArray() && r.size() == 2 ? r[1].str() : "";
  // In Redis "A" stands for a group of event classes that includes g, h and x but not K, so K is
  // always looked for by itself. "AE" gains "K", "Ex" becomes "ExKgh", and "AK" needs nothing.
  bool all = flags.find('A') != std::string::npos;
  std::string add;
  for (char c : std::string("Kghx"))
    if (flags.find(c) == std::string::npos && !(all && c != 'K')) add += c;
  if (add.empty()) return;
  // CONFIG SET replaces the whole value, so the flags already there are kept in front for other
  // users of the server.
  std::string now = flags + add;
  auto set = commands_->command({"CONFIG", "SET", "notify-keyspace-events", now});
  if (set.isError()) return refused("CONFIG SET notify-keyspace-events " + now, set.str());
  say(0,
      "switched on keyspace notifications for hashes, generic commands and expiry "
      "(notify-keyspace-events '" +
          flags + "' is now '" + now + "')");
}

void Daemon::subscribe() {
  auto r = events_->command({"PSUBSCRIBE", channelPrefix_ + "*"});
  if (r.isError() || !r.isArray()) throw RedisError("PSUBSCRIBE: " + r.str());
}

std::vector<std::string> Daemon::scan(std::string const& pattern) {
  return scanKeys(*commands_, pattern);
}

// Returns one entry per key, in the order of `keys`, because callers pair the two by index. An
// entry is empty when the key holds no hash.
std::vector<std::optional<Hash>> Daemon::read(std::vector<std::string> const& keys) {
  std::vector<std::optional<Hash>> out;
  out.reserve(keys.size());
  for (std::size_t start = 0; start < keys.size(); start += kBatch) {
    std::size_t end = std::min(keys.size(), start + kBatch);
    for (std::size_t i = start; i < end; ++i)
      commands_->appendViews(std::vector<std::string_view>{"HGETALL", keys[i]});
    auto replies = commands_->replies(end - start);
    for (std::size_t i = 0; i < replies.size(); ++i) {
      auto const& r = replies[i];
      if (r.isError()) {
        say(0, keys[start + i] + ": cannot be read as a hash (" + r.str() + "); taken as absent");
        out.emplace_back();
        continue;
      }
      // HGETALL answers a missing key with an empty reply, not an error.
      if (r.size() == 0) {
        out.emplace_back();
        continue;
      }
      out.emplace_back(fieldsOf(r));
    }
  }
  return out;
}

void Daemon::rescan() {
  std::vector<std::string> keys;
  for (auto const& table : mapping_.tables())
    for (auto& k : scan(globEscaped(table + mapping_.separator()) + "*"))
      if (mirror_.mapped(k)) keys.push_back(std::move(k));
  auto hashes = read(keys);
  // What vanished while the daemon was away goes first, then what is there now.
  std::unordered_set<std::string> present(keys.begin(), keys.end());
  for (auto const& key : mirror_.keys())
    if (!present.count(key)) mirror_.update(key, std::nullopt);
  // A key that disappeared between the scan and the read has an empty entry here, so it is applied
  // as a removal.
  for (std::size_t i = 0; i < keys.size(); ++i) mirror_.update(keys[i], hashes[i]);
  Qor::Activity::main().runUntilIdle();
  // Once the agent runs, the server may have lost or kept any status hash during the outage, so
  // everything is written again. Before that, settle() does the same two steps right after
  // starting the agent.
  if (host_.started()) {
    deleteStaleStatus();
    status_.republishAll();
  }
  settle();
}

void Daemon::heard() {
  if (!events_->readAvailable()) throw RedisError("the server closed the subscription");
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  while (auto m = events_->nextPushed()) {
    // A pmessage holds the type, the pattern, the channel and the event name. The event name is
    // not used, since the key is read again whatever happened to it.
    if (!m->isArray() || m->size() != 4 || (*m)[0].str() != "pmessage") continue;
    std::string channel = (*m)[2].str();
    if (!channel.starts_with(channelPrefix_)) continue;
    std::string key = channel.substr(channelPrefix_.size());
    // Writes from publish() raise notifications too; skipping the daemon's own keys keeps them
    // from causing further reads.
    if (Mirror::isOwnKey(key) || !mirror_.mapped(key)) continue;
    // Several notifications for one key in the same pass cost a single read.
    if (seen.insert(key).second) keys.push_back(std::move(key));
  }
  // Throwing here drops the keys just collected, but the rescan after reconnecting reads them
  // again.
  if (events_->broken()) throw RedisError("the subscription broke");
  if (!keys.empty()) refresh(keys);
}

void Daemon::refresh(std::vector<std::string> const& keys) {
  auto hashes = read(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) mirror_.update(keys[i], hashes[i]);
  // The agent has to react before settle(), or its LED changes would miss this round of
  // publishing.
  Qor::Activity::main().runUntilIdle();
  settle();
}

// Waiting for LED sets counts as success; false means that the start failed, and failed_ then ends
// run() with 1.
bool Daemon::settle() {
  if (!host_.started()) {
    std::vector<std::string> missing;
    for (char const* set : {"system", "beacon"})
      if (!chassis_.ledSet(set)) missing.push_back(set);
    if (!missing.empty()) {
      std::string reason = "waiting for the LED set" + std::string(missing.size() > 1 ? "s " : " ");
      for (std::size_t i = 0; i < missing.size(); ++i)
        reason += (i ? " and " : "") + ("LED_SET" + mapping_.separator() + missing[i]);
      // The log line appears once, but the state hash follows the reason, so it shrinks to one set
      // when the other arrives.
      if (!waitingTold_) say(0, reason);
      waitingTold_ = true;
      stateIs("waiting", reason);
      return true;
    }
    try {
      host_.start(chassis_, options_.agentPath, options_.pluginDir);
    } catch (Host::HostError const& e) {
      say(0, e.what());
      stateIs("failed", e.what());
      failed_ = true;
      return false;
    }
    for (auto const& p : host_.plugins()) say(1, "loaded LED plugin " + p);
    for (auto const& w : host_.warnings()) say(0, "LED plugin: " + w);
    // Status hashes can remain from an earlier run of the daemon, naming LEDs this inventory does
    // not have.
    deleteStaleStatus();
    status_.republishAll();
  }
  publish();
  stateIs("running", "");
  return true;
}

void Daemon::publish() {
  // takeChanges() counts these as published before they are sent. If the connection breaks midway,
  // the republishAll() in rescan() makes up for it.
  auto writes = status_.takeChanges();
  if (writes.empty()) return;
  for (std::size_t start = 0; start < writes.size(); start += kBatch) {
    std::size_t end = std::min(writes.size(), start + kBatch);
    for (std::size_t i = start; i < end; ++i) {
      auto const& w = writes[i];
      std::string key = kLedStatusPrefix + w.led;
      // Holds views only, into `key` and `w`, so both must outlive the appendViews() call below.
      std::vector<std::string_view> argv;
      if (!w.fields) {
        argv = {"DEL", key};
      } else {
        argv.reserve(2 + 2 * w.fields->size());
        argv.push_back("HSET");
        argv.push_back(key);
        for (auto const& [f, v] : *w.fields) {
          argv.push_back(f);
          argv.push_back(v);
        }
      }
      commands_->appendViews(argv);
    }
    for (auto const& r : commands_->replies(end - start))
      if (r.isError()) say(0, "writing LED_STATUS failed: " + r.str());
  }
}

void Daemon::deleteStaleStatus() {
  for (auto const& key : scan(globEscaped(kLedStatusPrefix) + "*")) {
    // sizeof counts the terminating null, so the prefix is 12 - 1 = 11 characters, and
    // "LED_STATUS|Fan1" yields "Fan1".
    std::string led = key.substr(sizeof kLedStatusPrefix - 1);
    if (!chassis_.ledInventory()->ledsHas(Qor::Name(led))) commands_->command({"DEL", key});
  }
}

void Daemon::stateIs(std::string const& state, std::string const& reason) {
  std::string next = state + '|' + reason;
  if (state_ == next) return;
  // Remembered before the write; if that throws, connect() clears it and the state is sent again.
  state_ = std::move(next);
  if (reason.empty()) {
    commands_->appendViews(std::vector<std::string_view>{"HSET", kStatusKey, "state", state});
    // HSET leaves other fields alone, so a reason from an earlier state has to be deleted. Both
    // replies are then read, to keep later commands matched with their own.
    commands_->appendViews(std::vector<std::string_view>{"HDEL", kStatusKey, "reason"});
    commands_->replies(2);
  } else {
    commands_->command({"HSET", kStatusKey, "state", state, "reason", reason});
  }
}

}  // namespace Lumivar::Daemon
