/*
 * Destroying a mounter clears its groups' back pointers, preventing later callbacks.
 */
#include "platform/kelm/Mounter.h"

#include "platform/kelm/MountGroup.h"

namespace Kelm {

Mounter::~Mounter() {
  for (MountGroup* g : groups_) g->mounter_ = nullptr;
}

}  // namespace Kelm
