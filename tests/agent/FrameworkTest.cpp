// The framework's side: generic values and their conversions, the introspection reactor, attribute
// registration, type objects on first use and the entity's generic interface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/model/Model.h"
#include "platform/qor/GenericAccess.h"
#include "platform/qor/Registration.h"
#include "tests/agent/Wired.h"

namespace Lumivar {
namespace {

using Qor::GenericValue;
using Qor::Ptr;
using Test::expectError;
using K = GenericValue::Kind;

// Exercises the generic layer below the generated wrappers. Values are built and converted,
// argument lists are unpacked into a callable, attribute rows are registered on local type
// objects, and wrappers are requested through Qor::genericIfOf. Most tests are tables of cases run
// under SCOPED_TRACE, so a failure names its row. The introspection tests touch process-wide
// state: the reactor's active handler is swapped and has to be put back, and registered type
// objects have to outlive their test. The slot scratchType and the counter registrations likewise
// carry state from one typeOnFirstUse call to the next.
TEST(GenericValues, KindsOfWhatTheyAreMadeFrom) {
  Ptr<Led::Set> set = new Led::Set("s");
  struct Case {
    char const* name;
    GenericValue v;
    K kind;
    bool readOnly;
    char const* pluggedKind = nullptr;  // the model's name for a plugged value's kind
  };
  Case const cases[] = {
      {"nothing", {}, K::null, false},
      {"a null pointer", GenericValue::object(Ptr<Led::Set>()), K::null, false},
      {"bool", true, K::boolean, false},
      {"int8", std::int8_t{-3}, K::signedInt, false},
      {"uint16", std::uint16_t{3}, K::unsignedInt, false},
      {"a signed enumeration", Hardware::Phy::diagsModePrbs, K::signedInt, false},
      {"an unsigned enumeration", Hardware::Card::cardStateOk, K::unsignedInt, false},
      {"text", "text", K::string, false},
      {"a name", Qor::Name("n"), K::name, false},
      {"an interface", Vemo::IntfId("Ethernet1"), K::plugged, false, "interface identifier"},
      {"a light setting", Led::LightSetting{}, K::plugged, false, "light setting"},
      {"a writable object", GenericValue::object(set), K::object, false},
      {"an object asked read-only", GenericValue::object(set, true), K::object, true},
      {"a pointer to const", GenericValue::object(Ptr<Led::Set const>(set)), K::object, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.v.kind(), c.kind);
    EXPECT_EQ(c.v.readOnly(), c.readOnly);
    // Rows that leave pluggedKind null make no claim about pluggedKindName().
    if (c.pluggedKind) {
      EXPECT_STREQ(c.v.pluggedKindName(), c.pluggedKind);
    }
  }
}

// The string "what" stands for the name of the argument being converted; a refusal has to carry it
// in its text. The integer rows sit on the edges: 65535 is the largest 16-bit value and passes,
// while 65536 has to be refused instead of wrapping to 0.
TEST(GenericValues, ConversionsAcceptWhatFitsAndNameWhatDoesNot) {
  Ptr<Led::Set> set = new Led::Set("s");
  GenericValue const writable = GenericValue::object(set);
  GenericValue const readOnly = GenericValue::object(set, true);
  struct Case {
    char const* name;
    // A std::function, because some rows capture set, writable and readOnly by reference; those
    // locals are declared before the table and so outlive it.
    std::function<bool()> convert;  // throws the type error "what" when refused
    bool accepted;
  };
  Case const cases[] = {
      {"u16 from its largest",
       [] { return GenericValue(65535).to<std::uint16_t>("what") == 65535; }, true},
      {"u16 from one more", [] { return GenericValue(65536).to<std::uint16_t>("what") > 0; },
       false},
      {"u16 from a negative", [] { return GenericValue(-1).to<std::uint16_t>("what") > 0; }, false},
      {"int32 from an unsigned that fits",
       [] { return GenericValue(std::uint64_t{7}).to<std::int32_t>("what") == 7; }, true},
      {"int64 from the largest unsigned",
       [] { return GenericValue(~std::uint64_t{0}).to<std::int64_t>("what") != 0; }, false},
      {"an enumeration from an integer",
       [] { return GenericValue(2).to<Kelm::MountStatus>("what") == Kelm::mountInProgress_; },
       true},
      {"an integer from bool", [] { return GenericValue(true).to<int>("what") == 1; }, false},
      {"bool from an integer", [] { return GenericValue(1).to<bool>("what"); }, false},
      {"a name from text", [] { return GenericValue("x").to<Qor::Name>("what") == "x"; }, true},
      {"text from a name",
       [] { return GenericValue(Qor::Name("x")).to<Qor::String8>("what") == "x"; }, true},
      {"a name from null", [] { return GenericValue().to<Qor::Name>("what").empty(); }, false},
      {"an interface from text",
       [] {
         return GenericValue("Ethernet1").to<Vemo::IntfId>("what") == Vemo::IntfId("Ethernet1");
       },
       true},
      {"an interface from a number",
       [] { return GenericValue(1).to<Vemo::IntfId>("what").empty(); }, false},
      {"a light setting from text",
       [] { return GenericValue("x").to<Led::LightSetting>("what").maxBrightness > 0; }, false},
      {"a pointer from null", [] { return !GenericValue().to<Ptr<Led::Set>>("what"); }, true},
      {"a pointer from its object", [&] { return writable.to<Ptr<Led::Set>>("what") == set; },
       true},
      {"a pointer to a base", [&] { return writable.to<Ptr<Qor::Entity>>("what") == set; }, true},
      {"a pointer of another type", [&] { return !writable.to<Ptr<Led::Config>>("what"); }, false},
      {"a pointer to const from a read-only one",
       [&] { return readOnly.to<Ptr<Led::Set const>>("what") == set; }, true},
      {"a writable pointer from a read-only one",
       [&] { return readOnly.to<Ptr<Led::Set>>("what") == set; }, false},
      {"a pointer from a name", [] { return !GenericValue("s").to<Ptr<Led::Set>>("what"); }, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.accepted) {
      // The lambda makes its own comparison, so an accepted conversion that yields the wrong value
      // also fails here.
      EXPECT_TRUE(c.convert());
    } else {
      // The returned bool is dropped: a refused row can pass only by throwing, whatever its
      // comparison would have said.
      expectError<Qor::GenericIfTypeException>([&] { c.convert(); }, "what");
    }
  }
}

// Text is printed in quotes and a name without them, which keeps the two apart in messages. An
// object prints its registered type name, with "const" added when the reference is read-only;
// Led::Set has no registered type here and prints as unregistered.
TEST(GenericValues, ReadableForms) {
  ::Lumivar::Test::schemaLoaded();
  Ptr<FanTray> tray = new FanTray("t");
  struct Case {
    GenericValue v;
    char const* text;
  };
  Case const cases[] = {
      {{}, "null"},
      {false, "false"},
      {-4, "-4"},
      {std::uint16_t{4}, "4"},
      {"text", "\"text\""},
      {Qor::Name("n"), "n"},
      {Vemo::IntfId("Ethernet1"), "Ethernet1"},
      {GenericValue::object(tray), "<object Lumivar::FanTray>"},
      {GenericValue::object(Ptr<FanTray const>(tray)), "<object Lumivar::FanTray const>"},
      {GenericValue::object(Ptr<Led::Set>(new Led::Set("s"))), "<object unregistered>"},
  };
  for (auto const& c : cases) {
    std::ostringstream os;
    os << c.v;
    EXPECT_EQ(os.str(), c.text);
  }
}

// The texts show what a refusal is named after: the parameter when one argument is missing or
// wrong, the method when there are too many, and the list type when the slot holds no list at all.
TEST(GenericArguments, ListsAreConvertedInOrderAndCompletely) {
  Qor::ParamRow const params[] = {{"first", "Qor::Name"}, {"second", "U16"}};
  auto call = [&](GenericValue const& slot) {
    std::string seen;
    // Only the callback fills seen, so its content proves that the arguments arrived converted and
    // in order: the name "a" and the number 3 give "a3".
    Qor::generic::invoke<Qor::Name, std::uint16_t>(
        slot, params, "method", false,
        [&](Qor::Name const& n, std::uint16_t u) { seen = n.stringValue() + std::to_string(u); });
    return seen;
  };
  EXPECT_EQ(call(Qor::GenericIf::list({Qor::Name("a"), 3})), "a3");
  // The second 3 would convert to 16 bits; the first is no name, so the error names the first
  // parameter.
  expectError<Qor::GenericIfTypeException>([&] { call(Qor::GenericIf::list({3, 3})); }, "first");
  // A missing argument counts as a type error of its parameter, not as an unknown argument.
  expectError<Qor::GenericIfTypeException>([&] { call(Qor::GenericIf::list({Qor::Name("a")})); },
                                           "second");
  expectError<Qor::GenericIfUnknownArgumentException>(
      [&] {
        call(Qor::GenericIf::list({Qor::Name("a"), 3, 3}));
      },
      "method");
  // An empty slot and a slot with the wrong kind of value are told apart by their texts: "List"
  // for null, the full type name for the number 7.
  expectError<Qor::GenericIfTypeException>([&] { call({}); }, "List");
  expectError<Qor::GenericIfTypeException>([&] { call(GenericValue(7)); }, "Qor::GenericIf::List_");
}

// Writes the callbacks into one list, so their relative order can be compared in a single
// expectation. The owning type of an attribute is not logged: "attr one" reads the same for the
// base and for the derived type.
struct Recorder : Qor::IntrospectionHandler {
  std::vector<std::string> log;
  void onNamespace(Qor::String8 const& n) override { log.push_back("ns " + n.stringValue()); }
  void onType(Qor::QorType* t, Qor::QorType*) override {
    log.push_back("type " + t->name().stringValue());
  }
  void onAttr(Qor::QorType*, Qor::QorAttr const* a) override {
    log.push_back("attr " + a->name().stringValue());
  }
  void onScopeEnd() override { log.push_back("end"); }
};

TEST(Introspection, TheReactorForwardsToItsActiveHandlerOnly) {
  Qor::IntrospectionReactor& r = Qor::introspectionReactor();
  Qor::IntrospectionHandler* const before = r.activeHandler();
  // Checked before anything is changed, because a failed ASSERT returns from the test and would
  // otherwise leave the reactor without its usual handler.
  ASSERT_TRUE(before);
  Recorder rec;
  Qor::QorType scratch("Scratch", nullptr);
  r.activeHandlerIs(&rec);
  r.namespaceIs("N");
  r.typeIs(&scratch, nullptr);
  r.scopeEnd();
  // With no active handler the next notification is dropped; "unheard" is missing from the
  // expected log.
  r.activeHandlerIs(nullptr);
  r.namespaceIs("unheard");
  // The reactor is shared by the process and rec is a local, so leaving rec active would leave a
  // dangling pointer behind.
  r.activeHandlerIs(before);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"ns N", "type Scratch", "end"}));
}

