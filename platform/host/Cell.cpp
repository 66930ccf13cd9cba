#include "platform/host/Cell.h"

namespace Cell {
namespace {
std::uint16_t id_ = 1;
Qor::String8& type() {
  static Qor::String8 t("fixed");
  return t;
}
}  // namespace

std::uint16_t cellId() { return id_; }
Qor::String8 const& cellType() { return type(); }
void cellIdIs(std::uint16_t id) { id_ = id; }
void cellTypeIs(Qor::String8 t) { type() = std::move(t); }

}  // namespace Cell
