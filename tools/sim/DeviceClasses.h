// The device classes of LEDs as the simulator's output names and groups them.
//
//   deviceClassName(Lumivar::devEthernet);    // "ethernet" (JSON `class`)
//   classGroup("port")->mask;                 // devEthernet: `show port`
//   for (auto const& g : classGroups()) ...   // render's groups, in drawing order
//
// A group gathers related classes under one word and one title; every class is in exactly
// one group, and the last group, "other", holds the LEDs of no known class (mask 0).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Lumivar::Sim {

struct ClassGroup {
  std::string_view word;   // as `show WORD` takes it
  std::string_view title;  // as render titles it
  std::uint16_t mask;      // device classes; 0 for no known class
};

std::span<ClassGroup const> classGroups();
// The group `word` names, or null.
ClassGroup const* classGroup(std::string_view word);
// Whether an LED of class `cls` belongs to `group`.
bool inGroup(ClassGroup const& group, std::uint16_t cls);

// The name of one device class bit, after its constant without "dev" ("ethernet",
// "multiLineCard", "activeLocal"); "none" for 0.
std::string_view deviceClassName(std::uint16_t cls);

}  // namespace Lumivar::Sim
