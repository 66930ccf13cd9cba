/*
 * Turns attribute kinds and introspection categories into fixed English words, one switch each;
 * the results are string literals, so callers never free them.
 */
#include "platform/qor/Attr.h"

namespace Qor {

char const* kindName(AttrKind kind) {
  switch (kind) {
    case AttrKind::reference:
      return "reference";
    case AttrKind::value:
      return "value";
    case AttrKind::referenceCollection:
      return "collection of references";
    case AttrKind::valueCollection:
      return "collection of values";
    case AttrKind::method:
      return "method";
  }
  // Reached only when kind equals none of the enumerators, as after a cast from an out-of-range
  // integer such as 9.
  return "unknown";
}

char const* categoryName(IntrospectionCategory category) {
  switch (category) {
    case IntrospectionCategory::data:
      return "data";
    case IntrospectionCategory::dataCollection:
      return "data collection";
    case IntrospectionCategory::method:
      return "method";
    case IntrospectionCategory::internal:
      return "internal";
  }
  return "unknown";
}

}  // namespace Qor
