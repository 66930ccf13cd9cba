// Generic access at its edges, swept over each type's registered attributes rather than picked
// one by one: read-only wrappers refuse every modifying code on every identifier; wrappers
// around null refuse everything with their type's name; identifiers just outside a type's own
// range and the unassigned ones go to the base, which knows none of them; every method refuses
// a missing list, a list of the wrong kind, an argument of the wrong type and one too many;
// every value, reference and collection refuses values and keys of the wrong type. Every
// refusal leaves the wired chassis as it was.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "agent/AgentGenericIf.h"
#include "platform/kelm/MountStatus.h"
#include "schema/FanTrayGenericIf.h"
#include "schema/PolicyStateMachineGenericIf.h"
#include "tests/agent/Wired.h"
#include "tests/support/GenericState.h"

namespace Lumivar {
namespace {

using Qor::AttrKind;
using Qor::GenericIf;
using Qor::GenericValue;
using Qor::Name;
using Qor::Ptr;
using Test::Wired;

// Everything generic access can read of the wired objects (reads change nothing), and the
// "system" entries.
std::string state(Wired const& w) {
  std::ostringstream os;
  auto all = [&os](Ptr<GenericIf> const& g) { os << Test::readableState(*g); };
  all(w.agentIf(true));
  if (w.agent->policyStateMachine())
    all(PolicyStateMachine::_fwkType()->genericIf_(w.agent->policyStateMachine(), true));
  if (auto dir = w.agent->fanTrayDir()) {
    all(FanTrayDir::_fwkType()->genericIf_(dir, true));
    for (auto it = dir->fanTrayMap().begin(); it; ++it)
      all(FanTray::_fwkType()->genericIf_(dir->fanTray(it->fwkKey()), true));
  }
  for (auto const* led : {"Fan1", "Status1", "Ethernet1"})
    os << led << '=' << w.c.entryName(led) << ' ';
  return os.str();
}

// A chassis with something in every collection the sweeps touch.
struct Edges : Wired {
  Edges() {
    c.led("Fan1");
    c.led("Status1");
    c.led("Ethernet1");
    c.port("Ethernet1", true, Interface::linkUp);
    c.fan("Fan1/1", "Fan1", Environment::Cooling::hwStatusOk);
    c.fanTrayDir->fanTrayIs("Fan1");
  }
  // The four wrappers, each also read-only.
  std::vector<Ptr<GenericIf>> wrappers(bool readOnly) const {
    return {agentIf(readOnly), smIf(readOnly), dirIf(readOnly), trayIf("Fan1", readOnly)};
  }
};

// Runs f, which must throw E; returns its text ("" and a failure when it did not).
template <class E>
std::string refusal(std::function<void()> const& f) {
  try {
    f();
  } catch (E const& e) {
    return e.text().stringValue();
  } catch (Qor::Exception const& e) {
    ADD_FAILURE() << "another refusal: " << e.text();
    return "";
  }
  ADD_FAILURE() << "no refusal";
  return "";
}

TEST(GenericEdges, ReadOnlyWrappersRefuseEveryModifyingCodeOnEveryIdentifier) {
  Edges w;
  std::string const before = state(w);
  for (auto const& g : w.wrappers(true)) {
    std::vector<Qor::AttributeId> ids = {0, -1, -2, 9999};
    for (auto const& a : g->type()->attrs()) ids.push_back(a->id());
    for (Qor::AttributeId id : ids) {
      for (unsigned code : {128u, 129u, 130u, 200u, 255u}) {
        SCOPED_TRACE(g->type()->name().stringValue() + " " + std::to_string(id) + "/" +
                     std::to_string(code));
        EXPECT_EQ(refusal<Qor::GenericIfConstException>([&] {
                    g->attributeOp({id, code}, Name("Fan1"), GenericIf::list({Name("Fan1")}));
                  }),
                  "attempting to modify a const instance");
      }
    }
  }
  EXPECT_EQ(state(w), before);
}

TEST(GenericEdges, CodesAboveTheModifyingBandModifyNothing) {
  Edges w;
  std::string const before = state(w);
  // 256 + 128 is no set, whatever its low bits say; nor is the largest code.
  struct Case {
    Ptr<GenericIf> g;
    Qor::AttributeId id;
    char const* attr;
  };
  Case const cases[] = {
      {w.smIf(), 190, "initialised"},
      {w.agentIf(), 514, "ledConfig"},
      {w.dirIf(), 258, "fanTray"},
      {w.trayIf("Fan1"), 258, "fanStatus"},
  };
  for (auto const& k : cases) {
    for (unsigned code : {256u + 128u, 256u + 129u, ~0u}) {
      SCOPED_TRACE(std::string(k.attr) + "/" + std::to_string(code));
      EXPECT_EQ(refusal<Qor::GenericIfUnsupportedOperationException>([&] {
                  k.g->attributeOp({k.id, code}, {}, true);
                }),
                k.attr);
    }
  }
  EXPECT_EQ(state(w), before);
}

// A wrapper around no object of its type names its type in every refusal, except that a
// read-only one refuses a modifying code first, as a read-only wrapper refuses it before
// anything else.
TEST(GenericEdges, WrappersAroundNullRefuseEverythingWithTheirTypesName) {
  Edges w;
  Ptr<Qor::PtrInterface> const notOne = w.c.system;  // an object of none of the four types
  Qor::QorType* const types[] = {Agent::_fwkType(), PolicyStateMachine::_fwkType(),
                                 FanTrayDir::_fwkType(), FanTray::_fwkType()};
  for (Qor::QorType* t : types) {
    for (bool readOnly : {false, true}) {
      for (auto const& g : {t->genericIf_(nullptr, readOnly), t->genericIf_(notOne, readOnly)}) {
        ASSERT_TRUE(g);
        EXPECT_FALSE(g->objBase());
        for (auto const& a : t->attrs()) {
          if (a->id() == 0) continue;
          for (unsigned code : {0u, 1u, 3u, 128u, 129u}) {
            SCOPED_TRACE(t->name().stringValue() + " " + a->name().stringValue() + "/" +
                         std::to_string(code) + (readOnly ? " read-only" : ""));
            auto op = [&] { g->attributeOp({a->id(), code}, {}, GenericIf::list({})); };
            if (readOnly && code >= 128) {
              EXPECT_EQ(refusal<Qor::GenericIfConstException>(op),
                        "attempting to modify a const instance");
            } else {
              EXPECT_EQ(refusal<Qor::GenericIfTypeException>(op), t->name().stringValue());
            }
          }
        }
        EXPECT_FALSE(g->attributeIteratorConst(258));
        EXPECT_EQ(g->voidPtrIs(t), nullptr);
      }
    }
  }
}

TEST(GenericEdges, IdentifiersATypeDoesNotHaveGoToTheBaseWhichKnowsNone) {
  Edges w;
  std::string const before = state(w);
  struct Case {
    Ptr<GenericIf> g;
    std::vector<Qor::AttributeId> ids;
  };
  Case const cases[] = {
      {w.smIf(), {129, 142, 146, 150, 156, 158, 192, 0, -3, 258}},
      {w.dirIf(), {257, 259, 130, 514, 0, -3}},
      {w.trayIf("Fan1"), {257, 259, 130, 514, 0, -3}},
      {w.agentIf(), {259, 416, 418, 513, 528, 0, -3}},
  };
  for (auto const& k : cases) {
    for (Qor::AttributeId id : k.ids) {
      for (unsigned code : {0u, 1u, 128u}) {
        SCOPED_TRACE(k.g->type()->name().stringValue() + " " + std::to_string(id) + "/" +
                     std::to_string(code));
        EXPECT_EQ(refusal<Qor::GenericIfUnknownArgumentException>([&] {
                    k.g->attributeOp({id, code}, {}, GenericIf::list({}));
                  }),
                  std::to_string(id));
      }
    }
    EXPECT_FALSE(k.g->attributeIteratorConst(129));
    EXPECT_EQ(k.g->attributeId("noSuchAttribute"), 0);
    EXPECT_EQ(k.g->attributeId(""), 0);
  }
  EXPECT_EQ(state(w), before);
}

// A value each parameter type takes, for argument lists that are right but for one thing.
GenericValue validArgument(std::string const& typeName) {
  if (typeName == "U16") return std::uint64_t{0};
  if (typeName == "bool") return false;
  if (typeName == "Kelm::MountStatus") return Kelm::mountCancelled_;
  if (typeName == "Kelm::EntityManager") return {};
  return Name("NoSuchLed");
}

TEST(GenericEdges, EveryMethodRefusesAWrongArgumentList) {
  Edges w;
  std::string const before = state(w);
  for (auto const& g : w.wrappers(false)) {
    for (auto const& a : g->type()->attrs()) {
      if (a->kind() != AttrKind::method || a->id() == 0) continue;
      std::string const method = a->name().stringValue();
      SCOPED_TRACE(g->type()->name().stringValue() + " " + method);
      auto call = [&](GenericValue const& arguments) {
        g->attributeOp({a->id(), GenericIf::opRead}, arguments);
      };
      EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] { call({}); }), "List");
      EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] { call(Name("Fan1")); }),
                "Qor::GenericIf::List_");
      EXPECT_EQ(
          refusal<Qor::GenericIfTypeException>([&] { call(GenericValue::object(w.c.system)); }),
          "Qor::GenericIf::List_");
      auto const list = [](std::vector<GenericValue> const& values) {
        Ptr<GenericIf::List_> l = new GenericIf::List_;
        for (auto const& v : values) l->valueEnq(v);
        return GenericValue::object(l);
      };
      std::vector<GenericValue> right;
      for (auto const& p : a->arguments()) right.push_back(validArgument(p.typeName.stringValue()));
      if (!a->arguments().empty()) {
        // No parameter takes a light setting: the first one names itself.
        std::vector<GenericValue> wrong = right;
        wrong[0] = Led::LightSetting{};
        EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] { call(list(wrong)); }),
                  a->arguments()[0].name.stringValue());
        // One missing: the last parameter names itself.
        std::vector<GenericValue> shorter(right.begin(), right.end() - 1);
        EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] { call(list(shorter)); }),
                  a->arguments().back().name.stringValue());
      }
      std::vector<GenericValue> longer = right;
      longer.push_back(Name("extra"));
      EXPECT_EQ(refusal<Qor::GenericIfUnknownArgumentException>([&] { call(list(longer)); }),
                method);
      // A method is only called.
      for (unsigned code : {1u, 2u, 3u, 128u, 129u}) {
        EXPECT_EQ(refusal<Qor::GenericIfUnsupportedOperationException>([&] {
                    g->attributeOp({a->id(), code}, {}, list(right));
                  }),
                  method);
      }
    }
  }
  EXPECT_EQ(state(w), before);
}

