// Fuzzes generic attribute access of the four types: every input is a short program over a
// fresh wired chassis (the state machine initialised or not) that picks wrappers (of the agent,
// the state machine, the fan-tray directory, a tray, objects returned on the way, or around
// null; read-only or not), identifiers (registered or any number), codes, keys, values and
// argument lists, and mixes attribute operations with iterators, notification dispatch, raw
// pointer requests, clones and the activity.
//
// Promises checked beyond "no crash, no leak, no sanitizer report":
// - every refusal is one of the framework's generic-access exceptions or its range exception
//   (anything else escapes and is reported);
// - a refused operation changes nothing the agent holds or shows (LED sets and hardware LEDs,
//   the state machine's values, collections and their counters, the fan trays);
// - a read-only wrapper refuses every modifying code;
// - an object returned through a read-only wrapper comes back read-only.
//
// The input is read with FuzzedDataProvider, so its seed corpus is a few random programs; the
// fuzzer grows them. With LUMIVAR_FUZZ_VERBOSE set, each attribute operation and its outcome is
// printed, to read what a crashing input does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "agent/AgentGenericIf.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzWorld.h"
#include "platform/host/HostTypes.h"
#include "platform/kelm/EntityManager.h"
#include "platform/qor/Activity.h"
#include "platform/qor/Exception.h"
#include "platform/qor/GenericIf.h"
#include "platform/qor/ObjectText.h"
#include "policy/Palette.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"
#include "tests/support/GenericState.h"

namespace Lumivar::Fuzz {
namespace {

using Qor::GenericIf;
using Qor::GenericValue;
using Qor::Ptr;

// What a refused operation must leave as it was.
std::string fingerprint(FuzzWorld const& w) {
  // Object addresses go into the text too, so swapping a collection for an equal one counts as a
  // change. The wrappers made here are read-only, and an LED that shows or holds nothing adds no
  // line, so gaining or losing a value alters the text as well.
  std::ostringstream os;
  Agent const& a = *w.agent;
  os << a.policyStateMachine().ptr() << ' ' << a.fanTrayDir().ptr() << ' ' << a.ledConfig().ptr()
     << ' ' << a.ledSystemSet().ptr() << ' ' << a.thermostatStatus().ptr() << ' '
     << a.phyStatusDir().ptr() << '\n';
  auto generic = [&os](Ptr<GenericIf> const& g) {
    if (g && g->objBase()) os << Test::readableState(*g);
  };
  if (auto sm = a.policyStateMachine())
    generic(PolicyStateMachine::_fwkType()->genericIf_(sm, true));
  if (auto dir = a.fanTrayDir()) {
    generic(FanTrayDir::_fwkType()->genericIf_(dir, true));
    for (auto it = dir->fanTrayMap().begin(); it; ++it) {
      os << it->name() << ':';
      generic(FanTray::_fwkType()->genericIf_(dir->fanTray(it->fwkKey()), true));
    }
  }
  for (auto const& name : FuzzWorld::names()) {
    if (auto s = w.c.shows(name)) os << name << " shows " << *s << '\n';
    if (auto e = w.c.entry(name)) os << name << " holds " << *e << '\n';
  }
  return os.str();
}

// Holds pools of wrappers, values and iterators that steps draw from by number and may add to, so
// later steps can reach objects that earlier ones returned. The choices are read from the input in
// a fixed order: an extra or moved Consume call gives stored inputs another meaning.
class Program {
 public:
  Program(FuzzWorld& w, FuzzedDataProvider& in) : w_(w), in_(in) {
    // The list must not be empty, since wrapper() draws an index up to size() - 1. One entry wraps
    // null, and the last asks the Agent type to wrap the chassis's system object.
    wrappers_ = {w.agent->_fwkType()->genericIf_(w.agent, false),
                 PolicyStateMachine::_fwkType()->genericIf_(w.c.sm, false),
                 FanTrayDir::_fwkType()->genericIf_(w.c.fanTrayDir, false),
                 FanTray::_fwkType()->genericIf_(w.c.fanTrayDir->fanTrayIs("Fan1"), false),
                 FanTray::_fwkType()->genericIf_(nullptr, false),
                 Agent::_fwkType()->genericIf_(w.c.system, false)};
    objects_ = {GenericValue::object(w.c.system),
                GenericValue::object(w.c.beacon),
                GenericValue::object(w.c.ledConfig),
                GenericValue::object(w.c.portConfigDir),
                GenericValue::object(w.c.portStatusDir),
                GenericValue::object(w.c.cooling),
                GenericValue::object(w.c.power),
                GenericValue::object(w.c.thermostat),
                GenericValue::object(w.c.redundancy),
                GenericValue::object(w.c.ledHw),
                GenericValue::object(w.c.cards),
                GenericValue::object(w.c.phys),
                GenericValue::object(w.c.fanTrayDir),
                GenericValue::object(w.c.sm),
                GenericValue::object(w.agent),
                GenericValue::object(Ptr<Kelm::EntityManager>(new Kelm::EntityManager))};
    // Loops over a copy, because push_back on objects_ may move the elements being walked. The 16
    // values become 32, the second half read-only, which leaves keep() room for 32 more below its
    // limit of 64.
    for (auto const& v : std::vector<GenericValue>(objects_)) objects_.push_back(readOnly(v));
  }

