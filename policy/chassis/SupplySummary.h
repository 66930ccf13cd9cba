// Lumivar::SupplySummary: the power-supply summary kept exact supply by supply, so that a
// recomputation does not walk every supply: the unit counts (UnitCounts.h) over the power
// status's supplies, one kind, states 2 and 3; a supply in any other state taking part
// (negative, or above 3) makes the recomputation walk for as long as it lasts.
//
//   summary.change(reactor.supplyShare(), Lumivar::powerPart(supply));   // in onState
//
//   if (summary.exactFor(map, reactorsVersion)) {
//     use(summary.value());
//   } else {
//     use(summary.walk(map, reactorsVersion, reactorCount, dirHears, shareOf).value());
//   }
//
// Contract: UnitCounts' own; value() is summary(0).
#pragma once

#include "platform/model/Power.h"
#include "policy/chassis/ChassisDecisions.h"
#include "policy/chassis/UnitCounts.h"

namespace Lumivar {

struct SupplyCountsTraits {
  using Map = Environment::Power::Status::PowerSupplyMap;
  using Unit = Environment::Power::SupplyStatus;
  using Part = PowerPart;
  using State = Environment::Power::SupplyState;
  using Fold = PowerSummary;
  static constexpr std::size_t kKinds = 1;
  static constexpr std::uint32_t kLowest = Environment::Power::supplyStateFailed;
  static constexpr std::uint32_t kHighest = Environment::Power::supplyStateOk;
  static Part partOf(Unit const& supply) { return powerPart(supply); }
};

class SupplySummary : public UnitCounts<SupplyCountsTraits> {
 public:
  Environment::Power::SupplyState value() const { return summary(0); }
};

}  // namespace Lumivar
