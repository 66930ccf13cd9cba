/*
 * Works out why an LED shows its setting and prints the answer as text or JSON. explain() fills
 * one Explanation: first the display half from arbitrate(), then what "system" holds, then a
 * helper chosen by device class adds the inputs, the rule and the decision. The helpers pass
 * current state to the decision functions and only read the chassis. A last step compares the
 * decision with the "system" entry to find out whether the agent has written it. Both printers
 * work from the finished Explanation alone.
 */
#include "tools/sim/Explain.h"

#include <nlohmann/json.hpp>

#include "platform/host/Cell.h"
#include "platform/model/LightColour.h"
#include "platform/model/ValueNames.h"
#include "platform/qor/GenericIf.h"
#include "platform/qor/ObjectText.h"
#include "policy/LumivarUtils.h"
#include "policy/Palette.h"
#include "policy/chassis/ChassisDecisions.h"
#include "policy/cooling/FanTrayDecision.h"
#include "policy/port/PortDecision.h"
#include "tools/sim/DeviceClasses.h"
#include "tools/sim/Script.h"
#include "tools/sim/SettingNames.h"
#include "tools/sim/Show.h"

namespace Lumivar::Sim {
namespace {

using ValueNames::Kind;

// "up (2)", or "7" for a value without a word.
std::string worded(Kind kind, std::int64_t value) {
  auto word = ValueNames::nameOf(kind, value);
  return word.empty() ? std::to_string(value)
                      : std::string(word) + " (" + std::to_string(value) + ")";
}

// The name of the process-wide palette entry a decision returned.
std::string entryName(Led::LightSetting const* entry) {
  // Compares addresses, not values, because the decision functions return pointers to the entries
  // and several names may share one value. A setting outside the palette gives "?".
  for (auto const& e : kPalette)
    if (e.entry == entry) return std::string(e.name);
  return "?";
}

// The agent's object `ref` through generic access, read-only; null when it names nothing.
Qor::Ptr<Qor::GenericIf> agentObject(std::string const& ref) {
  // A reference that was not read to its last character counts as naming nothing, so a longer text
  // does not pass for the object that its beginning names.
  Qor::ObjectReadResult const r = Qor::readObject(Qor::String8(ref));
  if (!r.object || r.column != ref.size()) return nullptr;
  return Qor::genericIfOf(r.object, true);
}

// Writes a key as the quoted string an object reference takes. A quote or backslash in the name
// gets a backslash in front of it, so the name cannot end the key early: a"b becomes "a\"b".
std::string quotedKey(std::string const& key) {
  std::string q = "\"";
  for (char c : key) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Accepts an integer of either signedness, since the kind depends on what generic access returns.
// Any other kind gives nullopt.
std::optional<std::int64_t> integer(Qor::GenericValue const& v) {
  if (v.kind() == Qor::GenericValue::Kind::signedInt) return v.signedInt();
  if (v.kind() == Qor::GenericValue::Kind::unsignedInt)
    return static_cast<std::int64_t>(v.unsignedInt());
  return std::nullopt;
}

// The diagnostics mode the agent recorded for `led`, or nullopt for no entry.
std::optional<std::int64_t> agentDiagsMode(std::string const& led) {
  auto sm = agentObject("/lumivar/policyStateMachine");
  if (!sm) return std::nullopt;
  Qor::AttributeId const id = sm->attributeId("diagsMode");
  // Identifier 0 means that generic access cannot address the attribute, so no read is tried.
  if (id == 0) return std::nullopt;
  // The LED's name is the key of the read. A read that raises counts as no entry, so the
  // explanation goes on with "none recorded by the agent" instead of failing.
  try {
    return integer(
        sm->attributeOp({id, Qor::GenericIf::opRead}, Qor::GenericValue(Qor::String8(led))));
  } catch (Qor::Exception const&) {
    return std::nullopt;
  }
}

// Fills a PortView from the diagnostics mode, the interface config and the interface status, lists
// the same values as inputs, and lets portDecision choose. Fields whose source is absent keep the
// defaults of PortView.
void explainPort(Chassis const& chassis, Explanation& e) {
  e.policy = "port";
  Vemo::IntfId const id{Qor::String8(e.led)};
  PortView view;
  auto const mode = agentDiagsMode(e.led);
  if (mode) view.diagsMode = static_cast<Hardware::Phy::DiagsMode>(*mode);
  e.inputs.push_back(
      {"diagnostics mode", mode ? worded(Kind::diagsMode, *mode) : "none recorded by the agent"});
  auto config = chassis.portConfigDir().intfConfig(id);
  auto status = chassis.portStatusDir().intfStatus(id);
  view.hasConfig = bool(config);
  view.hasStatus = config && status;  // the agent looks for a status only beside a config
  if (config) view.enabled = config->enabled();
  if (status) {
    view.linkStatus = status->linkStatus();
    view.linkDownDark = status->linkDownDark();
  }
  e.inputs.push_back(
      {"interface config", config ? (config->enabled() ? "enabled" : "not enabled") : "absent"});
  // The status is listed whenever it exists, even without a config, when hasStatus is false and
  // the rules do not count it. So a link value can stand beside "interface config: absent".
  e.inputs.push_back(
      {"interface status", status ? "link " + worded(Kind::linkStatus, status->linkStatus()) +
                                        ", linkDownDark " + std::to_string(status->linkDownDark())
                                  : "absent"});
  PortDecision const d = portDecision(view);
  // There is no default case: a new PortRule needs its own text here, or e.rule stays empty and
  // explainText leaves out the whole policy part.
  switch (d.rule) {
    case PortRule::diagnostics:
      e.rule = "a diagnostics mode other than none";
      break;
    case PortRule::noInterface:
      e.rule = "no interface config, or no interface status";
      break;
    case PortRule::disabled:
      e.rule = "the interface is not enabled";
      break;
    case PortRule::linkDownDark:
      e.rule = "the link is down and shows dark (linkDownDark)";
      break;
    case PortRule::linkDown:
      e.rule = "the link is down";
      break;
    case PortRule::linkUp:
      e.rule = "the link is up";
      break;
    case PortRule::linkUnknown:
      e.rule = "the link status is unknown";
      break;
    case PortRule::unlisted:
      e.rule = "the rules list no link status " + std::to_string(view.linkStatus);
      break;
  }
  // A null setting means that the rules do not touch the LED. The decision then stays empty, which
  // explain() and both printers take as "keeps its setting".
  if (d.setting) e.decision = entryName(d.setting);
}

// Looks up the agent's tray by the LED's name, collects the state of its fans in iteration order
// and gives the list to fanTrayDecision. The order matters, because the decision answers with a
// position in that list.
void explainFanTray(Explanation& e) {
  e.policy = "fan tray";
  auto tray = agentObject("/lumivar/fanTrayDir/fanTray[" + quotedKey(e.led) + "]");
  if (!tray) {
    e.inputs.push_back({"fan tray", "the agent has no tray " + e.led});
    e.rule = "a tray LED without its tray";
    e.decision = entryName(&offLight);
    return;
  }
  std::vector<Environment::Cooling::HwStatus> statuses;
  std::vector<std::string> names;
  Qor::AttributeId const id = tray->attributeId("fanStatus");
  for (auto it = tray->attributeIteratorConst(id); tray->nonNull(it); tray->iterInc(it)) {
    auto fan = Qor::ptrCast<Environment::Cooling::FanStatus const>(tray->iterObj(it).object());
    // An entry that is no FanStatus is passed over before either list grows. names and statuses
    // must stay the same length, since decidedBy indexes both.
    if (!fan) continue;
    names.push_back(fan->name().stringValue());
    statuses.push_back(fan->hwStatus());
    e.inputs.push_back({"fan " + names.back(), worded(Kind::fanHwStatus, fan->hwStatus())});
  }
  if (names.empty()) e.inputs.push_back({"fans", "none"});
  FanTrayDecision const d = fanTrayDecision(statuses);
  // Tests whether a position is present, not its value, so the fan at position 0 can decide too.
  // Position 1 stands for the second fan collected, names[1] with statuses[1].
  if (d.decidedBy)
    e.rule = "fan " + names[*d.decidedBy] + " is " +
             worded(Kind::fanHwStatus, statuses[*d.decidedBy]) +
             ": the first fan, in the tray's order, that is failed or unknown decides";
  else
    e.rule = d.setting == &fanOkLight ? "no fan is failed or unknown, and one is ok"
                                      : "no fan counts (none is ok, failed or unknown)";
  e.decision = entryName(d.setting);
}

// Gathers the state that statusDecision judges. Without a redundancy object hwMode keeps the
// default of StatusInputs. explainChassisWide and explainAggregate both start from here, so they
// see the alarm path alike.
StatusInputs statusInputs(Chassis const& chassis) {
  StatusInputs in;
  in.supervisor = Cell::cellType() == "supervisor";
  if (chassis.redundancy()) in.hwMode = chassis.redundancy()->hwMode();
  in.temperature = chassis.thermostat().temperatureAlarmLevel();
  in.cooling = chassis.thermostat().coolingAlarmLevel();
  return in;
}

// Lists the facts that settle whether the alarm levels count. explainAggregate adds them only when
// the levels do not count, as the reason for it.
void cellFacts(Chassis const& chassis, Explanation& e) {
  e.inputs.push_back(
      {"cell", std::to_string(Cell::cellId()) + ", type " + Cell::cellType().stringValue()});
  e.inputs.push_back({"redundancy mode", chassis.redundancy()
                                             ? worded(Kind::hwMode, chassis.redundancy()->hwMode())
                                             : "none (the host gave the agent no status)"});
}

void alarmFacts(Chassis const& chassis, Explanation& e) {
  e.inputs.push_back(
      {"temperature alarm level",
       worded(Kind::temperatureAlarm, chassis.thermostat().temperatureAlarmLevel())});
  e.inputs.push_back({"cooling alarm level",
                      worded(Kind::coolingAlarm, chassis.thermostat().coolingAlarmLevel())});
}

// The rule of a chassis-wide decision: whether the alarm levels counted.
std::string pathRule(StatusDecision const& d) {
  return d.alarmPath ? "the alarm levels count (not a supervisor, or the active one)"
                     : "a supervisor that is not active: the alarm levels do not count";
}

// One statusDecision covers the system status, the aggregate fan and both supervisor LEDs; the
// device class picks the result to explain. The alarm levels are listed only for the first two,
// since the rules worded for the supervisor LEDs do not mention them.
void explainChassisWide(Chassis const& chassis, Explanation& e) {
  cellFacts(chassis, e);
  StatusInputs in = statusInputs(chassis);
  // A mark for "the setting chosen before": the decision keeps it for a cooling level
  // outside its table.
  Led::LightSetting const before;
  // Only the address counts. A decision that returns &before can be told from each palette entry,
  // even one of equal value, so the later test must compare pointers, and before must live until
  // then.
  in.multiFanBefore = &before;
  StatusDecision const d = statusDecision(in);
  Led::LightSetting const* entry = nullptr;
  if (e.deviceClass == devStatus) {
    e.policy = "system status";
    alarmFacts(chassis, e);
    entry = d.status;
    // Flashing is tested before the alarm, so when both are set the text names the unknown level
    // or mode.
    e.rule = pathRule(d) + "; " +
             (d.flashing ? "an unknown alarm level or redundancy mode flashes the status"
              : d.alarm  ? "an alarm level (or a failed supervisor) raises the alarm"
                         : "no alarm");
  } else if (e.deviceClass == devMultiFan) {
    e.policy = "aggregate fan";
    alarmFacts(chassis, e);
    entry = d.multiFan;
    e.rule = pathRule(d) + (d.alarmPath ? "; the cooling alarm level picks the setting" : "");
    if (entry == &before) {
      e.rule = "the rules list no cooling alarm level " +
               std::to_string(chassis.thermostat().coolingAlarmLevel()) +
               ": the setting chosen before stays";
      // The mark is no palette entry, and entryName would give "?" for it. With entry null the
      // decision stays empty, and the output says that the LED keeps its setting.
      entry = nullptr;
    }
  } else {
    bool const local = e.deviceClass == devActiveLocal;
    e.policy = local ? "local supervisor" : "remote supervisor";
    entry = local ? d.localSupe : d.remoteSupe;
    // For the local LED the rule is read back from the result: the address of localSupeOnLight
    // stands for an active supervisor, and any other entry for a cell that is not one.
    e.rule =
        local ? (entry == &localSupeOnLight ? "this cell is a supervisor in redundancy mode active"
                                            : "this cell is not an active supervisor")
              : "the LED of another cell's supervisor";
  }
  if (entry) e.decision = entryName(entry);
}

// A supply's or a card's LED: the unit of the LED's name, its state, and the table's entry.
template <class Unit, class Decide>
void explainUnit(Explanation& e, char const* policy, Unit const* unit, Kind kind, Decide decide) {
  // The policy word serves three times: as the name of the rules, as the label of the input and as
  // the noun in the rule text.
  e.policy = policy;
  if (!unit) {
    e.inputs.push_back({policy, "absent"});
    e.rule = std::string("no ") + policy + " of the LED's name";
    e.decision = entryName(&offLight);
    return;
  }
  e.inputs.push_back({"state", worded(kind, unit->state())});
  // decide is powerLight or cardLight. Null means that its table has no entry for the state; the
  // decision then stays empty, unlike the absent unit above, which gives off.
  Led::LightSetting const* entry = decide(unit->state());
  e.rule = entry ? "the table lists the state" : "the table does not list the state";
  if (entry) e.decision = entryName(entry);
}

// Recomputes the summary over all supplies or cards, then looks at the alarm path. While the alarm
// levels count, the table entry of the summary is the decision. When they do not, the status
// computation and the unit changes both write the LED, so the present "system" entry helps to tell
// which rule applies.
void explainAggregate(Chassis const& chassis, Explanation& e) {
  StatusDecision const path = statusDecision(statusInputs(chassis));
  Led::LightSetting const* entry = nullptr;
  std::string summaryText;
  if (e.deviceClass == devMultiPowerSupply) {
    e.policy = "aggregate power supply";
    PowerSummary summary;
    for (auto const& slot : chassis.power().powerSupplyMap()) {
      auto const* s = slot.value();
      if (!s) continue;
      // part only words the input line. Each supply present goes to summary.take() below, whatever
      // the remark says.
      bool const part = takesPartInSummary(static_cast<std::uint32_t>(s->state()));
      e.inputs.push_back({"supply " + s->name().stringValue(),
                          worded(Kind::supplyState, s->state()) + (part ? "" : ", skipped")});
      summary.take(*s);
    }
    summaryText = worded(Kind::supplyState, summary.value());
    entry = powerLight(summary.value());
  } else {
    bool const line = e.deviceClass == devMultiLineCard;
    e.policy = line ? "aggregate line card" : "aggregate fabric card";
    CardSummaries summaries;
    for (auto const& slot : chassis.cards().cardStatusMap()) {
      auto const* c = slot.value();
      if (!c) continue;
      CardPart const part = cardPart(*c);
      bool const counted = part.kind == (line ? CardPart::line : CardPart::fabric);
      // Tells a card of neither kind apart from one skipped because its state takes no part. For
      // the line card LED, a fabric card reads "a fabric card, not in this summary"; a card of no
      // kind gets no such suffix, since its role already says it is skipped.
      std::string const role = part.kind == CardPart::line     ? "a line card"
                               : part.kind == CardPart::fabric ? "a fabric card"
                               : takesPartInSummary(c->state())
                                   ? "neither a line nor a fabric card: skipped"
                                   : "skipped";
      std::string const counts =
          part.kind == CardPart::none || counted ? "" : ", not in this summary";
      e.inputs.push_back({"card " + c->name().stringValue(),
                          worded(Kind::cardState, c->state()) + ", " + role + counts});
      // Cards of both kinds are taken in one pass, and the choice between line() and fabric()
      // comes after the loop.
      summaries.take(part);
    }
    auto const value = line ? summaries.line() : summaries.fabric();
    summaryText = worded(Kind::cardState, value);
    entry = cardLight(value);
  }
  e.inputs.push_back({"summary", summaryText + " (the smallest state taking part; 0 for none)"});
  if (!path.alarmPath) {
    cellFacts(chassis, e);
    // Here the status computation darkens the aggregates without recomputing the summaries,
    // and a unit's change after it recomputes its kind and lights the LEDs from the summary:
    // which of the two came last shows in what "system" holds.
    bool const relit = entry && e.systemHolds && *entry == *e.systemHolds && *entry != offLight;
    // Being relit takes a table entry, a "system" entry of equal value and a value other than off.
    // Without the last condition, a summary whose entry is off would look the same as a darkened
    // LED.
    if (relit) {
      e.rule = pathRule(path) +
               "; the status computation darkened the aggregates and a unit's change since relit "
               "them from the summary, which the table lists";
    } else if (!entry) {
      e.rule = pathRule(path) +
               "; the status computation darkens the aggregates, and a unit's change leaves them "
               "as they are, since the table does not list the summary";
    } else {
      e.rule = pathRule(path) +
               "; the status computation darkened the aggregates (a unit's change relights them "
               "from the summary)";
      // Puts off in place of the table's entry, so the decision names what the status computation
      // writes. While "system" is dark, the comparison in explain() then finds no difference and
      // adds no note.
      entry = &offLight;
    }
  } else {
    e.rule = entry ? "the table lists the summary" : "the table does not list the summary";
  }
  if (entry) e.decision = entryName(entry);
}

std::string lampJsonColour(Led::LightSetting const& s) { return Led::colourName(s); }

nlohmann::ordered_json names(Led::LightSetting const& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (auto n : settingNameList(s)) j.push_back(n);
  return j;
}

}  // namespace

// Raises for an LED without a lamp before anything else is read. The display half is filled for
// each LED that gets past this, while the policy half depends on whether the agent has started and
// on the device class.
Explanation explain(Chassis const& chassis, bool started, std::string const& led) {
  auto shown = chassis.shows(led);
  if (!shown) throw ScriptError("explain: no hardware LED " + led);
  Explanation e;
  e.led = led;
  e.lamp = *shown;
  e.deviceClass = ledToDevice(Qor::Name(led));
  e.arbitration = arbitrate(*chassis.ledConfig(), led);
  auto const& a = e.arbitration;
  if (a.winner) {
    // winner is an index into holdings, which keeps the configuration's order; the wording for a
    // tie relies on that order.
    auto const& w = a.holdings[*a.winner];
    e.why = a.tie ? "a tie at priority " + std::to_string(w.priority) + ": \"" + w.set +
                        "\" comes first in the configuration's order"
            : a.holdings.size() == 1 ? "the only set that holds it"
                                     : "the smallest priority number";
    // The result is worked out from the LED sets as they are now, while e.lamp is what the
    // hardware LED shows, so the two can differ for a time.
    if (a.result != e.lamp) e.why += "; the lamp does not show it yet";
  } else {
    e.why = a.holdings.empty()
                ? "no set holds it: the lamp is off"
                : "only sets at priority 4294967295, which never wins: the lamp is off";
  }
  // Must come before the switch below: explainAggregate reads systemHolds to tell a relit
  // aggregate from a darkened one.
  auto const system = chassis.ledSet("system");
  if (system)
    if (auto const* entry = system->led(Qor::String8(led))) e.systemHolds = *entry;

  // The display half is complete here. rule stays empty, so explainText prints the note without a
  // policy part.
  if (!started) {
    e.policy = "none yet";
    e.note = "the agent has not started: it writes no LED before start";
    return e;
  }
  switch (e.deviceClass) {
    case devEthernet:
      explainPort(chassis, e);
      break;
    case devFan:
      explainFanTray(e);
      break;
    case devPowerSupply:
      explainUnit(e, "power supply", chassis.power().powerSupply(Qor::Name(led)).ptr(),
                  Kind::supplyState, powerLight);
      break;
    case devCard:
      explainUnit(e, "card", chassis.cards().cardStatus(Qor::Name(led)).ptr(), Kind::cardState,
                  cardLight);
      break;
    case devMultiPowerSupply:
    case devMultiLineCard:
    case devMultiFabricCard:
      explainAggregate(chassis, e);
      break;
    case devStatus:
    case devMultiFan:
    case devActiveLocal:
    case devActiveRemote:
      explainChassisWide(chassis, e);
      break;
    default:
      // Returns at once, because the checks after the switch speak of what the agent writes, and
      // it writes nothing for this LED.
      e.policy = "none";
      e.note = "the name begins with no known class: the agent writes nothing for it";
      return e;
  }
  // The first check that holds gives the note, and the order protects the later ones: systemHolds
  // is known to be present before it is printed, and decision before it is looked up in the
  // palette. No note means that "system" holds what the rules give.
  if (!system) {
    e.note = "there is no LED set \"system\": the agent has nowhere to write its decision";
  } else if (!e.systemHolds) {
    e.note = "\"system\" holds no entry for it: the agent writes only LEDs the inventory entered";
  } else if (!e.decision) {
    e.note = "the rules leave the LED as it is: \"system\" keeps " + settingText(*e.systemHolds);
  } else if (*paletteValue(*e.decision) != *e.systemHolds) {
    // Reached by comparing values, not names, so two palette names for the same setting raise no
    // note.
    e.note = "the agent has not written this LED since its inputs changed: \"system\" holds " +
             settingText(*e.systemHolds) + ", the rules now give " + *e.decision;
  }
  return e;
}

// Leaves out what does not apply: the table without holdings, the policy part without a rule, and
// the "system" and note lines when there is nothing to say.
std::string explainText(Explanation const& e) {
  auto const& a = e.arbitration;
  std::string s = e.led + ": " + lampText(e.lamp);
  s += a.winner ? ", from LED set \"" + a.holdings[*a.winner].set + "\" at priority " +
                      std::to_string(a.holdings[*a.winner].priority)
                : "";
  s += "\n  class: " + std::string(deviceClassName(e.deviceClass)) + "\n";
  if (!a.holdings.empty()) {
    s += "  LED sets that hold it, in the configuration's order:\n";
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < a.holdings.size(); ++i) {
      auto const& h = a.holdings[i];
      // A set that merely lost gets a blank in the fourth column instead of no cell, so each row
      // handed to table() has five cells. The winner is tested first, by position, so only one row
      // can say "wins".
      rows.push_back({"    " + h.set, "priority " + std::to_string(h.priority), lampText(h.setting),
                      a.winner && *a.winner == i  ? "wins"
                      : h.priority == 0xffffffffu ? "never wins"
                                                  : "",
                      settingText(h.setting)});
    }
    s += table(rows);
  }
  s += "  why: " + e.why + "\n";
  if (!e.rule.empty()) {
    s += "  \"system\" entry, by the " + e.policy + " rules:\n";
    for (auto const& f : e.inputs) s += "    " + f.name + ": " + f.value + "\n";
    s += "    rule: " + e.rule + "\n";
    s += "    decision: " + (e.decision ? *e.decision : "none (the LED keeps its setting)") + "\n";
  }
  if (e.systemHolds) s += "  \"system\" holds: " + settingText(*e.systemHolds) + "\n";
  if (!e.note.empty()) s += "  note: " + e.note + "\n";
  return s;
}

// Unlike the text, the object has the same keys for each LED: a missing value becomes null, an
// empty string or an empty collection. ordered_json keeps the keys in the order written here.
std::string explainJson(Explanation const& e) {
  auto const& a = e.arbitration;
  nlohmann::ordered_json sets = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < a.holdings.size(); ++i) {
    auto const& h = a.holdings[i];
    // nlohmann turns a list of pairs that each begin with a string into an object, so each holding
    // becomes one object of the array.
    sets.push_back({{"set", h.set},
                    {"priority", h.priority},
                    {"color", lampJsonColour(h.setting)},
                    {"flashing", h.setting.flashRate > 0},
                    {"names", names(h.setting)},
                    {"wins", a.winner && *a.winner == i}});
  }
  nlohmann::ordered_json inputs = nlohmann::ordered_json::object();
  // The name of a fact becomes a key, so names must differ within one explanation or a later value
  // replaces an earlier one. The unit's name in "fan ...", "supply ..." and "card ..." keeps them
  // apart.
  for (auto const& f : e.inputs) inputs[f.name] = f.value;
  auto orNull = [](auto const& opt, auto f) {
    // f runs only on a present value. Both branches are built as ordered_json because the
    // conditional operator needs one common type.
    return opt ? nlohmann::ordered_json(f(*opt)) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json j = {
      {"name", e.led},
      {"class", deviceClassName(e.deviceClass)},
      {"color", lampJsonColour(e.lamp)},
      {"flashing", e.lamp.flashRate > 0},
      {"names", names(e.lamp)},
      {"sets", sets},
      {"set", a.winner ? nlohmann::ordered_json(a.holdings[*a.winner].set)
                       : nlohmann::ordered_json(nullptr)},
      {"tie", a.tie},
      {"why", e.why},
      {"policy", e.policy},
      {"inputs", inputs},
      {"rule", e.rule},
      {"decision", orNull(e.decision, [](std::string const& d) { return d; })},
      {"system", orNull(e.systemHolds, [](Led::LightSetting const& s) { return names(s); })},
      {"note", e.note},
  };
  // dump() without an indent writes no line breaks, so one explanation is one line of output.
  return j.dump() + "\n";
}

}  // namespace Lumivar::Sim