  void run() {
    for (int step = 0; step < 48 && in_.remaining_bytes() > 0; ++step) {
      // One byte picks the step: 16 % 12 = 4 makes an iterator. Four of the twelve numbers lead to
      // attributeOp(). If the input runs dry inside a step, its remaining draws return the lowest
      // value of their range and the loop ends after that step.
      switch (in_.ConsumeIntegralInRange<int>(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3:
          attributeOp();
          break;
        case 4:
          iteratorNew();
          break;
        case 5:
          iteratorStep();
          break;
        case 6:
          // wrapper() is drawn twice, so the identifier may come from another type than that of
          // the wrapper being notified.
          wrapper()->onAttribute(identifier(*wrapper()));
          break;
        case 7:
          Qor::Activity::main().runUntilIdle();
          break;
        case 8:
          wrapperNew();
          break;
        case 9:
          rawPointer();
          break;
        case 10: {
          Ptr<GenericIf> g = wrapper();
          check(g->attributeId(text()) >= 0, "identifiers of names are not negative");
          // Clones are added without the limit of 32 used elsewhere; the 48 steps of run() bound
          // their number.
          wrappers_.push_back(g->clone());
          break;
        }
        case 11:
          wrapper()->changeHandlerIs([this](Qor::AttributeId id) { reported_.push_back(id); });
          break;
      }
    }
  }

 private:
  static GenericValue readOnly(GenericValue const& v) {
    return GenericValue::object(v.object(), true);
  }

  // The reference is good until wrappers_ next grows, so attributeOp(), whose call to keep() may
  // add a wrapper, copies the pointer.
  Ptr<GenericIf>& wrapper() {
    return wrappers_[in_.ConsumeIntegralInRange<std::size_t>(0, wrappers_.size() - 1)];
  }

  std::string text() {
    if (in_.ConsumeBool()) {
      auto const& names = FuzzWorld::names();
      return names[in_.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
    }
    return in_.ConsumeRandomLengthString(24);
  }

  Qor::AttributeId identifier(GenericIf const& g) {
    switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        // A registered attribute of the wrapper's type (or a base type).
        Qor::QorType const* t = g.type();
        // Climbs zero to two base types but stops at a type without a base, so t stays non-null.
        for (int up = in_.ConsumeIntegralInRange<int>(0, 2); up > 0 && t->base(); --up)
          t = t->base();
        auto const& attrs = t->attrs();
        // Without this return, size() - 1 would wrap round to a huge upper bound.
        if (attrs.empty()) return 0;
        return attrs[in_.ConsumeIntegralInRange<std::size_t>(0, attrs.size() - 1)]->id();
      }
      case 1:
        return in_.ConsumeIntegralInRange<Qor::AttributeId>(125, 200);
      case 2:
        return in_.ConsumeIntegralInRange<Qor::AttributeId>(-3, 530);
      default:
        return in_.ConsumeIntegral<Qor::AttributeId>();
    }
  }

