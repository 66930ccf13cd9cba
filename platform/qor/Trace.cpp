/*
 * Turns trace settings into one bit mask per facility and routes the records of active statements.
 * One process-wide registry links the facilities, the rules applied to them, the sink and the
 * coverage stream. A statement first tests its facility's active mask; traceHelper then feeds the
 * coverage stream, and hands the record to the sink only when the level is enabled. TraceCapture
 * works on the same registry, replacing the sink and changing masks for its lifetime.
 */
#include "platform/qor/Trace.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

namespace Qor {
namespace {

struct Registry {
  std::map<std::string, std::unique_ptr<TraceFacility>> facilities;
  // Settings applied so far, so that facilities created later still see them.
  std::vector<std::pair<std::string, std::uint32_t>> rules;
  TraceSink sink;
  std::ostream* coverage = nullptr;
  bool envRead = false;
};

Registry& registry() {
  static Registry* r = new Registry;  // lives for the whole process, beyond static destructors
  return *r;
}

constexpr std::uint32_t kAllLevels = 0x3ffu;

// Builds one bit per level: "0-3+9" gives 0xf | 0x200 = 0x20f, and "-" gives an empty mask.
// Returns false for an empty text, a falling range such as "3-1" or a trailing '+'; mask may then
// be partly filled.
bool parseLevels(std::string const& s, std::uint32_t& mask) {
  mask = 0;
  if (s.empty()) return false;
  if (s == "-") return true;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] < '0' || s[i] > '9') return false;
    int lo = s[i++] - '0';
    int hi = lo;
    if (i < s.size() && s[i] == '-') {
      ++i;
      if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
      hi = s[i++] - '0';
      if (hi < lo) return false;
    }
    for (int l = lo; l <= hi; ++l) mask |= 1u << l;
    if (i < s.size()) {
      if (s[i] != '+') return false;
      ++i;
      if (i == s.size()) return false;
    }
  }
  return true;
}

void applyRule(TraceFacility& f, std::string const& name, std::uint32_t mask) {
  if (name == "*" || name == f.name().stringValue()) f.enabledMaskIs(mask);
}

}  // namespace

void TraceFacility::enabledMaskIs(std::uint32_t mask) {
  enabledMask_ = mask & kAllLevels;
  refresh();
}

// Coverage makes every level active without touching the enabled mask, so clearing the stream
// brings the chosen levels back.
void TraceFacility::refresh() { activeMask_ = registry().coverage ? kAllLevels : enabledMask_; }

TraceFacility& traceFacility(String8 const& name) {
  Registry& r = registry();
  if (!r.envRead) {
    r.envRead = true;
    if (char const* env = std::getenv("QOR_TRACE")) {
      std::string error;
      if (!traceEnable(env, &error)) std::cerr << "QOR_TRACE ignored: " << error << '\n';
    }
  }
  auto& slot = r.facilities[name.stringValue()];
  if (!slot) {
    slot = std::make_unique<TraceFacility>(name);
    // Replayed in order, each match replacing the mask: after "*" and then "Kelm/3", Kelm holds
    // 0x8 alone.
    for (auto const& [rule, mask] : r.rules) applyRule(*slot, rule, mask);
    // Needed when no rule matched, since the new facility must still become active while coverage
    // is set.
    slot->refresh();
  }
  return *slot;
}

bool traceEnable(std::string const& setting, std::string* error) {
  // Collected first and applied only once the whole setting has parsed, so a bad last item leaves
  // no earlier one in force.
  std::vector<std::pair<std::string, std::uint32_t>> parsed;
  std::size_t start = 0;
  // The <= lets an empty setting, or one ending in a comma, reach the empty-item error.
  while (start <= setting.size()) {
    std::size_t end = setting.find(',', start);
    if (end == std::string::npos) end = setting.size();
    std::string item = setting.substr(start, end - start);
    start = end + 1;
    if (item.empty()) {
      if (error) *error = "empty item in trace setting '" + setting + "'";
      return false;
    }
    std::size_t slash = item.find('/');
    std::string name = item.substr(0, slash);
    std::uint32_t mask = kAllLevels;
    if (name.empty() ||
        (slash != std::string::npos && !parseLevels(item.substr(slash + 1), mask))) {
      if (error) *error = "malformed trace item '" + item + "' (expected FACILITY[/LEVELS])";
      return false;
    }
    parsed.emplace_back(name, mask);
    if (end == setting.size()) break;
  }
  Registry& r = registry();
  for (auto const& [name, mask] : parsed) {
    r.rules.emplace_back(name, mask);
    for (auto& [key, f] : r.facilities) applyRule(*f, name, mask);
  }
  return true;
}

void traceDisableAll() {
  Registry& r = registry();
  // Without this, a facility created later would be switched on by an old rule.
  r.rules.clear();
  for (auto& [key, f] : r.facilities) f->enabledMaskIs(0);
}

TraceSink traceSinkIs(TraceSink sink) {
  TraceSink previous = std::move(registry().sink);
  registry().sink = std::move(sink);
  return previous;
}

void coverageStreamIs(std::ostream* os) {
  Registry& r = registry();
  r.coverage = os;
  for (auto& [key, f] : r.facilities) f->refresh();
}

void traceHelper(TraceFacility const& facility, char const* tag, std::string const& text, int level,
                 bool levelEnabled, char const* source, int line, char const* function) {
  Registry& r = registry();
  TraceRecord rec{
      facility.name().stringValue(), level, levelEnabled, text, source ? source : "", line,
      function ? function : ""};
  if (r.coverage) *r.coverage << rec.facility << '/' << level << ' ' << text << '\n';
  if (!levelEnabled) return;
  if (r.sink)
    r.sink(rec);
  else
    traceWrite(rec, tag);
}

void traceWrite(TraceRecord const& rec, char const* tag) {
  std::cerr << rec.facility << '/' << rec.level << ' ' << tag << ' ' << rec.source << ' '
            << rec.function << ": " << rec.text << '\n';
}

TraceCapture::TraceCapture(std::string const& setting) {
  for (auto& [key, f] : registry().facilities) savedMasks_.emplace_back(f.get(), f->enabledMask());
  previous_ = traceSinkIs([this](TraceRecord const& rec) { records_.push_back(rec); });
  traceEnable(setting);
}

TraceCapture::~TraceCapture() {
  // The capture's sink holds a pointer to this object, so it must be replaced before the records
  // go. Nested captures have to end in reverse order for each to put back the right sink.
  traceSinkIs(std::move(previous_));
  Registry& r = registry();
  r.rules.clear();
  // Facilities created during the capture have no saved mask and stay off; the others get theirs
  // back next.
  for (auto& [key, f] : r.facilities) f->enabledMaskIs(0);
  for (auto& [f, mask] : savedMasks_) f->enabledMaskIs(mask);
}

std::vector<std::string> TraceCapture::texts(int level) const {
  std::vector<std::string> out;
  for (auto const& r : records_)
    if (level < 0 || r.level == level) out.push_back(r.text);
  return out;
}

// Matches a record's whole text, not a part of it.
bool TraceCapture::contains(std::string const& text) const { return count(text) > 0; }

std::size_t TraceCapture::count(std::string const& text) const {
  std::size_t n = 0;
  for (auto const& r : records_) n += r.text == text;
  return n;
}

}  // namespace Qor
