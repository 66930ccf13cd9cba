#include "platform/qor/Type.h"

#include <map>

#include "platform/qor/Exception.h"

namespace Qor {
namespace {

struct Tree {
  std::map<std::string, QorType*> byName;
  std::vector<String8> order;
};

Tree& tree() {
  static Tree* t = new Tree;  // outlives every static destructor
  return *t;
}

}  // namespace

Ptr<Entity> QorType::newEntity(Name const&, Dir*) const { return nullptr; }

void typeIs(String8 const& fullName, QorType* type) {
  auto& slot = tree().byName[fullName.stringValue()];
  if (slot == type) return;
  if (slot) throwRangeException("type " + fullName.stringValue() + " is already registered");
  slot = type;
  tree().order.push_back(fullName);
}

QorType* type(String8 const& fullName) {
  auto it = tree().byName.find(fullName.stringValue());
  return it == tree().byName.end() ? nullptr : it->second;
}

std::vector<String8> typeNames() { return tree().order; }

}  // namespace Qor