  unsigned code() {
    static constexpr unsigned kCodes[] = {GenericIf::opRead,    GenericIf::opCount,
                                          GenericIf::opVersion, GenericIf::opHas,
                                          GenericIf::opSet,     GenericIf::opDel};
    switch (in_.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        return in_.PickValueInArray(kCodes);
      case 1:
        return in_.ConsumeIntegralInRange<unsigned>(0, 255);
      default:
        return in_.ConsumeIntegral<unsigned>();
    }
  }

  // depth counts the lists around this value. Lists are made at depths 0, 1 and 2, and a fourth
  // level becomes an empty value, so with 13 elements each the innermost lists hold at most 13 *
  // 13 * 13 = 2197 values between them.
  GenericValue value(int depth = 0) {
    switch (in_.ConsumeIntegralInRange<int>(0, 12)) {
      case 0:
        return {};
      case 1:
        return in_.ConsumeBool();
      case 2: {
        // Includes values on both sides of the places where narrower integers end: 0xffff and
        // 0x10000 for 16 bits, 0x7fffffff and -0x80000000 for signed 32, 0xffffffff and
        // 0x100000000 for unsigned 32. A conversion that drops the high bits would turn
        // 0x100000000 into 0.
        static constexpr std::int64_t kEdges[] = {0,
                                                  1,
                                                  2,
                                                  3,
                                                  5,
                                                  -1,
                                                  -2,
                                                  0xffff,
                                                  0x10000,
                                                  0x7fffffff,
                                                  -0x80000000LL,
                                                  0xffffffffLL,
                                                  0x100000000LL,
                                                  std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::max()};
        return in_.PickValueInArray(kEdges);
      }
      case 3:
        return in_.ConsumeIntegral<std::uint64_t>();
      case 4:
        return in_.ConsumeIntegral<std::int64_t>();
      case 5:
        return Qor::String8(text());
      case 6:
        return Qor::Name(text());
      case 7:
        return Vemo::IntfId(Qor::String8(text()));
      case 8:
      case 9: {
        GenericValue const& v =
            objects_[in_.ConsumeIntegralInRange<std::size_t>(0, objects_.size() - 1)];
        return v;
      }
      case 10:
        return kPalette[in_.ConsumeIntegralInRange<std::size_t>(0, kPaletteSize - 1)].value;
      case 11:
        return newObject();
      default: {
        if (depth > 2) return {};
        Ptr<GenericIf::List_> list = new GenericIf::List_;
        for (int n = in_.ConsumeIntegralInRange<int>(0, 13); n > 0; --n)
          list->valueEnq(value(depth + 1));
        return GenericValue::object(list, in_.ConsumeBool());
      }
    }
  }

  // A platform object of a kind the agent's attributes take, not yet in any collection.
  GenericValue newObject() {
    std::string const name = text();
    bool const ro = in_.ConsumeBool();
    switch (in_.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: {
        Ptr<Environment::Cooling::FanStatus> f = new Environment::Cooling::FanStatus(name);
        f->fanTrayNameIs(text());
        f->hwStatusIs(
            static_cast<Environment::Cooling::HwStatus>(in_.ConsumeIntegral<std::int32_t>()));
        return GenericValue::object(f, ro);
      }
      case 1:
        return GenericValue::object(
            Ptr<Hardware::Phy::PhyStatus>(new Hardware::Phy::PhyStatus(name)), ro);
      case 2:
        return GenericValue::object(Ptr<Led::Set>(new Led::Set(name)), ro);
      case 3:
        return GenericValue::object(Ptr<Led::LightSettingWrapper>(new Led::LightSettingWrapper),
                                    ro);
      case 4:
        return GenericValue::object(
            Ptr<Interface::EthPhyIntfStatus>(
                new Interface::EthPhyIntfStatus(Vemo::IntfId(Qor::String8(name)))),
            ro);
      case 5:
        return GenericValue::object(Ptr<FanTrayDir>(new FanTrayDir(name)), ro);
      default:
        return GenericValue::object(Ptr<Qor::Dir>(new Qor::Dir(name)), ro);
    }
  }