TEST(Introspection, RegisteringAttributes) {
  Recorder rec;
  Qor::IntrospectionReactor& r = Qor::introspectionReactor();
  Qor::IntrospectionHandler* const before = r.activeHandler();
  r.activeHandlerIs(&rec);
  Qor::QorType base("Base", nullptr);
  Qor::QorType derived("Derived", &base);
  static constexpr Qor::ParamRow kArg[] = {{"led", "Qor::Name"}};
  static constexpr Qor::AttrRow one{
      "one", Qor::AttrKind::value, "bool", "", "", {}, 1, Qor::IntrospectionCategory::data, 0};
  static constexpr Qor::AttrRow two{
      "two", Qor::AttrKind::referenceCollection,         "Led::Set", "name", "Qor::Name", {},
      2,     Qor::IntrospectionCategory::dataCollection, 0};
  static constexpr Qor::AttrRow call{
      "call", Qor::AttrKind::method, "void", "", "", kArg, 3, Qor::IntrospectionCategory::method,
      0};
  Qor::attrRegister(&base, one);
  // The false keeps this registration from being reported to the handler; "two" reaches the log
  // only when the derived type inherits it.
  Qor::attrRegister(&base, two, false);
  Qor::attrsInherit(&derived);
  Qor::attrRegister(&derived, call);
  Qor::attrRegister(&derived, one);  // redeclared: moves behind
  r.activeHandlerIs(before);

  // Five entries: "one" on the base, then "one" and "two" as the derived type inherits them, then
  // "call", then "one" declared again.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"attr one", "attr one", "attr two", "attr call",
                                               "attr one"}));
  std::vector<std::string> names;
  for (auto const& a : derived.attrs()) names.push_back(a->name().stringValue());
  // Inheriting gave one, two; "call" was appended, and the second "one" replaced the first at the
  // end of the list.
  EXPECT_EQ(names, (std::vector<std::string>{"two", "call", "one"}));
  EXPECT_NE(derived.attr("two"), base.attr("two"));  // a copy
  EXPECT_EQ(derived.attr("two")->keyName(), "name");
  EXPECT_EQ(derived.attr(3)->arguments(), (std::vector<Qor::Param>{{"led", "Qor::Name"}}));
  EXPECT_EQ(derived.attr(3)->category(), Qor::IntrospectionCategory::method);
  // No attribute is registered under identifier 0, so the lookup gives null.
  EXPECT_FALSE(derived.attr(0));
  derived.attrDel("call");
  EXPECT_FALSE(derived.attr("call"));

  // The cache is indexed in the order of these rows: slot 0 belongs to "one". The type does have
  // an attribute "two", but the cache answers just for the rows it was filled with.
  Qor::AttrRow const* const rows[] = {&one, &call};
  Qor::AttrCache<2> cache;
  cache.fill(&derived, rows);
  EXPECT_EQ(cache[0], derived.attr("one"));
  EXPECT_FALSE(cache.of(call));  // deleted before the lookup
  EXPECT_FALSE(cache.of(two));   // not a row of this cache
}

