/*
 * Stores the cell's identifier and type for the whole process.
 */
#include "platform/host/Cell.h"

namespace Cell {
namespace detail {
std::uint16_t id = 1;
std::uint32_t typeRound = 1;
}  // namespace detail
namespace {
Qor::String8& type() {
  static Qor::String8 t("fixed");
  return t;
}
}  // namespace

Qor::String8 const& cellType() { return type(); }
void cellIdIs(std::uint16_t id) { detail::id = id; }
void cellTypeIs(Qor::String8 t) {
  type() = std::move(t);
  // Skips 0 on overflow: after 4294967295 the round goes to 1.
  if (++detail::typeRound == 0) detail::typeRound = 1;
}

}  // namespace Cell