  // Feeds a result back into the pools: the value can serve as a later key or argument and, if a
  // wrapper can be made for it, as a later target. Results that are not objects are dropped, and
  // the limits of 64 and 32 stop a long program from growing the pools further.
  void keep(GenericValue const& result, bool askedReadOnly) {
    if (result.kind() != GenericValue::Kind::object) return;
    check(!askedReadOnly || result.readOnly(), "a read-only wrapper returns read-only objects");
    if (objects_.size() < 64) objects_.push_back(result);
    if (auto g = Qor::genericIfOf(result); g && wrappers_.size() < 32) wrappers_.push_back(g);
  }

  void attributeOp() {
    Ptr<GenericIf> g = wrapper();
    GenericIf::Op const op{identifier(*g), code()};
    GenericValue const key = in_.ConsumeBool() ? GenericValue() : value();
    GenericValue const val = in_.ConsumeBool() ? GenericValue() : value();
    // Taken after the key and value are built, so the comparison covers the operation alone.
    std::string const before = fingerprint(w_);
    static bool const verbose = std::getenv("LUMIVAR_FUZZ_VERBOSE") != nullptr;
    if (verbose)
      std::cerr << g->type()->name() << (g->readOnly() ? " const" : "") << " op " << op.attr << "/"
                << op.code << " key " << key << " value " << val << "\n";
    // There are three expected ways out: a result, a const refusal or another refusal. check()
    // aborts rather than throws, so a broken promise found inside the try is not taken for a
    // refusal by the handlers.
    try {
      GenericValue const result = g->attributeOp(op, key, val);
      if (verbose) std::cerr << "  -> " << result << "\n";
      keep(result, g->readOnly());
      check(!g->readOnly() || !GenericIf::isModifying(op.code),
            "a read-only wrapper refuses every modifying code");
    } catch (Qor::GenericIfConstException const&) {
      if (verbose) std::cerr << "  refused: const\n";
      // Both halves must hold: a const refusal of a code that modifies nothing fails here, and so
      // does one from a writable wrapper.
      check(g->readOnly() && GenericIf::isModifying(op.code),
            "only a modifying code on a read-only wrapper is refused as const");
      check(fingerprint(w_) == before, "a refused operation changes nothing");
    } catch (Qor::Exception const& e) {
      // Generic-access refusals and the range exceptions of mutators and the text reader.
      if (verbose) std::cerr << "  refused: " << e.text() << "\n";
      check(fingerprint(w_) == before, "a refused operation changes nothing");
    }
  }

  void iteratorNew() {
    Ptr<GenericIf> g = wrapper();
    Qor::AttributeId const id = identifier(*g);
    GenericIf::Iter it;
    try {
      it = in_.ConsumeBool() ? g->attributeIteratorConst(id)
                             : g->attributeIteratorKeyConst(id, value());
    } catch (Qor::Exception const&) {
      return;  // a key of the wrong type
    }
    // The wrapper is stored beside its iterator because iteratorStep() calls through it to move,
    // read, copy or destroy the iterator. An iterator that tests false is dropped.
    if (it && iterators_.size() < 16) iterators_.push_back({g, it});
  }

  void iteratorStep() {
    if (iterators_.empty()) return;
    auto& [g, it] = iterators_[in_.ConsumeIntegralInRange<std::size_t>(0, iterators_.size() - 1)];
    switch (in_.ConsumeIntegralInRange<int>(0, 4)) {
      case 0:
        g->iterInc(it);
        break;
      case 1: {
        GenericValue const obj = g->iterObj(it);
        check(g->nonNull(it) || obj.isNull(), "an iterator on no element gives null");
        keep(obj, g->readOnly());
        break;
      }
      case 2:
        check(g->nonNull(it) || g->iterKey(it).isNull(), "an iterator on no element has no key");
        break;
      case 3:
        // The new pair is complete before the vector grows, so g and it, which refer into
        // iterators_, are not read after its elements move.
        if (iterators_.size() < 16) iterators_.push_back({g, g->iterClone(it)});
        break;
      default:
        // The destroyed iterator stays in iterators_, so a later step may advance, read, clone or
        // destroy it again.
        g->iterDel(it);
        check(!g->nonNull(it), "a destroyed iterator stands on nothing");
        break;
    }
  }

