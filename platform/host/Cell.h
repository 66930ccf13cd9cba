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

namespace detail {
extern std::uint16_t id;         // cellIdIs's, constant-initialised
extern std::uint32_t typeRound;  // steps on every cellTypeIs; never 0
}  // namespace detail

// Inline: the agent's rescans ask after every LED they visit.
inline std::uint16_t cellId() { return detail::id; }
Qor::String8 const& cellType();
// Steps on every cellTypeIs, from 1: what a reader derived from cellType() holds while the
// round is the one it read it in.
inline std::uint32_t cellTypeRound() { return detail::typeRound; }

void cellIdIs(std::uint16_t id);
void cellTypeIs(Qor::String8 type);

}  // namespace Cell
