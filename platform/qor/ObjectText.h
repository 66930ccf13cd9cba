// The text form of object references: a reader that resolves one reference through generic
// access and reports where it stopped, and a writer; and the text form of generic values built
// on it, for tools that read and print attributes.
//
//   Qor::objectRootIs("lumivar", agent);
//   auto r = Qor::readObject("/lumivar/fanTrayDir/fanTray[FanTray1]");
//   r.object;                                     // the tray; r.column == the text's length
//   Qor::writeObject(tray.ptr());                 // "/lumivar/fanTrayDir/fanTray[FanTray1]"
//   auto g = Qor::genericIfOfText("/lumivar/policyStateMachine", false);   // by its own type
//   Qor::readValue("65535").value;                // an unsigned integer, for a parameter
//
// Syntax:
//   reference := "null" | "/" root step*
//   root      := name                       an object registered with objectRootIs
//   step      := "/" name                   a reference attribute of the object so far
//              | "/" name "[" key "]"       the element under `key` of a collection attribute
//   name      := one or more of A-Z a-z 0-9 _ - .
//   key       := any characters but ] and "   (may be empty; "/" allowed: [Ethernet3/1])
//              | '"' characters '"'            a backslash takes the next character as it is
// Examples: "/lumivar", "/lumivar/policyStateMachine",
// "/lumivar/policyStateMachine/portStatus[Ethernet3/1]", "/lumivar/fanTrayDir/fanTray[]".
//
// Reading starts at a column and stops after the longest reference it can read. Each step is
// resolved as it is read: the attribute name through the current object's generic interface
// (attributeId), the element or reference through attributeOp read with the key as a string.
// The result is read-only when any step was.
//
// Contract:
// - "null" and the empty text name nothing: a null object, nothing left unread.
// - An element that is not in its collection, or a null reference, gives a null object and
//   reading goes on; a further step on it stops there.
// - Reading stops at the beginning of a step it cannot resolve (unknown root, an attribute the
//   object's type does not have, an object without generic access, an operation the attribute
//   refuses) with a null object and a `problem` text; at a character that starts no step it
//   stops with what it has read so far and no problem.
// - The writer follows entities' parents (each recorded under an attribute of its parent) up to
//   a root, and otherwise looks for the object among the reference attributes of the roots and of
//   what they refer to (a few levels). It writes "null" for null and "" for an object it cannot
//   reach. Keys are quoted when they hold ], " or \.
// - Roots are held (counted) until objectRootDel.
//
// Values (readValue, writeValue): one token of
//   null | true | false        null and booleans
//   [-]digits                  an integer (unsigned when not negative)
//   "text"                     a string; a backslash takes the next character as it is
//   /...                       an object reference, read as above
//   anything else              a name: the characters up to white space ("Ethernet3/1")
// Conversion to an attribute's or parameter's type then accepts a string or name for names,
// strings and plugged types that convert from text (interface identifiers), and an integer of
// either sign that fits (GenericValue.h). writeValue writes null, booleans, integers, quoted
// strings and names as they are, objects with writeObject (or "<object TYPE>" when unreachable) and
// plugged values (interface identifiers, light settings) in their stream form.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/qor/GenericValue.h"
#include "platform/qor/Ptr.h"
#include "platform/qor/String8.h"

namespace Qor {

class GenericIf;

void objectRootIs(Name const& name, Ptr<PtrInterface> const& obj);
void objectRootDel(Name const& name);
Ptr<PtrInterface> objectRoot(Name const& name);
std::vector<Name> objectRootNames();

struct ObjectReadResult {
  Ptr<PtrInterface> object;  // null when the text names nothing
  bool readOnly = false;
  std::size_t column = 0;  // the first column not read; the text's length when all was read
  String8 problem;         // why reading stopped at a step it could not resolve
};

ObjectReadResult readObject(String8 const& text, std::size_t column = 0);
String8 writeObject(PtrInterface const* obj);

// A key in the writer's form: as it is, or quoted.
String8 keyText(String8 const& key);

// The generic interface of the object `text` names, supplied by the object's own type
// (genericIfOf); null when the text names nothing. Qor::RangeException "junk at column <c>
// deserializing <text>" when reading stops before the end.
Ptr<GenericIf> genericIfOfText(String8 const& text, bool readOnly);
// The same check for any reader's result.
void junkCheck(String8 const& text, std::size_t column);

struct ValueReadResult {
  GenericValue value;
  std::size_t column = 0;  // the first column not read
  String8 problem;         // why an object reference could not be read
};
// Reads one value at `column`, after any white space.
ValueReadResult readValue(String8 const& text, std::size_t column = 0);
String8 writeValue(GenericValue const& v);

}  // namespace Qor