  void wrapperNew() {
    bool const ro = in_.ConsumeBool();
    static Qor::QorType* const kTypes[] = {Agent::_fwkType(), PolicyStateMachine::_fwkType(),
                                           FanTrayDir::_fwkType(), FanTray::_fwkType()};
    Qor::QorType* t = in_.PickValueInArray(kTypes);
    Ptr<GenericIf> g;
    try {
      // There are four routes to a wrapper: two calls that take an object, one that takes text and
      // one that takes a path. For the first two, a value that is not an object becomes a null
      // pointer. A Qor::Exception on any route ends the step.
      switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
          // v stays in scope until the wrapper is made, since it may be the only holder of an
          // object that newObject() has just created.
          GenericValue const v = value();
          g = t->genericIf_(v.kind() == GenericValue::Kind::object ? v.object() : nullptr, ro);
          break;
        }
        case 1: {
          GenericValue const v = value();
          g = t->genericIf(v.kind() == GenericValue::Kind::object ? v.object() : nullptr, ro);
          break;
        }
        case 2:
          g = t->genericIf(Qor::String8(text()), ro);
          break;
        default:
          // FuzzWorld registers the agent as the root "lumivar". The text follows without a
          // separator, so "Ethernet1" gives "/lumivarEthernet1"; a slash after the root has to
          // come from the text itself.
          g = Qor::genericIfOfText(Qor::String8("/lumivar" + text()), ro);
          break;
      }
    } catch (Qor::Exception const&) {
      return;
    }
    if (g) {
      check(!ro || g->readOnly(), "a wrapper asked for read-only is read-only");
      if (wrappers_.size() < 32) wrappers_.push_back(g);
    }
  }

  void rawPointer() {
    static Qor::QorType* const kTypes[] = {Agent::_fwkType(),       PolicyStateMachine::_fwkType(),
                                           FanTrayDir::_fwkType(),  FanTray::_fwkType(),
                                           Qor::entityType(),       Qor::ptrInterfaceType(),
                                           AgentBase::cAgentType(), Kelm::mounterType()};
    Ptr<GenericIf> g = wrapper();
    try {
      void* p = g->voidPtrIs(in_.PickValueInArray(kTypes));
      check(p == nullptr || g->objBase(), "a wrapper around null gives no raw pointer");
    } catch (Qor::GenericIfTypeException const&) {
    }
  }

  struct Position {
    Ptr<GenericIf> g;
    GenericIf::Iter it;
  };

  FuzzWorld& w_;
  FuzzedDataProvider& in_;
  std::vector<Ptr<GenericIf>> wrappers_;
  std::vector<GenericValue> objects_;
  std::vector<Position> iterators_;
  std::vector<Qor::AttributeId> reported_;
};

}  // namespace
}  // namespace Lumivar::Fuzz

// Runs once before the first input, and sets the palette so that the first input starts as later
// ones do after the reset at the end of LLVMFuzzerTestOneInput.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Lumivar::Fuzz::schemaLoaded();
  Lumivar::paletteDefaultsIs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  if (std::getenv("LUMIVAR_FUZZ_VERBOSE")) std::cerr << "input of " << size << " bytes\n";
  {
    // FuzzedDataProvider takes numbers from the end of the data, so the lowest bit of the last
    // byte decides whether the state machine starts initialised.
    Lumivar::Fuzz::FuzzWorld w(in.ConsumeBool());
    // The Program is a temporary: its wrappers, values and iterators are released at the end of
    // this statement, before w is destroyed.
    Lumivar::Fuzz::Program(w, in).run();
  }
  // Work queued while the world came down runs now and not during the next input, since both use
  // the same main activity.
  Qor::Activity::main().runUntilIdle();
  // Every input starts from the same palette: an initialisation fills it.
  Lumivar::paletteDefaultsIs();
  return 0;
}
