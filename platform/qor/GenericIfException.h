// The exceptions of generic attribute access. Each carries a fixed text (Qor::Exception::text)
// that tells what was wrong; a failed generic operation changes nothing.
//
//   try { g->attributeOp({190, Qor::GenericIf::opSet}, {}, true); }
//   catch (Qor::GenericIfConstException const& e) { e.text(); }   // "attempting to modify ..."
//
//   GenericIfConstException             a modifying operation on a read-only wrapper:
//                                       "attempting to modify a const instance"
//   GenericIfBadIndexException          a key where the attribute takes none: the attribute's name
//   GenericIfUnsupportedOperationException
//                                       a code the attribute's kind does not list: the
//                                       attribute's name; code() is the operation code
//   GenericIfTypeException              a value, argument, key or object of the wrong type: the
//                                       parameter's, attribute's, key's or type's name (or
//                                       "Qor::GenericIf::List_" / "List" for a missing list)
//   GenericIfUnknownArgumentException   arguments left over: the method's name; an identifier the
//                                       type does not have: the identifier in decimal
#pragma once

#include <cstdint>

#include "platform/qor/Exception.h"

namespace Qor {

class GenericIfException : public Exception {
 public:
  using Exception::Exception;
};

class GenericIfConstException : public GenericIfException {
 public:
  GenericIfConstException() : GenericIfException("attempting to modify a const instance") {}
};

class GenericIfBadIndexException : public GenericIfException {
 public:
  using GenericIfException::GenericIfException;
};

class GenericIfUnsupportedOperationException : public GenericIfException {
 public:
  GenericIfUnsupportedOperationException(String8 const& attr, unsigned code)
      : GenericIfException(attr), code_(code) {}
  unsigned code() const { return code_; }

 private:
  unsigned code_;
};

class GenericIfTypeException : public GenericIfException {
 public:
  using GenericIfException::GenericIfException;
};

class GenericIfUnknownArgumentException : public GenericIfException {
 public:
  using GenericIfException::GenericIfException;
};

}  // namespace Qor