// The slot that typeOnFirstUse fills. It starts null and stays filled afterwards, which is what
// makes a later call skip the registration.
Qor::QorType* scratchType = nullptr;
int registrations = 0;
// Re-enters typeOnFirstUse on the same slot while the outer call is still running its
// registration. The inner call has an empty registration and makes "Made", so the outer call finds
// the slot filled and must not run its own maker, which would give "Other".
void registrationThatAsks() {
  ++registrations;
  Qor::typeOnFirstUse(
      scratchType, [] {}, [] { return new Qor::QorType("Made", Qor::entityType()); });
}

TEST(Introspection, TypeObjectsOnFirstUse) {
  Qor::QorType* const t = Qor::typeOnFirstUse(scratchType, registrationThatAsks,
                                              [] { return new Qor::QorType("Other", nullptr); });
  // The registration asked for the type, so the one it made is the one returned.
  EXPECT_EQ(t->name(), "Made");
  EXPECT_TRUE(t->isNondestructing());
  auto const& derived = Qor::entityType()->derivedTypes();
  // Despite the nested calls, the type is listed once under its base.
  EXPECT_EQ(std::count(derived.begin(), derived.end(), t), 1);
  EXPECT_EQ(Qor::typeOnFirstUse(scratchType, registrationThatAsks,
                                [] { return new Qor::QorType("Other", nullptr); }),
            t);
  // The second use returned the stored type without running the registration again, so the count
  // stays at 1.
  EXPECT_EQ(registrations, 1);
}

