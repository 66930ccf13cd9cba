/*
 * Builds a one-line text of an object's attributes through generic access, so that a test can
 * compare it before and after an operation.
 */
#include "tests/support/GenericState.h"

#include <sstream>

namespace Lumivar::Test {

std::string readableState(Qor::GenericIf& g) {
  using Qor::GenericIf;
  std::ostringstream os;
  for (auto const& attr : g.type()->attrs()) {
    if (attr->id() == 0 || attr->kind() == Qor::AttrKind::method) continue;
    os << attr->name() << '=';
    if (attr->isCollection()) {
      os << g.attributeOp({attr->id(), GenericIf::opCount}) << '/'
         << g.attributeOp({attr->id(), GenericIf::opVersion});
    } else {
      Qor::GenericValue const v = g.attributeOp({attr->id(), GenericIf::opRead});
      if (v.kind() == Qor::GenericValue::Kind::object) {
        // Only the address goes in, so a change inside the referenced object leaves this line as
        // it was.
        os << v.object().ptr();
      } else {
        os << v;
      }
    }
    os << ' ';
  }
  os << '\n';
  return os.str();
}

}  // namespace Lumivar::Test
