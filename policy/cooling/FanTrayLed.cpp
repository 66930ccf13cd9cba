#include <array>
#include <span>
#include <vector>

#include "policy/LumivarTrace.h"
#include "policy/Palette.h"
#include "policy/PolicyStateMachine.h"
#include "policy/cooling/FanTrayDecision.h"

namespace Lumivar {

using Environment::Cooling::FanStatus;
using Environment::Cooling::HwStatus;

// Trays and fanToFanTray entries are never removed here: a fan that leaves is taken out of the
// tray last recorded for it, and a fan whose tray name changes joins its new tray without
// leaving the old one.
void PolicyStateMachine::handleFanStatus(Qor::Name const& name) { handleFanStatus(name, nullptr); }

// Flattened, as the display and the walks are: the set's write and the look-ups stay inline
// whatever else the unit holds.
[[gnu::flatten]] void PolicyStateMachine::handleFanStatus(Qor::Name const& name, FanVisit* visit) {
  if (!initialised_) return;
  LUMIVAR_TRACE(9, "handleFanStatus");
  // Without a cooling status every fan counts as gone. Not held: the directory holds the fan
  // up to its last use here, and nothing before that notifies or traces (the trays and the
  // tray-name values notify nothing); the tray LED handler's trace comes after it.
  // Whether the visit was filled in this round: the reactor has watched this fan since (a
  // reactor pointed at another fan, or another cooling status, steps the round).
  bool const sameRound = visit && visit->fanDirectory == fanDirectoryRound_;
  FanStatus const* fan = nullptr;
  if (auto const* cooling = fanStatusDir_.notifierPtr()) {
    // The fan's entry as the last visit found it, while the input is the same cooling status
    // and its collection is at that version (an entry given another fan in place keeps its
    // place, so its value is read now), else looked up.
    std::uint64_t const version = cooling->fanMap().version();
    auto entry = sameRound && visit->entry && visit->fans == version ? visit->entry
                                                                     : cooling->fanMap().find(name);
    assert((!entry || entry->fwkKey() == name) && "a fan reactor keeps its fan's name");
    if (visit) {
      visit->entry = entry;
      visit->fans = version;
      visit->fanDirectory = fanDirectoryRound_;
    }
    if (entry) fan = entry->value();
  }
  Qor::Name tray;
  Qor::Ptr<FanTray> found;
  if (fan) {
    // Hashed once in the fan's own attribute, so that the copy of every later event carries
    // the hash to the tray and LED look-ups.
    fan->fanTrayName().hash();
    tray = fan->fanTrayName();
    // The fan's entry as the last visit found it, in this round (so it is this fan's) while the
    // collection is at that version (an entry written in place keeps it, so its value is
    // compared), else looked up; a different value is written through the collection.
    std::uint64_t const stores = fanToFanTray_.watch().stores;
    bool const remembered =
        sameRound && visit->remembered && visit->rememberedIn == fanToFanTray_.map().version();
    bool const sameTrayName = remembered && visit->remembered->value() == tray;
    if (!sameTrayName) {
      QorFanToFanTray const* const written = fanToFanTrayIs(name, tray);
      if (visit && !remembered) {
        visit->remembered = written;
        visit->rememberedIn = fanToFanTray_.map().version();
      }
    }
    if (fanTrayDir_) {
      // The tray and the fan's entry in it as the last visit found them, while neither
      // collection has changed since: then fanTrayIs would return that tray and fanStatusIs
      // find the entry already holding this fan. The last visit left the tray's name in the
      // fan's entry: while nothing has been stored into the collection since, an entry that
      // still holds `tray` says the tray has that name.
      FanTray* t =
          visit && visit->tray && visit->trays == fanTrayDir_->fanTrayMap().version() &&
                  ((sameTrayName && visit->stores == stores) || visit->tray->name() == tray)
              ? visit->tray
              : nullptr;
      bool const member = t && visit->member && visit->members == t->fanStatusMap().version() &&
                          visit->member->value() == fan;
      bool const kept = t != nullptr;
      if (!t) t = (found = fanTrayDir_->fanTrayIs(tray)).ptr();
      if (!member) t->fanStatusIs(fan);
      if (visit) {
        // A tray found afresh may be another one at the same address: its LED is looked up.
        if (!kept) visit->led = nullptr;
        visit->tray = t;
        visit->trays = fanTrayDir_->fanTrayMap().version();
        if (!member) visit->member = t->fanStatusMap().find(fan->name());
        visit->members = t->fanStatusMap().version();
        visit->stores = fanToFanTray_.watch().stores;
      }
      handleFanTrayLed(tray, t, visit);
      return;
    }
  } else {
    if (Qor::String8 const* remembered = fanToFanTray(name)) tray = *remembered;
    if (fanTrayDir_) (found = fanTrayDir_->fanTrayIs(tray))->fanStatusDel(name);
    if (visit) *visit = {};
  }
  // Nothing here notifies: the LED's look-up of its tray would find the one just used.
  handleFanTrayLed(tray, found.ptr(), nullptr);
}

// Before initialisation there are no trays to keep: the first full grouping is part of
// initialising, so a directory reaction that arrives earlier does nothing.
// After the present fans, the fans this change took away are visited too: a whole-list change
// (all fans deleted at once, another cooling status) names no fan, and without this they would
// stay in their trays and keep lighting them. Those are the fans with a reactor that are no
// longer listed (the directory reactor calls this before it mirrors the list) and that were
// entered into a tray; a fan that left earlier, through its own notification, has no reactor
// any more and is left alone.
void PolicyStateMachine::handleFanStatus() {
  if (!initialised_) return;
  Qor::Ptr<Environment::Cooling::Status const> cooling = fanStatusDir();
  if (cooling) {
    for (auto it = cooling->fanMap().begin(); it; ++it) {
      if (it->value()) handleFanStatus(it->fwkKey());
    }
  }
  for (auto it = fanStatus_.map().begin(); it; ++it) {
    Qor::Name const name = it->fwkKey();
    if ((!cooling || !cooling->fan(name)) && fanToFanTray(name)) handleFanStatus(name);
  }
}

void PolicyStateMachine::handleFanTrayLed(Qor::Name const& led) {
  handleFanTrayLed(led, nullptr, nullptr);
}

// `known`, when given, is the tray named `led` in fanTrayDir, as the caller last found it.
// Inlined into its callers in this file: every fan event runs it after handleFanStatus, and the
// call cost what a look-up does.
[[gnu::always_inline]] inline void PolicyStateMachine::handleFanTrayLed(Qor::Name const& led,
                                                                        FanTray* known,
                                                                        FanVisit* visit) {
  // The trays as they are before the trace, whose sinks may change them.
  std::uint64_t const trays = fanTrayDir_ ? fanTrayDir_->fanTrayMap().version() : 0;
  LUMIVAR_TRACE(9, "handleFanTrayLed " << led);
  if (!ledSet_) return;
  // The visit's entry is the one of this tray's LED (the visit drops it for another tray),
  // and still the set's while the set is at the version it was found at.
  auto const* entry = visit && visit->led && visit->leds == ledSet_->ledMap().version()
                          ? visit->led
                          : ledSet_->ledEntry(led);
  if (visit) {
    visit->led = entry;
    visit->leds = ledSet_->ledMap().version();
  }
  if (!entry) return;
  // A lookup only: an LED whose tray does not exist shows the verdict of an empty tray.
  // The statuses of a tray of usual size are gathered on the stack: an event allocates nothing.
  std::array<HwStatus, 16> few;
  std::vector<HwStatus> many;
  std::span<HwStatus const> fans;
  // Still the directory's: it has changed no tray since (the state machine's directory is
  // fixed at its construction).
  if (known && fanTrayDir_->fanTrayMap().version() != trays) known = nullptr;
  // The directory holds the tray: nothing below changes it before the statuses are read.
  FanTray const* tray = known ? known : fanTrayDir_ ? fanTrayDir_->fanTray(led).ptr() : nullptr;
  if (tray) {
    auto const members = tray->fans();
    HwStatus* out = few.data();
    if (members.size() > few.size()) {
      many.resize(members.size());
      out = many.data();
    }
    std::size_t n = 0;
    for (FanStatus const* fan : members) out[n++] = fan->hwStatus();
    fans = std::span<HwStatus const>(out, n);
  }
  ledSet_->ledIs(led, *entry, fanTrayLight(fans));
}

void PolicyStateMachine::QorFanStatus::handleHwStatus() {
  PolicyStateMachine* sm = policyStateMachine();
  if (!sm || !sm->initialised()) return;
  if (!trace.isActive(9)) [[likely]] {
    // Untraced, nothing the handler runs before its last use of the name and the visit
    // notifies: the LED's write comes after.
    sm->handleFanStatus(name(), &visit_);
    return;
  }
  // A trace's sink may take the fan away, which retires this reactor: it is held while the
  // handler goes on with its name and its visit.
  Qor::Ptr<QorFanStatus> keep = this;
  LUMIVAR_TRACE(9, "handleHwStatus " << name());
  sm->handleFanStatus(name(), &visit_);
}

}  // namespace Lumivar
