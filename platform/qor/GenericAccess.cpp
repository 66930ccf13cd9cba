/*
 * Raises the access helpers' errors and guards both ends of an argument list: null or a non-list
 * is refused at construction, leftover elements in end().
 */
#include "platform/qor/GenericAccess.h"

namespace Qor::generic {

void throwUnsupported(AttrRow const& a, unsigned code) {
  throw GenericIfUnsupportedOperationException(a.name, code);
}

void throwBadIndex(AttrRow const& a) { throw GenericIfBadIndexException(a.name); }

ArgList::ArgList(GenericValue const& slot) {
  if (slot.isNull()) throw GenericIfTypeException("List");
  if (slot.kind() == GenericValue::Kind::object) {
    list_ = dynamic_cast<GenericIf::List_ const*>(slot.object().ptr());
  }
  if (!list_) throw GenericIfTypeException("Qor::GenericIf::List_");
}

// Must follow the last next(): two reads of three elements leave i_ at 2, below 3, and this
// throws.
void ArgList::end(char const* owner) const {
  if (i_ < list_->size()) throw GenericIfUnknownArgumentException(owner);
}

}  // namespace Qor::generic
