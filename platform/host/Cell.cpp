#include "platform/host/Cell.h"

namespace Cell {
namespace detail {
std::uint16_t id = 1;
}  // namespace detail
namespace {
Qor::String8& type() {
  static Qor::String8 t("fixed");
  return t;
}
}  // namespace

Qor::String8 const& cellType() { return type(); }
void cellIdIs(std::uint16_t id) { detail::id = id; }
void cellTypeIs(Qor::String8 t) { type() = std::move(t); }

}  // namespace Cell
