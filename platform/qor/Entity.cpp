#include "platform/qor/Entity.h"

namespace Qor {

Dir::~Dir() {
  for (auto it = children_.begin(); it; ++it) {
    if (it->value() && it->value()->parent() == this) it->value()->parentIs(nullptr);
  }
}

Ptr<Entity> Dir::entity(Name const& name) const {
  auto slot = children_.find(name);
  return slot ? slot->value() : nullptr;
}

void Dir::entityIs(Ptr<Entity> const& child) {
  if (!child) return;
  child->parentIs(this);
  auto replaced = children_.insert(ChildMap::EntryType::make(child->name(), child));
  // A child displaced by another of the same name must not keep pointing at this directory.
  if (replaced && replaced.value() != child && replaced.value() &&
      replaced.value()->parent() == this) {
    replaced.value()->parentIs(nullptr);
  }
}

Ptr<Entity> Dir::entityDel(Name const& name) {
  auto slot = children_.erase(name);
  if (!slot) return nullptr;
  Ptr<Entity> child = slot.value();
  if (child && child->parent() == this) child->parentIs(nullptr);
  return child;
}

}  // namespace Qor
