#include "tools/host/AgentHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <initializer_list>

#include "platform/host/LedPluginLoader.h"
#include "platform/qor/Activity.h"
#include "platform/qor/ObjectText.h"
#include "platform/qor/Trace.h"
#include "platform/qor/Type.h"

namespace Lumivar::Host {
namespace {

constexpr char kAgentType[] = "Lumivar::Agent";
constexpr char kAgentLibrary[] = "libLumivar2.so";

// Collects the trace records of a stretch of work, with the watched facilities also on at
// level 0, where the agent and the state database say why something failed. The records the
// trace setting itself enables are handed on at once, in their order, so what is printed does
// not change and a line said just before the process goes down (a plugin's entry that
// crashes) is out before it does.
class TraceWatch {
 public:
  explicit TraceWatch(std::initializer_list<char const*> facilities) {
    for (char const* name : facilities) {
      Qor::TraceFacility& f = Qor::traceFacility(name);
      saved_.emplace_back(&f, f.enabledMask());
      f.enabledMaskIs(f.enabledMask() | 1u);
    }
    previous_ = Qor::traceSinkIs([this](Qor::TraceRecord const& r) {
      records_.push_back(r);
      if (!enabledBySetting(r)) return;
      if (previous_)
        previous_(r);
      else
        Qor::traceWrite(r);
    });
  }
  ~TraceWatch() { finish(); }
  TraceWatch(TraceWatch const&) = delete;
  TraceWatch& operator=(TraceWatch const&) = delete;

  void finish() {
    if (finished_) return;
    finished_ = true;
    Qor::traceSinkIs(std::move(previous_));
    for (auto const& [f, mask] : saved_) f->enabledMaskIs(mask);
  }

  // The texts of the level-0 records of `facility`.
  std::vector<std::string> failures(std::string const& facility) const {
    std::vector<std::string> out;
    for (auto const& r : records_)
      if (r.level == 0 && r.facility == facility) out.push_back(r.text);
    return out;
  }

 private:
  // Whether the trace setting, without this watch's level 0, enables `r`.
  bool enabledBySetting(Qor::TraceRecord const& r) const {
    for (auto const& [f, mask] : saved_)
      if (f->name() == r.facility) return (mask >> r.level) & 1u;
    return r.levelEnabled;
  }

  std::vector<std::pair<Qor::TraceFacility*, std::uint32_t>> saved_;
  std::vector<Qor::TraceRecord> records_;
  Qor::TraceSink previous_;
  bool finished_ = false;
};

[[noreturn]] void fail(std::string const& what) { throw HostError(what); }

std::string joined(std::vector<std::string> const& parts) {
  std::string s;
  for (auto const& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s;
}

}  // namespace

AgentHost::~AgentHost() {
  if (!agent_) return;
  if (Qor::objectRoot(agent_->name()) == agent_) Qor::objectRootDel(agent_->name());
  // The process's loader keeps the context the agent gave it, and with it the whole chassis:
  // the host that ends takes it back, so nothing of its chassis outlives it.
  Qor::Ptr<Led::PluginLoader> loader = Led::DefaultPluginLoader();
  auto const& context = loader->pluginContext();
  if (context && context->entityManager() == agent_->entityManager())
    loader->pluginContextIs(nullptr);
}

std::string AgentHost::defaultAgentPath() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    std::string beside = path.substr(0, slash + 1) + kAgentLibrary;
    if (access(beside.c_str(), R_OK) == 0) return beside;
  }
#ifdef LUMIVAR_HOST_AGENT_FALLBACK
  return LUMIVAR_HOST_AGENT_FALLBACK;
#else
  return kAgentLibrary;
#endif
}

void AgentHost::start(Chassis& chassis, std::string const& agentPath,
                      std::string const& pluginDir) {
  if (agent_) fail("the agent has already started");

  // dlopen searches the library path for a bare name; a file of that name here is meant.
  std::string path = agentPath;
  if (path.find('/') == std::string::npos && access(path.c_str(), F_OK) == 0) path = "./" + path;
  if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    char const* why = dlerror();
    fail("cannot load the agent library: " + std::string(why ? why : agentPath));
  }
  Qor::QorType* type = Qor::type(kAgentType);
  if (!type) fail("the library " + agentPath + " registers no type " + kAgentType);
  auto agent = Qor::ptrCast<AgentBase::CAgent>(type->newEntity("lumivar", nullptr));
  if (!agent) fail(std::string("the type ") + kAgentType + " builds no agent");

  Qor::Ptr<Led::PluginLoader> loader = Led::DefaultPluginLoader();
  if (!pluginDir.empty()) loader->pluginDirIs(pluginDir);
  loader->pluginContextIs(nullptr);
  std::size_t pluginsBefore = loader->loaded().size();
  auto const& mountLog = chassis.entityManager()->mountLog();
  std::size_t mountsBefore = mountLog.size();

  TraceWatch watch({"Lumivar", "Plugin"});
  try {
    agent->entityManagerIs(chassis.entityManager());
    agent->redundancyStatusIs(chassis.redundancy());
    agent->doInit();
    Qor::Activity::main().runUntilIdle();
  } catch (std::exception const& e) {
    watch.finish();
    fail(std::string("the agent raised an exception: ") + e.what());
  }
  watch.finish();

  for (std::size_t i = pluginsBefore; i < loader->loaded().size(); ++i)
    plugins_.push_back(loader->loaded()[i].name.stringValue());
  // The loader also says at level 0 which entry it calls: news, not a failure.
  for (auto const& text : watch.failures("Plugin"))
    if (!text.starts_with("calling the entry of ")) warnings_.push_back(text);

  auto context = loader->pluginContext();
  bool running = context && context->ledSet() && context->ledSet() == chassis.ledSet("system");
  if (!running) {
    std::vector<std::string> reasons;
    for (std::size_t i = mountsBefore; i < mountLog.size(); ++i)
      if (mountLog[i].status != Kelm::mountSuccess_)
        reasons.push_back("mount of " + mountLog[i].mount.path().stringValue() +
                          " failed: " + mountLog[i].error.stringValue());
    for (auto const& text : watch.failures("Lumivar")) reasons.push_back(text);
    if (reasons.empty()) reasons.push_back("it reported no reason");
    fail("the agent did not start: " + joined(reasons));
  }
  agent_ = agent;
  Qor::objectRootIs(agent->name(), agent);
  chassis.startedIs(true);
}

}  // namespace Lumivar::Host
