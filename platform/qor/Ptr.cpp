/*
 * Defines the flag RefCount tests on each take and each drop.
 */
#include "platform/qor/Ptr.h"

namespace Qor {
namespace detail {
bool threadSafePtr_ = false;
}

bool threadSafePtr() { return detail::threadSafePtr_; }
void threadSafePtrIs(bool on) { detail::threadSafePtr_ = on; }

}  // namespace Qor
