/*
 * Keeps the throw of RangeException out of line, behind one function.
 */
#include "platform/qor/Exception.h"

namespace Qor {

void throwRangeException(String8 const& text) { throw RangeException(text); }

}  // namespace Qor
