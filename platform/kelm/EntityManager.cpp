/*
 * Resolves slash-separated paths in a tree of directories that starts at an unnamed root. Lookup
 * and insertion split a path into names and descend one directory per name, and removal looks up
 * the parent directory and deletes the last name from it. Insertion first walks the existing
 * directories, where it can still refuse, and only then creates the missing ones. The mode of a
 * mount is answered from the mount log, not from the tree.
 */
#include "platform/kelm/EntityManager.h"

#include <string_view>

#include "platform/kelm/EntityType.h"
#include "platform/qor/Exception.h"

namespace Kelm {
namespace {

// Empty parts are kept, since isValidPath finds bad slashes by them: "a//b" gives "a", "", "b",
// and "a/" gives "a", "". The result has at least one name, so callers may use back().
std::vector<Qor::Name> splitPath(Qor::String8 const& path) {
  std::vector<Qor::Name> names;
  std::string_view rest = path;
  for (;;) {
    auto const slash = rest.find('/');
    names.emplace_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return names;
}

std::string joined(std::vector<Qor::Name> const& names, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) s += '/';
    s += names[i].stringValue();
  }
  return s;
}

}  // namespace

EntityManager::EntityManager() : root_(new Qor::Dir("")) {}

bool EntityManager::isValidPath(Qor::String8 const& path) {
  if (path.empty()) return false;
  for (auto const& name : splitPath(path))
    if (name.empty()) return false;
  return true;
}

Qor::Ptr<Qor::Entity> EntityManager::getEntity(Qor::String8 const& path) const {
  if (!isValidPath(path)) return nullptr;
  Qor::Ptr<Qor::Entity> at = root_;
  for (auto const& name : splitPath(path)) {
    // The cast comes before each step, not after it, so the entity at the last name may be of any
    // type.
    auto dir = Qor::ptrCast<Qor::Dir>(at);
    if (!dir) return nullptr;
    at = dir->entity(name);
  }
  return at;
}

void EntityManager::entityIs(Qor::String8 const& path, Qor::Ptr<Qor::Entity> const& entity) {
  if (!isValidPath(path))
    Qor::throwRangeException(Qor::format("\"%s\" is not a valid entity path", path.c_str()));
  if (!entity) {
    Qor::throwRangeException(
        Qor::format("null entity parameter to Kelm::EntityManager::entityIs for \"%s\" not allowed",
                    path.c_str()));
  }
  auto const names = splitPath(path);
  if (!(entity->name() == names.back())) {
    Qor::throwRangeException(
        Qor::format("the entity named \"%s\" cannot be placed at \"%s\": its name must be \"%s\"",
                    entity->name().c_str(), path.c_str(), names.back().c_str()));
  }
  // Check the whole way before creating anything, so a failure changes nothing.
  Qor::Ptr<Qor::Dir> dir = root_;
  // Counts the directories that already exist. For "a/b/c" with only "a" present, the first loop
  // stops at depth 1 and the second creates "b"; the last name is left to the final placement.
  std::size_t depth = 0;
  for (; depth + 1 < names.size(); ++depth) {
    auto child = dir->entity(names[depth]);
    if (!child) break;
    auto childDir = Qor::ptrCast<Qor::Dir>(child);
    if (!childDir) {
      Qor::throwRangeException(Qor::format(
          "cannot place an entity at \"%s\": \"%s\" holds a %s, not a directory", path.c_str(),
          joined(names, depth + 1).c_str(), entityTypeName(child.ptr()).c_str()));
    }
    dir = childDir;
  }
  for (; depth + 1 < names.size(); ++depth) {
    Qor::Ptr<Qor::Dir> created = new Qor::Dir(names[depth]);
    dir->entityIs(created);
    dir = created;
  }
  dir->entityIs(entity);  // replaces, and unlinks, an entity already there
}

Qor::Ptr<Qor::Entity> EntityManager::entityDel(Qor::String8 const& path) {
  if (!isValidPath(path)) return nullptr;
  auto const names = splitPath(path);
  auto const slash = path.stringValue().rfind('/');
  // A path without a slash is a child of the root, and it has no parent path to look up. For
  // "led/config" the parent is "led"; if that is missing or is not a directory, the result is
  // null.
  auto dir = slash == std::string::npos
                 ? root_
                 : Qor::ptrCast<Qor::Dir>(getEntity(path.stringValue().substr(0, slash)));
  return dir ? dir->entityDel(names.back()) : nullptr;
}

Qor::Ptr<MountGroup> EntityManager::getMountGroup(Mounter* mounter) {
  if (!mounter)
    Qor::throwRangeException(
        "null mounter parameter to Kelm::EntityManager::getMountGroup not allowed");
  return new MountGroup(this, mounter);
}

Qor::String8 EntityManager::mountModeOf(Qor::String8 const& path) const {
  // Searched from the newest record, so the first match is the latest success. A later failed
  // mount does not hide it: after a success with mode "r" and a failure with mode "w", the answer
  // is "r".
  for (auto it = mountLog_.rbegin(); it != mountLog_.rend(); ++it)
    if (it->status == mountSuccess_ && it->mount.path() == path) return it->mount.mode();
  return "";
}

}  // namespace Kelm
