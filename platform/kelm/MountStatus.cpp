/*
 * Prints a mount status as its enumerator's name, or as a number when no case matches.
 */
#include "platform/kelm/MountStatus.h"

namespace Kelm {

std::ostream& operator<<(std::ostream& os, MountStatus status) {
  switch (status) {
// The macro makes label and text from one token, so they cannot differ.
#define KELM_MOUNT_STATUS_NAME(v) \
  case v:                         \
    return os << #v;
    KELM_MOUNT_STATUS_NAME(mountUnknown_)
    KELM_MOUNT_STATUS_NAME(mountPending_)
    KELM_MOUNT_STATUS_NAME(mountInProgress_)
    KELM_MOUNT_STATUS_NAME(mountCancelled_)
    KELM_MOUNT_STATUS_NAME(mountSuccess_)
    KELM_MOUNT_STATUS_NAME(mountPathMissing_)
    KELM_MOUNT_STATUS_NAME(mountPathInvalid_)
    KELM_MOUNT_STATUS_NAME(mountTypeMismatch_)
    KELM_MOUNT_STATUS_NAME(mountTypeUnknown_)
    KELM_MOUNT_STATUS_NAME(mountModeInvalid_)
    KELM_MOUNT_STATUS_NAME(mountClosedTwice_)
    KELM_MOUNT_STATUS_NAME(mountAfterClose_)
#undef KELM_MOUNT_STATUS_NAME
  }
  // The cast selects the integer overload; streaming the enum itself would call this operator
  // again without end.
  return os << static_cast<std::int32_t>(status);
}

}  // namespace Kelm
