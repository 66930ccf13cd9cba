/*
 * Turns object references and attribute values into text and back. Reading starts at a registered
 * root and walks one attribute at a time through generic interfaces, moving its result column
 * forward only after a step resolves. Writing goes the other way: it climbs entity parents to a
 * root, and only when that fails searches outward from the roots. Both directions share the root
 * table, so an object can be named only while a root that leads to it is registered. The value
 * functions add quoted strings, numbers and names, and hand references to the object functions.
 */
#include "platform/qor/ObjectText.h"

#include <charconv>
#include <deque>
#include <map>
#include <set>
#include <sstream>

#include "platform/qor/Exception.h"

#include "platform/qor/GenericIf.h"

namespace Qor {
namespace {

std::map<std::string, Ptr<PtrInterface>>& roots() {
  static auto* r = new std::map<std::string, Ptr<PtrInterface>>;  // process lifetime
  return *r;
}

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Reads a name at `pos`; empty when there is none.
std::string readName(std::string const& s, std::size_t& pos) {
  std::size_t const start = pos;
  while (pos < s.size() && isNameChar(s[pos])) ++pos;
  return s.substr(start, pos - start);
}

// Reads "[key]" at `pos`; false (pos unchanged) when it is malformed.
bool readKey(std::string const& s, std::size_t& pos, std::string& key) {
  // Works on a copy of the position, so a failed parse leaves the caller's untouched, though `key`
  // may already hold part of the text.
  std::size_t p = pos + 1;  // after '['
  key.clear();
  if (p < s.size() && s[p] == '"') {
    for (++p; p < s.size() && s[p] != '"'; ++p) {
      if (s[p] == '\\') {
        if (++p >= s.size()) return false;
      }
      key += s[p];
    }
    if (p >= s.size()) return false;
    ++p;  // closing quote
  } else {
    while (p < s.size() && s[p] != ']' && s[p] != '"') key += s[p++];
  }
  // An unquoted key also ends at a quote, so [a"b] fails here, as does any text between a closing
  // quote and the bracket.
  if (p >= s.size() || s[p] != ']') return false;
  pos = p + 1;
  return true;
}

// The path of `obj` from a root, or "".
String8 pathOf(PtrInterface const* obj, int depth);

// Breadth first, so a shortest path wins. Roots are level 0 and nodes at level 3 are not expanded,
// so the longest path found has three steps, as in /root/a/b/c. Marking objects as they are queued
// keeps reference cycles from looping.
String8 searchFromRoots(PtrInterface const* obj) {
  struct Node {
    Ptr<PtrInterface> obj;
    std::string path;
    int level;
  };
  constexpr int kLevels = 3;
  std::deque<Node> queue;
  std::set<PtrInterface const*> seen;
  for (auto const& [name, root] : roots()) {
    queue.push_back({root, "/" + name, 0});
    seen.insert(root.ptr());
  }
  while (!queue.empty()) {
    Node n = std::move(queue.front());
    queue.pop_front();
    if (n.level >= kLevels) continue;
    Ptr<GenericIf> g = genericIfOf(n.obj, true);
    if (!g) continue;
    std::vector<Ptr<QorAttr>> const attrs = g->type()->attrs();
    for (auto const& a : attrs) {
      // readObject takes id 0 to mean no such attribute, so a path through one could not be read
      // back.
      if (a->kind() != AttrKind::reference || a->id() == 0) continue;
      GenericValue v;
      try {
        v = g->attributeOp({a->id(), GenericIf::opRead});
      } catch (GenericIfException const&) {
        // A refused read rules out this attribute only; the search goes on with the next.
        continue;
      }
      if (v.kind() != GenericValue::Kind::object) continue;
      std::string path = n.path + "/" + a->name().stringValue();
      if (v.object().ptr() == obj) return path;
      if (seen.insert(v.object().ptr()).second)
        queue.push_back({v.object(), std::move(path), n.level + 1});
    }
  }
  return "";
}

String8 pathOf(PtrInterface const* obj, int depth) {
  // An object registered under two names is written with the one that sorts first.
  for (auto const& [name, root] : roots())
    if (root.ptr() == obj) return "/" + name;
  if (depth > 32) return "";  // a parent cycle
  auto const* e = dynamic_cast<Entity const*>(obj);
  if (e && e->parent()) {
    Entity const* parent = e->parent();
    QorType const* t = parent->fwkType();
    QorAttr const* a = t ? t->attr(e->parentAttrId()) : nullptr;
    String8 const up = a ? pathOf(parent, depth + 1) : String8();
    if (!up.empty()) {
      std::string path = up.stringValue() + "/" + a->name().stringValue();
      if (a->isCollection()) path += "[" + keyText(e->name()).stringValue() + "]";
      return path;
    }
  }
  // A failing ancestor returns empty, and only the outermost call then searches, for the original
  // object. The search therefore runs at most once per write, however long the parent chain.
  return depth == 0 ? searchFromRoots(obj) : String8();
}

}  // namespace

void objectRootIs(Name const& name, Ptr<PtrInterface> const& obj) {
  // Rebinding an existing name drops the reference to its former object.
  roots()[name.stringValue()] = obj;
}

void objectRootDel(Name const& name) { roots().erase(name.stringValue()); }

Ptr<PtrInterface> objectRoot(Name const& name) {
  auto it = roots().find(name.stringValue());
  return it == roots().end() ? nullptr : it->second;
}

std::vector<Name> objectRootNames() {
  std::vector<Name> names;
  for (auto const& [name, root] : roots()) names.emplace_back(name);
  return names;
}

ObjectReadResult readObject(String8 const& text, std::size_t column) {
  std::string const& s = text.stringValue();
  ObjectReadResult r;
  std::size_t pos = column;
  r.column = pos;
  // A column past the end reads nothing.
  if (pos < s.size() && s.compare(pos, 4, "null") == 0 &&
      (pos + 4 >= s.size() || !isNameChar(s[pos + 4]))) {
    // The word must end here: "nullable" fails the test above and is left unread at the starting
    // column.
    r.column = pos + 4;
    return r;
  }
  if (pos >= s.size() || s[pos] != '/') return r;

  std::size_t const rootStart = pos++;
  std::string const rootName = readName(s, pos);
  Ptr<PtrInterface> root = rootName.empty() ? nullptr : objectRoot(rootName);
  if (!root) {
    r.problem = rootName.empty() ? "no root name" : "unknown root " + rootName;
    r.column = rootStart;
    return r;
  }
  GenericValue cur = GenericValue::object(root);
  bool readOnly = false;
  r.column = pos;
  while (pos < s.size() && s[pos] == '/') {
    std::size_t const stepStart = pos;
    std::size_t p = pos + 1;
    std::string const name = readName(s, p);
    // r.column still marks the end of the last resolved step: "/lumivar/" stops at column 8,
    // before the trailing slash, which junkCheck then rejects.
    if (name.empty()) break;
    std::string key;
    bool const keyed = p < s.size() && s[p] == '[';
    if (keyed && !readKey(s, p, key)) break;

    auto stop = [&](std::string const& problem) {
      r.object = nullptr;
      r.readOnly = false;
      r.column = stepStart;
      r.problem = problem;
      return r;
    };
    // The root was checked above, so null here means that the previous step found nothing.
    if (cur.isNull()) return stop("nothing to read " + name + " from");
    Ptr<GenericIf> g = genericIfOf(cur);
    if (!g) return stop("no generic access to read " + name + " from");
    AttributeId const id = g->attributeId(name);
    if (id == 0) return stop("no attribute " + name + " in " + g->type()->name().stringValue());
    GenericValue v;
    try {
      // Empty brackets pass an empty string as the key, while a step without brackets passes a
      // null value, so the two stay distinct.
      v = g->attributeOp({id, GenericIf::opRead},
                         keyed ? GenericValue(String8(key)) : GenericValue());
    } catch (GenericIfException const& e) {
      return stop(name + ": " + e.text().stringValue());
    }
    if (!v.isNull() && v.kind() != GenericValue::Kind::object) {
      return stop(name + " is not a reference");
    }
    // Sticky: once one step is read-only, a later writable step does not lift it.
    readOnly = readOnly || v.readOnly();
    cur = v;
    pos = p;
    r.column = pos;
  }
  if (!cur.isNull()) r.object = cur.object();
  r.readOnly = !cur.isNull() && readOnly;
  return r;
}

String8 writeObject(PtrInterface const* obj) {
  if (!obj) return "null";
  return pathOf(obj, 0);
}

String8 keyText(String8 const& key) {
  std::string const& k = key.stringValue();
  // A slash or space needs no quotes, so Ethernet3/1 stays as it is, while a]b becomes "a]b" in
  // quotes.
  if (k.find_first_of("]\"\\") == std::string::npos) return key;
  std::string q = "\"";
  for (char c : k) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

void junkCheck(String8 const& text, std::size_t column) {
  if (column < text.size()) {
    throwRangeException(format("junk at column %lld deserializing %s",
                               static_cast<long long>(column), text.c_str()));
  }
}

Ptr<GenericIf> genericIfOfText(String8 const& text, bool readOnly) {
  ObjectReadResult const r = readObject(text, 0);
  junkCheck(text, r.column);
  // Either side can restrict access; passing false does not make a read-only path writable.
  return genericIfOf(r.object, readOnly || r.readOnly);
}

ValueReadResult readValue(String8 const& text, std::size_t column) {
  std::string const& s = text.stringValue();
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t pos = column;
  while (pos < s.size() && isSpace(s[pos])) ++pos;
  ValueReadResult r;
  r.column = pos;
  if (pos >= s.size()) return r;
  if (s[pos] == '/') {
    ObjectReadResult const o = readObject(text, pos);
    r.value = GenericValue::object(o.object, o.readOnly);
    r.column = o.column;
    r.problem = o.problem;
    return r;
  }
  if (s[pos] == '"') {
    std::string str;
    std::size_t p = pos + 1;
    for (; p < s.size() && s[p] != '"'; ++p) {
      // A backslash as the very last character has nothing to escape; it is kept, and the missing
      // quote is reported below with the column at the opening quote.
      if (s[p] == '\\' && p + 1 < s.size()) ++p;
      str += s[p];
    }
    if (p >= s.size()) {
      r.problem = "no closing quote";
      return r;
    }
    r.value = String8(str);
    r.column = p + 1;
    return r;
  }
  std::size_t end = pos;
  while (end < s.size() && !isSpace(s[end])) ++end;
  std::string const token = s.substr(pos, end - pos);
  r.column = end;
  if (token == "null") return r;
  if (token == "true" || token == "false") {
    r.value = token == "true";
    return r;
  }
  // An integer only when the whole token is one that fits; anything else is a name.
  char const* const first = token.data();
  char const* const last = first + token.size();
  // from_chars accepts a minus only for signed types, hence two branches. "-5" gives a signed
  // value and "65535" an unsigned one; "3/1", "+5" and 18446744073709551616, one past the unsigned
  // range, become names.
  if (token[0] == '-') {
    std::int64_t i = 0;
    auto const [end, ec] = std::from_chars(first, last, i);
    if (ec == std::errc() && end == last) {
      r.value = i;
      return r;
    }
  } else {
    std::uint64_t u = 0;
    auto const [end, ec] = std::from_chars(first, last, u);
    if (ec == std::errc() && end == last) {
      r.value = u;
      return r;
    }
  }
  r.value = Name(token);
  return r;
}

String8 writeValue(GenericValue const& v) {
  using K = GenericValue::Kind;
  std::ostringstream os;
  switch (v.kind()) {
    case K::string: {
      os << '"';
      for (char c : v.string().stringValue()) {
        if (c == '"' || c == '\\') os << '\\';
        os << c;
      }
      os << '"';
      return os.str();
    }
    case K::object: {
      String8 path = writeObject(v.object().ptr());
      if (!path.empty()) return path;
      // An empty path means unreachable, so the value's stream form is written instead.
      break;
    }
    default:
      break;
  }
  os << v;
  return os.str();
}

}  // namespace Qor
