/*
 * Feeds the same script lines to a simulator in this process and, translated to HSET and DEL
 * commands, to Redis, then compares the lamps on both sides. The simulator's answer is the
 * expected value and is read once, before waiting. The LED_STATUS hashes are read again on each
 * poll, because the daemon updates them in its own time. A mismatch is therefore a failure only
 * when the deadline of waitFor has passed.
 */
#include "tests/daemon/Twin.h"

#include <gtest/gtest.h>

#include "platform/model/LightColour.h"

namespace Lumivar::Daemon::Test {
namespace {

Sim::SimulatorOptions simOptions() {
  Sim::SimulatorOptions o;
  o.agentPath = Host::AgentHost::defaultAgentPath();
  return o;
}

std::string number(Sim::Value const& v) { return std::to_string(v.number); }

}  // namespace

std::vector<std::vector<std::string>> redisCommandsOf(Sim::Command const& cmd) {
  using Sim::Op;
  std::vector<std::vector<std::string>> out;
  std::string const name = cmd.args.empty() ? "" : cmd.args[0].text;
  auto hset = [&](std::string const& key, std::vector<std::string> const& fields) {
    // HSET without fields is an error in Redis, so a line with no option for this key writes
    // nothing to it.
    if (fields.empty()) return;
    std::vector<std::string> c{"HSET", key};
    c.insert(c.end(), fields.begin(), fields.end());
    out.push_back(std::move(c));
  };
  // Picks the options named in `rename` and returns them as field, value, field, value, ready for
  // hset. Options not in the map are dropped, which lets one line be split over several keys. The
  // values of intf and tray are names and go out as text, the others as numbers.
  auto fields = [&](std::map<std::string, std::string> const& rename) {
    std::vector<std::string> f;
    for (auto const& o : cmd.options)
      if (auto it = rename.find(o.key); it != rename.end()) {
        f.push_back(it->second);
        f.push_back(o.key == "intf" || o.key == "tray" ? o.value.text : number(o.value));
      }
    return f;
  };
  switch (cmd.op) {
    case Op::LedSet:
      hset("LED_SET|" + name, {"priority", number(cmd.args[1])});
      break;
    case Op::LedSetDel:
      out.push_back({"DEL", "LED_SET|" + name});
      break;
    case Op::Led:
      for (auto const& a : cmd.args) hset("LED_INVENTORY|" + a.text, {"present", "1"});
      break;
    case Op::LedDel:
      for (auto const& a : cmd.args) out.push_back({"DEL", "LED_INVENTORY|" + a.text});
      break;
    // One line can write two keys. "port Ethernet1 link=1" sets only oper_status in
    // PORT_STATUS|Ethernet1; with enabled=0 added, it also sets admin_status to "down" in
    // PORT_CONFIG|Ethernet1.
    case Op::Port:
      for (auto const& o : cmd.options)
        if (o.key == "enabled")
          hset("PORT_CONFIG|" + name, {"admin_status", o.value.number ? "up" : "down"});
      hset("PORT_STATUS|" + name, fields({{"link", "oper_status"}, {"dark", "link_down_dark"}}));
      break;
    // A second argument of "config" or "status" limits the deletion to that key; without one, both
    // keys are deleted.
    case Op::PortDel:
      if (!cmd.arg(1) || cmd.arg(1)->text == "config")
        out.push_back({"DEL", "PORT_CONFIG|" + name});
      if (!cmd.arg(1) || cmd.arg(1)->text == "status")
        out.push_back({"DEL", "PORT_STATUS|" + name});
      break;
    case Op::Phy:
      hset("PHY_STATUS|" + name, fields({{"intf", "intf"}, {"diags", "diags_mode"}}));
      break;
    case Op::PhyDel:
      out.push_back({"DEL", "PHY_STATUS|" + name});
      break;
    case Op::Fan:
      hset("FAN_STATUS|" + name, fields({{"tray", "tray"}, {"hw", "status"}}));
      break;
    case Op::FanDel:
      out.push_back({"DEL", "FAN_STATUS|" + name});
      break;
    case Op::Psu:
      hset("PSU_STATUS|" + name, fields({{"state", "state"}}));
      break;
    case Op::PsuDel:
      out.push_back({"DEL", "PSU_STATUS|" + name});
      break;
    case Op::Card:
      hset("CARD_STATUS|" + name, fields({{"state", "state"}, {"type", "type"}}));
      break;
    case Op::CardDel:
      out.push_back({"DEL", "CARD_STATUS|" + name});
      break;
    case Op::Thermostat:
      hset("THERMOSTAT|chassis",
           {"temperature_alarm", number(cmd.args[0]), "cooling_alarm", number(cmd.args[1])});
      break;
    // "none" is expressed by the absence of the key, not by a value of hw_mode.
    case Op::Redundancy:
      if (name == "none")
        out.push_back({"DEL", "REDUNDANCY|local"});
      else
        hset("REDUNDANCY|local", {"hw_mode", number(cmd.args[0])});
      break;
    case Op::Set:
      hset("LED_SET_ENTRY|" + name + "|" + cmd.args[1].text, {"setting", cmd.args[2].text});
      break;
    case Op::Unset:
      out.push_back({"DEL", "LED_SET_ENTRY|" + name + "|" + cmd.args[1].text});
      break;
    default:
      break;
  }
  return out;
}

// A missing field counts as a mismatch, so an empty or half-written hash does not pass.
bool shows(std::map<std::string, std::string> const& st, Led::LightSetting const& s) {
  auto is = [&](char const* field, std::string const& value) {
    auto it = st.find(field);
    return it != st.end() && it->second == value;
  };
  std::uint8_t const flag[] = {s.color0, s.color1, s.color2, s.color3};
  bool flags = true;
  for (int i = 0; i < 4; ++i) flags = flags && is(Led::colourFlagName(i), flag[i] ? "1" : "0");
  auto rate = st.find("flash_rate");
  // flash_rate is compared as a number, so "2" and "2.0" are equal; the check against end() must
  // stay ahead of the dereference.
  return is("color", Led::colourName(s)) && is("flashing", s.flashRate != 0 ? "1" : "0") &&
         rate != st.end() && std::stod(rate->second) == s.flashRate &&
         is("max_brightness", std::to_string(s.maxBrightness)) &&
         is("state_code", std::to_string(s.stateCode)) && flags;
}

std::string describe(std::map<std::string, std::string> const& status) {
  // Redis keeps no empty hashes, so an empty map means that the key does not exist.
  if (status.empty()) return "no hash";
  std::string s;
  for (auto const& [f, v] : status) s += f + "=" + v + " ";
  return s;
}

// out_ and err_ are declared before sim_ so that they are already constructed when passed to it;
// keep that order. The caller's Redis must outlive the Twin.
Twin::Twin(Redis& redis) : redis_(redis), sim_(simOptions(), out_, err_) {}

void Twin::simulatorOnly(std::string const& line) {
  // err_ is not cleared between lines, so the message on a failure can include the errors of
  // earlier lines.
  auto r = sim_.runLine(line, "twin", ++line_, Sim::Simulator::OnError::GoOn);
  EXPECT_EQ(r, Sim::Simulator::LineResult::Ok) << line << ": " << err_.str();
}

void Twin::redisOnly(std::string const& line) {
  auto cmd = Sim::parseLine(line);
  if (!cmd) return;
  for (auto const& c : redisCommandsOf(*cmd)) {
    auto r = redis_.command(c);
    EXPECT_FALSE(r.isError()) << line << ": " << r.str();
  }
}

// Returns without waiting for the daemon; sameAsSimulator and allSameAsSimulator do the waiting.
void Twin::play(std::string const& line) {
  simulatorOnly(line);
  redisOnly(line);
}

bool Twin::sameAsSimulator(std::string const& led) {
  auto want = sim_.chassis().shows(led);
  EXPECT_TRUE(want) << "the simulator has no LED " << led;
  if (!want) return false;
  // Declared outside the lambdas so that a failure describes the hash of the last poll.
  std::map<std::string, std::string> seen;
  return waitFor(
      [&] {
        seen = hashOf(redis_, "LED_STATUS|" + led);
        return shows(seen, *want);
      },
      "LED_STATUS|" + led + " to show " + Led::colourName(*want), [&] { return describe(seen); });
}

bool Twin::allSameAsSimulator() {
  auto lamps = sim_.chassis().lamps();
  std::string mismatch;
  return waitFor(
      [&] {
        auto status = ledStatus(redis_);
        mismatch.clear();
        // The loop below looks only for the simulator's lamps, so this count is what catches a
        // surplus hash: three hashes for two matching lamps is still a mismatch.
        if (status.size() != lamps.size())
          mismatch = std::to_string(status.size()) + " LED_STATUS hashes for " +
                     std::to_string(lamps.size()) + " LEDs; ";
        for (auto const& lamp : lamps) {
          auto it = status.find(lamp.name);
          if (it == status.end() || !shows(it->second, lamp.setting))
            mismatch +=
                lamp.name + ": " + (it == status.end() ? "none" : describe(it->second)) + "; ";
        }
        return mismatch.empty();
      },
      "every LED_STATUS to show what the simulator shows", [&] { return mismatch; });
}

}  // namespace Lumivar::Daemon::Test
