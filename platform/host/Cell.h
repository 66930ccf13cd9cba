// This cell's identity: its identifier and its type ("supervisor", "linecard", "fixed", ...).
//
//   Cell::cellIdIs(1); Cell::cellTypeIs("supervisor");   // the host, at start
//   Cell::cellId();                                        // 1
//
// Set by the host (and by tests) before the agents start; process-wide.
#pragma once

#include <cstdint>

#include "platform/qor/String8.h"

namespace Cell {

std::uint16_t cellId();
Qor::String8 const& cellType();

void cellIdIs(std::uint16_t id);
void cellTypeIs(Qor::String8 type);

}  // namespace Cell
