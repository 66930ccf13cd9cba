/*
 * Runs one script command against the host chassis. apply calls run, which picks the mutator for
 * the command's op and reshapes its arguments and options, and turns a HostError into a
 * ScriptError that starts with the command's name. changesState lists the same ops that run
 * handles, so a new one must be added to both switches.
 */
#include "tools/sim/Chassis.h"

namespace Lumivar::Sim {
namespace {

Host::Attributes attributesOf(Command const& cmd) {
  Host::Attributes out;
  out.reserve(cmd.options.size());
  // Number and text are both copied; the mutator reads the one its attribute uses.
  for (auto const& o : cmd.options) out.push_back({o.key, o.value.number, o.value.text});
  return out;
}

std::vector<std::string> namesOf(Command const& cmd) {
  std::vector<std::string> out;
  out.reserve(cmd.args.size());
  for (auto const& a : cmd.args) out.push_back(a.text);
  return out;
}

}  // namespace

bool Chassis::changesState(Op op) {
  switch (op) {
    case Op::Cell:
    case Op::Redundancy:
    case Op::Thermostat:
    case Op::LedSet:
    case Op::LedSetDel:
    case Op::Led:
    case Op::LedDel:
    case Op::Port:
    case Op::PortDel:
    case Op::Phy:
    case Op::PhyDel:
    case Op::PhyEmpty:
    case Op::Fan:
    case Op::FanDel:
    case Op::Psu:
    case Op::PsuDel:
    case Op::Card:
    case Op::CardDel:
    case Op::Set:
    case Op::Unset:
      return true;
    default:
      return false;
  }
}

void Chassis::apply(Command const& cmd) {
  try {
    run(cmd);
  } catch (Host::HostError const& e) {
    throw ScriptError(cmd.name + ": " + e.what());
  }
}

void Chassis::run(Command const& cmd) {
  // The conditional yields a temporary string, which the reference keeps alive until run returns.
  // A command without arguments gets an empty name.
  std::string const& name = cmd.args.empty() ? std::string() : cmd.args[0].text;
  switch (cmd.op) {
    case Op::Cell:
      return cellIs(static_cast<std::uint16_t>(cmd.args[0].number), cmd.args[1].text);
    case Op::Redundancy:
      if (name == "none") return redundancyIs(std::nullopt);
      return redundancyIs(static_cast<Redundancy::HwMode>(cmd.args[0].number));
    case Op::Thermostat:
      return thermostatIs(
          {{"temperature", cmd.args[0].number, {}}, {"cooling", cmd.args[1].number, {}}});
    case Op::LedSet:
      return ledSetIs(name, static_cast<std::uint32_t>(cmd.args[1].number));
    case Op::LedSetDel:
      return ledSetDel(name);
    case Op::Led:
      return ledsIs(namesOf(cmd));
    case Op::LedDel:
      return ledsDel(namesOf(cmd));
    case Op::Port:
      return portIs(name, attributesOf(cmd));
    case Op::PortDel: {
      auto const* part = cmd.arg(1);
      // A missing second argument means both halves; any text other than config selects the
      // status.
      Host::PortPart which = !part                    ? Host::PortPart::Both
                             : part->text == "config" ? Host::PortPart::Config
                                                      : Host::PortPart::Status;
      return portDel(name, which);
    }
    case Op::Phy:
      // phyIs makes the same demand, but checking here first words the error in the script's own
      // syntax.
      if (!cmd.option("intf") && !phyHas(name))
        throw Host::HostError("intf=INTF is needed to create PHY " + name);
      return phyIs(name, attributesOf(cmd));
    case Op::PhyDel:
      return phyDel(name);
    case Op::PhyEmpty:
      return phyEmpty(name);
    case Op::Fan:
      return fanIs(name, attributesOf(cmd));
    case Op::FanDel:
      return fanDel(name);
    case Op::Psu:
      return psuIs(name, attributesOf(cmd));
    case Op::PsuDel:
      return psuDel(name);
    case Op::Card:
      return cardIs(name, attributesOf(cmd));
    case Op::CardDel:
      return cardDel(name);
    case Op::Set:
      // The setting is dereferenced untested, so the command must carry one as its third argument.
      return ledEntryIs(name, cmd.args[1].text, *cmd.args[2].setting);
    case Op::Unset:
      return ledEntryDel(name, cmd.args[1].text);
    default:
      // Reached by the ops for which changesState returns false.
      throw Host::HostError("does not change the chassis");
  }
}

}  // namespace Lumivar::Sim
