// Tracing: named facilities, levels 0 to 9, and sinks.
//
//   static Qor::TraceFacility& tr = Qor::traceFacility("Lumivar");
//   QOR_TRACE(tr, 9, "Lumivar2", "handlePortLed " << led);
//
// A trace statement costs one flag test while its facility and level are off: the text is
// streamed only when it will be used, in a cold function of the statement's own, so the code
// around the statement carries nothing but the test. When on, it calls
//   Qor::traceHelper(facility, "<unknown>", text, level, levelEnabled, source, line, function)
// which hands a Qor::TraceRecord to the current sink (stderr by default). While the coverage
// stream is set, every statement is traced (with levelEnabled false when its level is off).
//
// Enabling: Qor::traceEnable("Lumivar/0-9,Kelm/3") or the environment variable QOR_TRACE with
// the same syntax, read when a facility is first created. A setting is a comma-separated list of
// FACILITY[/LEVELS]; LEVELS is a comma-free list of digits and ranges joined by '+'
// ("0-3+9"); no LEVELS means all levels; FACILITY "*" means every facility. "FACILITY/-"
// switches a facility off.
//
// Tests capture records with Qor::TraceCapture (RAII): while one exists it is the sink.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qor/String8.h"

namespace Qor {

class TraceFacility {
 public:
  explicit TraceFacility(String8 name) : name_(std::move(name)) {}
  String8 const& name() const { return name_; }

  // One test: enabled levels, or every level while the coverage stream is set.
  bool isActive(int level) const { return (activeMask_ >> level) & 1u; }
  bool isLevelEnabled(int level) const { return (enabledMask_ >> level) & 1u; }
  std::uint32_t enabledMask() const { return enabledMask_; }
  void enabledMaskIs(std::uint32_t mask);
  // Recomputes the active mask after the coverage stream changed.
  void refresh();

 private:
  String8 name_;
  std::uint32_t enabledMask_ = 0;
  std::uint32_t activeMask_ = 0;
};

// The facility named `name`, created on first use; the same object ever after.
TraceFacility& traceFacility(String8 const& name);

// Applies a trace setting (syntax above). Returns false, changing nothing, when it is malformed.
bool traceEnable(std::string const& setting, std::string* error = nullptr);
// Switches every facility off.
void traceDisableAll();

struct TraceRecord {
  std::string facility;
  int level;
  bool levelEnabled;
  std::string text;
  std::string source;
  int line;
  std::string function;
};

using TraceSink = std::function<void(TraceRecord const&)>;
// Replaces the sink; an empty sink restores stderr. Returns the previous one.
TraceSink traceSinkIs(TraceSink sink);

// While set, every trace statement is traced and also written to `os`.
void coverageStreamIs(std::ostream* os);

void traceHelper(TraceFacility const& facility, char const* tag, std::string const& text, int level,
                 bool levelEnabled, char const* source, int line, char const* function);
// Writes a record to stderr as the default sink does, for a sink that passes records on.
void traceWrite(TraceRecord const& rec, char const* tag = "<unknown>");

// Collects trace records while it lives, and enables the facilities it is asked to.
class TraceCapture {
 public:
  explicit TraceCapture(std::string const& setting = "*");
  ~TraceCapture();
  TraceCapture(TraceCapture const&) = delete;
  TraceCapture& operator=(TraceCapture const&) = delete;

  std::vector<TraceRecord> const& records() const { return records_; }
  // The texts of the records, optionally only those at `level`.
  std::vector<std::string> texts(int level = -1) const;
  bool contains(std::string const& text) const;
  std::size_t count(std::string const& text) const;
  void clear() { records_.clear(); }

 private:
  std::vector<TraceRecord> records_;
  TraceSink previous_;
  std::vector<std::pair<TraceFacility*, std::uint32_t>> savedMasks_;
};

}  // namespace Qor

// `function` is the enclosing function's name, taken before the lambda that formats the text.
#define QOR_TRACE(facility, level, source, expr)                                    \
  do {                                                                              \
    if (__builtin_expect((facility).isActive(level), 0)) {                          \
      char const* const qorTraceFunction_ = __func__;                               \
      [&]() __attribute__((noinline, cold)) {                                       \
        std::ostringstream qorTraceStream_;                                         \
        qorTraceStream_ << expr;                                                    \
        ::Qor::traceHelper((facility), "<unknown>", qorTraceStream_.str(), (level), \
                           (facility).isLevelEnabled(level), (source), __LINE__,    \
                           qorTraceFunction_);                                      \
      }                                                                             \
      ();                                                                           \
    }                                                                               \
  } while (0)
