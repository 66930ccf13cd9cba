/*
 * Runs the commands that inspect and change objects through generic access. introspect() picks a
 * handler by op; the handler resolves the first argument to an object, all but attrs resolve the
 * second to an attribute, and further arguments are parsed as values. Set and call ask for a
 * writable interface, the others for a read-only one. Errors in names, values and access become a
 * ScriptError that begins with the command's name. The handlers index the arguments directly, so a
 * command must arrive with all it requires.
 */
#include "tools/sim/GenericCommands.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/qor/GenericIf.h"
#include "platform/qor/ObjectText.h"
#include "tools/sim/SettingNames.h"

namespace Lumivar::Sim {
namespace {

using Qor::GenericValue;

[[noreturn]] void fail(Command const& cmd, std::string const& what) {
  throw ScriptError(cmd.name + ": " + what);
}

// A generic-access error in plain words, around the exception's own text.
std::string described(Qor::Exception const& e) {
  std::string text = e.text().stringValue();
  if (dynamic_cast<Qor::GenericIfBadIndexException const*>(&e)) return "bad index: " + text;
  if (auto const* u = dynamic_cast<Qor::GenericIfUnsupportedOperationException const*>(&e))
    return "unsupported operation " + std::to_string(u->code()) + ": " + text;
  if (dynamic_cast<Qor::GenericIfTypeException const*>(&e)) return "wrong type: " + text;
  if (dynamic_cast<Qor::GenericIfUnknownArgumentException const*>(&e))
    return "unknown argument: " + text;
  return text;  // the const error and the reader's range error say it all
}

// Runs `f`, turning the framework's exceptions into script errors of `cmd`.
template <class F>
auto guarded(Command const& cmd, F&& f) {
  // Returns whatever f returns, including nothing, as list() needs. fail() does not return, so no
  // value is due after the catch.
  try {
    return f();
  } catch (Qor::Exception const& e) {
    fail(cmd, described(e));
  }
}

Qor::Ptr<Qor::GenericIf> objectOf(Command const& cmd, bool readOnly) {
  Qor::String8 const text = cmd.args[0].text;
  Qor::ObjectReadResult const r = Qor::readObject(text);
  try {
    // Checked before the null test below, so a text that was read only in part is reported with
    // the reader's own problem and not as "names nothing".
    Qor::junkCheck(text, r.column);
  } catch (Qor::Exception const& e) {
    fail(cmd,
         e.text().stringValue() + (r.problem.empty() ? "" : " (" + r.problem.stringValue() + ")"));
  }
  if (!r.object) fail(cmd, cmd.args[0].text + " names nothing");
  // A reference that the reader marks read-only stays so for set and call too; the caller can
  // narrow the access but not widen it.
  Qor::Ptr<Qor::GenericIf> g = Qor::genericIfOf(r.object, readOnly || r.readOnly);
  if (!g) fail(cmd, cmd.args[0].text + " has no generic access");
  return g;
}

// desc may be null when the generic interface knows a name that the type's description does not
// list, so it must be tested before use. id is never 0 in a result of attributeOf.
struct Attribute {
  Qor::AttributeId id;
  Qor::QorAttr const* desc;
};

// The attribute `name` of the wrapped object's type, as its generic interface answers for it.
Attribute attributeOf(Command const& cmd, Qor::GenericIf const& g, std::string const& name) {
  Qor::QorAttr const* desc = nullptr;
  // Climbs from the object's own type to its bases and stops at the first match, so the nearest
  // declaration describes the attribute.
  for (Qor::QorType const* t = g.type(); t && !desc; t = t->base()) desc = t->attr(name);
  Qor::AttributeId const id = g.attributeId(name);
  // Neither a description nor an identifier means an unknown name. A description with identifier 0
  // is an attribute that exists but cannot be addressed, which gets its own message.
  if (!desc && id == 0) fail(cmd, g.type()->fullName().stringValue() + " has no attribute " + name);
  if (id == 0) fail(cmd, name + " is framework-internal (identifier 0)");
  return {id, desc};
}

bool isMethod(Attribute const& a) { return a.desc && a.desc->kind() == Qor::AttrKind::method; }

// Parses one token as a single value. The reader's problem is reported together with the token,
// and junkCheck is given the column where reading stopped, to catch text left over.
GenericValue valueOf(Command const& cmd, std::string const& token) {
  Qor::ValueReadResult const r = Qor::readValue(token);
  if (!r.problem.empty()) fail(cmd, token + ": " + r.problem.stringValue());
  guarded(cmd, [&] { Qor::junkCheck(token, r.column); });
  return r.value;
}

std::string shown(GenericValue const& v) {
  if (v.holds<Led::LightSetting>()) return settingText(v.as<Led::LightSetting>());
  return Qor::writeValue(v).stringValue();
}

// Takes the larger of the two widths, so text longer than the column is kept whole: "get" at width
// 5 gains two blanks, at width 2 none.
std::string padded(std::string s, std::size_t width) {
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

// What an attribute holds: its type, a collection's key, a method's parameters, and its
// properties.
std::string typeText(Qor::QorAttr const& a) {
  std::string s;
  if (a.kind() == Qor::AttrKind::method) {
    for (auto const& p : a.arguments())
      s += (s.empty() ? "" : ", ") + p.name.stringValue() + ": " + p.typeName.stringValue();
    s = "(" + s + ")";
  } else {
    s = a.valueType().stringValue();
    // With a key name the text reads "V by name: K", without one "V by K".
    if (a.isCollection())
      s += " by " + (a.keyName().empty() ? "" : a.keyName().stringValue() + ": ") +
           a.keyType().stringValue();
  }
  std::string props;
  // The first element spells out std::pair to give the list its type; the braces after it convert
  // to that type.
  for (auto [p, word] : {std::pair{Qor::attrInstantiating, "instantiating"},
                         {Qor::attrConstructorArg, "constructor argument"},
                         {Qor::attrWatched, "watched"},
                         {Qor::attrNotifying, "notifying"}})
    if (a.has(p)) props += (props.empty() ? "" : ", ") + std::string(word);
  return props.empty() ? s : s + " [" + props + "]";
}

void attrs(Command const& cmd, std::ostream& out) {
  auto const g = objectOf(cmd, true);
  auto const& list = g->type()->attrs();
  // The widths need a pass over the whole list before the first line is written. Identifiers are
  // set flush right, so with a width of 2 the identifier 7 gets one blank in front.
  std::size_t idWidth = 1, nameWidth = 0, kindWidth = 0, categoryWidth = 0;
  for (auto const& a : list) {
    idWidth = std::max(idWidth, std::to_string(a->id()).size());
    nameWidth = std::max(nameWidth, a->name().size());
    kindWidth = std::max(kindWidth, std::string(Qor::kindName(a->kind())).size());
    categoryWidth = std::max(categoryWidth, std::string(Qor::categoryName(a->category())).size());
  }
  for (auto const& a : list) {
    std::string const id = std::to_string(a->id());
    out << std::string(idWidth - id.size(), ' ') << id << "  "
        << padded(a->name().stringValue(), nameWidth) << "  "
        << padded(Qor::kindName(a->kind()), kindWidth) << "  "
        << padded(Qor::categoryName(a->category()), categoryWidth) << "  " << typeText(*a) << '\n';
  }
}

void get(Command const& cmd, std::ostream& out) {
  auto const g = objectOf(cmd, true);
  Attribute const a = attributeOf(cmd, *g, cmd.args[1].text);
  if (isMethod(a)) fail(cmd, cmd.args[1].text + " is a method: use call");
  // Without a third argument the key is an empty value, which stands for a read without a key.
  GenericValue const key = cmd.arg(2) ? valueOf(cmd, cmd.args[2].text) : GenericValue();
  out << shown(guarded(cmd, [&] {
    return g->attributeOp({a.id, Qor::GenericIf::opRead}, key);
  })) << '\n';
}

void set(Command const& cmd) {
  auto const g = objectOf(cmd, false);
  Attribute const a = attributeOf(cmd, *g, cmd.args[1].text);
  if (isMethod(a)) fail(cmd, cmd.args[1].text + " is a method: use call");
  // Four arguments are object, attribute, key and value; three leave out the key. The value is the
  // last one either way. Both tokens are parsed before attributeOp runs, so a malformed one
  // changes nothing.
  bool const keyed = cmd.args.size() == 4;
  GenericValue const key = keyed ? valueOf(cmd, cmd.args[2].text) : GenericValue();
  GenericValue const value = valueOf(cmd, cmd.args.back().text);
  guarded(cmd, [&] { return g->attributeOp({a.id, Qor::GenericIf::opSet}, key, value); });
}

void call(Command const& cmd, std::ostream& out) {
  auto const g = objectOf(cmd, false);
  Attribute const a = attributeOf(cmd, *g, cmd.args[1].text);
  // Without a description nothing shows whether the attribute is a method, so the call goes ahead
  // and attributeOp decides.
  if (a.desc && !isMethod(a)) fail(cmd, cmd.args[1].text + " is not a method");
  Qor::Ptr<Qor::GenericIf::List_> arguments = new Qor::GenericIf::List_;
  for (std::size_t i = 2; i < cmd.args.size(); ++i)
    arguments->valueEnq(valueOf(cmd, cmd.args[i].text));
  // A call is a read whose key is the list of arguments, in the order written. A method without
  // parameters still gets a list, an empty one.
  GenericValue const result = guarded(cmd, [&] {
    return g->attributeOp({a.id, Qor::GenericIf::opRead}, GenericValue::object(arguments));
  });
  // A null result prints nothing, not even an empty line.
  if (!result.isNull()) out << shown(result) << '\n';
}

void list(Command const& cmd, std::ostream& out) {
  auto const g = objectOf(cmd, true);
  Attribute const a = attributeOf(cmd, *g, cmd.args[1].text);
  if (a.desc && !a.desc->isCollection()) fail(cmd, cmd.args[1].text + " is not a collection");
  std::vector<std::pair<std::string, std::string>> rows;
  // Rows are gathered in full before any is written: the key column needs the longest key, and an
  // iteration that raises midway leaves no partial output.
  guarded(cmd, [&] {
    auto it = g->attributeIteratorConst(a.id);
    if (!it) fail(cmd, cmd.args[1].text + " has no iterator");
    for (; g->nonNull(it); g->iterInc(it))
      rows.emplace_back(shown(g->iterKey(it)), shown(g->iterObj(it)));
  });
  std::size_t width = 0;
  for (auto const& row : rows) width = std::max(width, row.first.size());
  for (auto const& [key, value] : rows) out << padded(key, width) << "  " << value << '\n';
}

}  // namespace

// Keep this in step with introspect() below: an op named only here would end there in "not an
// introspection command".
bool isIntrospection(Op op) {
  switch (op) {
    case Op::Attrs:
    case Op::Get:
    case Op::SetAttr:
    case Op::Call:
    case Op::List:
      return true;
    default:
      return false;
  }
}

void introspect(Command const& cmd, std::ostream& out) {
  switch (cmd.op) {
    case Op::Attrs:
      return attrs(cmd, out);
    case Op::Get:
      return get(cmd, out);
    case Op::SetAttr:
      return set(cmd);
    case Op::Call:
      return call(cmd, out);
    case Op::List:
      return list(cmd, out);
    default:
      fail(cmd, "not an introspection command");
  }
}

}  // namespace Lumivar::Sim