TEST(GenericEdges, ValuesReferencesAndCollectionsRefuseWrongTypes) {
  Edges w;
  std::string const before = state(w);
  // Objects no attribute of the four types holds, and a kind no attribute takes as a key.
  GenericValue const stranger = GenericValue::object(Ptr<Qor::Dir>(new Qor::Dir("stranger")));
  GenericValue const setting = Led::LightSetting{};
  for (auto const& g : w.wrappers(false)) {
    for (auto const& a : g->type()->attrs()) {
      if (a->id() == 0 || a->kind() == AttrKind::method) continue;
      std::string const name = a->name().stringValue();
      SCOPED_TRACE(g->type()->name().stringValue() + " " + name);
      Qor::AttributeId const id = a->id();
      switch (a->kind()) {
        case AttrKind::value:
        case AttrKind::reference: {
          // Settable attributes name themselves in the type error; the others refuse setting
          // as unsupported, also naming themselves.
          for (GenericValue const& v :
               {stranger,
                a->valueType() == "Led::LightSetting" ? GenericValue(Name("x")) : setting}) {
            std::string text;
            try {
              g->attributeOp({id, GenericIf::opSet}, {}, v);
              ADD_FAILURE() << "set from a value of the wrong type";
            } catch (Qor::GenericIfTypeException const& e) {
              text = e.text().stringValue();
            } catch (Qor::GenericIfUnsupportedOperationException const& e) {
              text = e.text().stringValue();
            }
            // An instantiating reference creates from an argument list, which this is not.
            EXPECT_EQ(text, a->has(Qor::attrInstantiating) ? "Qor::GenericIf::List_" : name);
          }
          EXPECT_EQ(refusal<Qor::GenericIfBadIndexException>([&] {
                      g->attributeOp({id, GenericIf::opRead}, Name("key"));
                    }),
                    name);
          break;
        }
        case AttrKind::referenceCollection:
        case AttrKind::valueCollection: {
          std::string const key = a->keyName().empty() ? name : a->keyName().stringValue();
          for (unsigned code : {0u, 3u, 129u}) {
            EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] {
                        g->attributeOp({id, code}, setting);
                      }),
                      key);
          }
          if (a->kind() == AttrKind::referenceCollection) {
            bool const creates = a->has(Qor::attrInstantiating);
            EXPECT_EQ(refusal<Qor::GenericIfBadIndexException>([&] {
                        g->attributeOp({id, GenericIf::opSet}, Name("Fan1"),
                                       creates ? GenericIf::list({Name("Fan1")}) : stranger);
                      }),
                      name);
            if (!creates) {
              EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] {
                          g->attributeOp({id, GenericIf::opSet}, {}, stranger);
                        }),
                        name);
            }
          } else {
            EXPECT_EQ(refusal<Qor::GenericIfTypeException>([&] {
                        g->attributeOp({id, GenericIf::opSet}, Name("Fan1"), stranger);
                      }),
                      name);
          }
          for (unsigned code : {4u, 127u, 130u}) {
            EXPECT_EQ(refusal<Qor::GenericIfUnsupportedOperationException>([&] {
                        g->attributeOp({id, code});
                      }),
                      name);
          }
          break;
        }
        case AttrKind::method:
          break;
      }
    }
  }
  EXPECT_EQ(state(w), before);
}

}  // namespace
}  // namespace Lumivar
