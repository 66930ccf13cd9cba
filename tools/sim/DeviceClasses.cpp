/*
 * Answers which group a device class belongs to, which group a word names and what a single class
 * is called. Listing, lookup by word and the membership test share one constant table, while the
 * class names come from a switch.
 */
#include "tools/sim/DeviceClasses.h"

#include "policy/LumivarUtils.h"

namespace Lumivar::Sim {
namespace {

// Callers see the groups in this order. The entry with mask 0 has no bits to match, and inGroup
// treats it as the group of class 0.
constexpr ClassGroup kGroups[] = {
    {"port", "Ports", devEthernet},
    {"fan", "Fan trays", devFan},
    {"power", "Power supplies", devPowerSupply},
    {"card", "Cards", devCard},
    {"aggregate", "Aggregates",
     devMultiFan | devMultiLineCard | devMultiFabricCard | devMultiPowerSupply},
    {"status", "Status", devStatus},
    {"supervisor", "Supervisor", devActiveLocal | devActiveRemote},
    {"other", "Other", 0},
};

}  // namespace

std::span<ClassGroup const> classGroups() { return kGroups; }

ClassGroup const* classGroup(std::string_view word) {
  for (auto const& g : kGroups)
    if (g.word == word) return &g;
  return nullptr;
}

// With devFan, the "fan" mask matches and the zero mask does not; with class 0 only the zero mask
// does.
bool inGroup(ClassGroup const& group, std::uint16_t cls) {
  return group.mask ? (cls & group.mask) != 0 : cls == 0;
}

// Compares whole values, so two class bits together give "none".
std::string_view deviceClassName(std::uint16_t cls) {
  switch (cls) {
    case devEthernet:
      return "ethernet";
    case devFan:
      return "fan";
    case devPowerSupply:
      return "powerSupply";
    case devStatus:
      return "status";
    case devActiveLocal:
      return "activeLocal";
    case devMultiFan:
      return "multiFan";
    case devCard:
      return "card";
    case devMultiLineCard:
      return "multiLineCard";
    case devMultiFabricCard:
      return "multiFabricCard";
    case devMultiPowerSupply:
      return "multiPowerSupply";
    case devActiveRemote:
      return "activeRemote";
    default:
      return "none";
  }
}

}  // namespace Lumivar::Sim
