// qor-demo: builds a directory of ports (notifying types of its own), follows them with
// notifiees, changes values on the activity and prints what the notifiees heard, through the
// framework's trace.
//
//   qor-demo                      # every level of the QorDemo facility
//   QOR_TRACE=QorDemo/3 qor-demo  # only the directory's changes
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/qor/Activity.h"
#include "platform/qor/Declare.h"
#include "platform/qor/Trace.h"

namespace {

Qor::TraceFacility& demoTrace() {
  static Qor::TraceFacility& f = Qor::traceFacility("QorDemo");
  return f;
}

class Port : public Qor::Entity {
 public:
#define PORT_ATTRS(A, R, V) A(linkUp, LinkUp, bool, false, 1)
  QOR_NOTIFYING(Port, Qor::Entity, PORT_ATTRS)
#undef PORT_ATTRS
  using Entity::Entity;
};

class PortDir : public Qor::Entity {
 public:
#define PORT_DIR_ATTRS(A, R, V) R(port, Port, Qor::Name, Port, name, 1)
  QOR_NOTIFYING(PortDir, Qor::Entity, PORT_DIR_ATTRS)
#undef PORT_DIR_ATTRS
  using Entity::Entity;
};

// Follows one port and reports every change of its link.
class LinkWatcher : public Port::NotifieeConst {
 public:
  void onLinkUp() override {
    QOR_TRACE(demoTrace(), 5, "qor-demo",
              "onLinkUp " << notifier()->name() << (notifier()->linkUp() ? " up" : " down"));
  }
};

// Follows the directory: a watcher per port, made and dropped as ports come and go.
class DirWatcher : public PortDir::NotifieeConst {
 public:
  void onPort(Qor::Name name) override {
    auto port = notifier()->port(name);
    QOR_TRACE(demoTrace(), 3, "qor-demo", "onPort " << name << (port ? " added" : " removed"));
    if (!port) return;
    Qor::Ptr<LinkWatcher> w = new LinkWatcher;
    w->notifierIs(port);
    w->isRegisteredNotifieeIs(true);
    watchers_.push_back(w);
  }

 private:
  std::vector<Qor::Ptr<LinkWatcher>> watchers_;
};

}  // namespace

int main() {
  if (!std::getenv("QOR_TRACE")) Qor::traceEnable("QorDemo/0-9");
  Qor::traceSinkIs([](Qor::TraceRecord const& r) {
    std::printf("%s/%d %s: %s\n", r.facility.c_str(), r.level, r.function.c_str(), r.text.c_str());
  });

  Qor::Ptr<PortDir> dir = new PortDir("ports");
  Qor::Ptr<DirWatcher> watcher = new DirWatcher;
  watcher->notifierIs(dir);
  watcher->isRegisteredNotifieeIs(true);

  // The changes run as tasks of the activity, as a host's would.
  Qor::Activity& act = Qor::Activity::main();
  act.post([&] {
    for (char const* name : {"Ethernet1", "Ethernet2", "Ethernet3"}) dir->portIs(new Port(name));
  });
  act.post([&] {
    dir->port("Ethernet2")->linkUpIs(true);
    dir->port("Ethernet2")->linkUpIs(true);  // no change, no notification
    dir->port("Ethernet3")->linkUpIs(true);
    dir->port("Ethernet3")->linkUpIs(false);
  });
  act.post([&] { dir->portDel("Ethernet1"); });
  std::size_t const tasks = act.runUntilIdle();

  std::printf("%zu tasks ran; ports in iteration order:", tasks);
  for (auto it = dir->portMap().begin(); it; ++it) {
    std::printf(" %s", it->fwkKey().c_str());
  }
  std::printf("\n");
  return 0;
}