TEST(Introspection, TheTypeTreeNamesOneObjectPerName) {
  // Static, because the type tree keeps the pointers it is given and would otherwise point at dead
  // locals after the test.
  static Qor::QorType tree1("Tree", nullptr), tree2("Tree", nullptr);
  Qor::typeIs("Test::Tree", &tree1);
  // Registering the same object again under its name is accepted; a different object under that
  // name throws.
  Qor::typeIs("Test::Tree", &tree1);
  EXPECT_EQ(Qor::type("Test::Tree"), &tree1);
  // The object was built as "Tree"; registration gives it the qualified name.
  EXPECT_EQ(tree1.fullName(), "Test::Tree");
  expectError<Qor::RangeException>([] { Qor::typeIs("Test::Tree", &tree2); },
                                   "type Test::Tree is already registered");
  EXPECT_FALSE(Qor::type("Test::Nothing"));
}

TEST(Introspection, EntitiesOfUnregisteredTypesStillHaveTheEntitysAttributes) {
  Ptr<Led::Config> config = new Led::Config("config");
  Ptr<Led::Set> set = new Led::Set("system");
  set->parentIs(config.ptr());
  auto g = Qor::genericIfOf(set, false);
  ASSERT_TRUE(g);
  // Led::Set has no type object of its own here, so the wrapper falls back to the entity's type
  // and its attributes.
  EXPECT_EQ(g->type(), Qor::entityType());
  EXPECT_EQ(g->attributeOp({Qor::kEntityNameAttrId}), GenericValue(Qor::Name("system")));
  EXPECT_EQ(g->attributeOp({Qor::kEntityParentAttrId}),
            GenericValue::object(Ptr<Qor::Entity>(config)));
  EXPECT_EQ(g->attributeOp({Qor::kIsNondestructingAttrId}), GenericValue(false));
  EXPECT_EQ(g->attributeId("parent"), Qor::kEntityParentAttrId);
  EXPECT_EQ(g->voidPtrIs(Qor::entityType()), static_cast<Qor::Entity*>(set.ptr()));
  // The name is a single value, so passing a key with it is a bad index.
  expectError<Qor::GenericIfBadIndexException>(
      [&] { g->attributeOp({Qor::kEntityNameAttrId}, Qor::Name("k")); }, "name");
  // A List_ is a counted object but no entity. Its wrapper therefore knows none of the entity's
  // identifiers, and the refusal gives the identifier as decimal text, here "1".
  auto counted = Qor::genericIfOf(Ptr<Qor::PtrInterface>(new Qor::GenericIf::List_), false);
  EXPECT_EQ(counted->type(), Qor::ptrInterfaceType());
  expectError<Qor::GenericIfUnknownArgumentException>(
      [&] { counted->attributeOp({Qor::kEntityNameAttrId}); }, "1");
  expectError<Qor::GenericIfTypeException>([&] { counted->voidPtrIs(Qor::entityType()); },
                                           "PtrInterface");
  // A number refers to no object, so there is nothing to wrap and the result is null.
  EXPECT_FALSE(Qor::genericIfOf(GenericValue(3)));
}

}  // namespace
}  // namespace Lumivar
