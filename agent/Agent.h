// Lumivar::Agent: the LED policy agent as the host sees it.
//
//   Qor::Ptr<Lumivar::Agent> agent = Lumivar::agentFactory("lumivar");   // or by type name:
//   auto same = Qor::type("Lumivar::Agent")->newEntity("lumivar", nullptr);
//   agent->entityManagerIs(em);
//   agent->doInit();             // requests the twelve mounts
//   Qor::Activity::main().runUntilIdle();   // doMountsComplete wires and starts everything
//
// The agent owns no policy. At mount completion it fetches its inputs from the state
// database, finds the LED sets "system" and "beacon", builds the fan-tray directory and the
// policy state machine, initialises the state machine and loads the LED plugins. After that
// all work happens in the state machine's notification handlers.
//
// Contract:
// - doMountsComplete builds nothing unless the mounts succeeded and the ten required inputs
//   are present; otherwise it reports the first failed condition once, at trace level 0.
// - policyStateMachineIs returns the held state machine when it was built from the very same
//   twelve objects, and otherwise builds a new one. fanTrayDirIs likewise by name.
// - Destruction drops the fan-tray directory, then the state machine (its notification off),
//   then the inputs in reverse declaration order.
#pragma once

#include "platform/host/CAgent.h"
#include "platform/model/Model.h"
#include "platform/qor/Type.h"
#include "policy/PolicyStateMachine.h"
#include "policy/cooling/FanTray.h"

// The library shows a host its factory alone: the host reaches the agent through the factory,
// its type name and the host interface it derives from, never through the agent's own symbols.
#define LUMIVAR_EXPORT __attribute__((visibility("default")))

namespace Lumivar {

class Agent : public AgentBase::CAgent {
 public:
  // Identifiers of the agent's own attributes, in declaration order.
  enum : Qor::AttributeId {
    ledConfigAttrId = 514,
    ledSystemSetAttrId,
    ledBeaconSetAttrId,
    ledHwConfigAttrId,
    fanStatusAttrId,
    portConfigAttrId,
    portStatusAttrId,
    powerStatusAttrId,
    cardStatusAttrId,
    thermostatStatusAttrId,
    fanTrayDirAttrId,
    phyStatusDirAttrId,
    supervisorRedundancyStatusAttrId,
    policyStateMachineAttrId,
  };

  // The agent's type object; its entity factory builds agents as agentFactory does, and so
  // does its generic interface from an argument list (schema/).
  class _Type : public Qor::QorType {
   public:
    _Type();
    Qor::Ptr<Qor::Entity> newEntity(Qor::Name const& name, Qor::Dir* dir) const override;
    using QorType::genericIf;
    Qor::Ptr<Qor::GenericIf> genericIf_(Qor::Ptr<Qor::PtrInterface> const& object,
                                        bool readOnly) const override;
    Qor::Ptr<Qor::GenericIf> genericIf(Qor::Ptr<Qor::PtrInterface> const& arguments,
                                       bool readOnly) const override;
  };
  static _Type* _fwkType();
  Qor::QorType* fwkType() const override;
  class GenericIf_;

  explicit Agent(Qor::Name name);
  ~Agent() override;

  Qor::String8 attributeString(Qor::AttributeId id) const override;
  void doMountsComplete(Kelm::MountStatus mountStatus,
                        Qor::Ptr<Kelm::EntityManager> const& mountGroup) override;
  void doInit() override;

  Qor::Ptr<Led::Config> const& ledConfig() const { return ledConfig_; }
  void ledConfigIs(Qor::Ptr<Led::Config> p) { ledConfig_ = std::move(p); }
  Qor::Ptr<Led::Set> const& ledSystemSet() const { return ledSystemSet_; }
  void ledSystemSetIs(Qor::Ptr<Led::Set> p) { ledSystemSet_ = std::move(p); }
  Qor::Ptr<Led::Set> const& ledBeaconSet() const { return ledBeaconSet_; }
  void ledBeaconSetIs(Qor::Ptr<Led::Set> p) { ledBeaconSet_ = std::move(p); }
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> const& ledHwConfig() const { return ledHwConfig_; }
  void ledHwConfigIs(Qor::Ptr<Hardware::Led::LedSystemConfigDir> p) { ledHwConfig_ = std::move(p); }
  Qor::Ptr<Environment::Cooling::Status> const& fanStatus() const { return fanStatus_; }
  void fanStatusIs(Qor::Ptr<Environment::Cooling::Status> p) { fanStatus_ = std::move(p); }
  Qor::Ptr<Interface::AllEthPhyIntfConfigDir> const& portConfig() const { return portConfig_; }
  void portConfigIs(Qor::Ptr<Interface::AllEthPhyIntfConfigDir> p) { portConfig_ = std::move(p); }
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> const& portStatus() const { return portStatus_; }
  void portStatusIs(Qor::Ptr<Interface::AllEthPhyIntfStatusDir> p) { portStatus_ = std::move(p); }
  Qor::Ptr<Environment::Power::Status> const& powerStatus() const { return powerStatus_; }
  void powerStatusIs(Qor::Ptr<Environment::Power::Status> p) { powerStatus_ = std::move(p); }
  Qor::Ptr<Hardware::Card::Status> const& cardStatus() const { return cardStatus_; }
  void cardStatusIs(Qor::Ptr<Hardware::Card::Status> p) { cardStatus_ = std::move(p); }
  Qor::Ptr<Environment::Thermostat::Status const> const& thermostatStatus() const {
    return thermostatStatus_;
  }
  void thermostatStatusIs(Qor::Ptr<Environment::Thermostat::Status const> p) {
    thermostatStatus_ = std::move(p);
  }
  Qor::Ptr<FanTrayDir> const& fanTrayDir() const { return fanTrayDir_; }
  Qor::Ptr<Hardware::Phy::StatusPtrDir const> const& phyStatusDir() const { return phyStatusDir_; }
  void phyStatusDirIs(Qor::Ptr<Hardware::Phy::StatusPtrDir const> p) {
    phyStatusDir_ = std::move(p);
  }
  Qor::Ptr<Redundancy::RedundancyStatus const> const& supervisorRedundancyStatus() const {
    return supervisorRedundancyStatus_;
  }
  void supervisorRedundancyStatusIs(Qor::Ptr<Redundancy::RedundancyStatus const> p) {
    supervisorRedundancyStatus_ = std::move(p);
  }
  Qor::Ptr<PolicyStateMachine> const& policyStateMachine() const { return policyStateMachine_; }

  Qor::Ptr<FanTrayDir> fanTrayDirIs(Qor::Name const& name);
  Qor::Ptr<FanTrayDir> fanTrayDirDel();
  Qor::Ptr<PolicyStateMachine> policyStateMachineIs(LUMIVAR_POLICY_INPUT_PARAMS);
  Qor::Ptr<PolicyStateMachine> policyStateMachineDel();

 private:
  // Own attributes in declaration order; members are released in reverse.
  Qor::Ptr<Led::Config> ledConfig_;
  Qor::Ptr<Led::Set> ledSystemSet_;
  Qor::Ptr<Led::Set> ledBeaconSet_;
  Qor::Ptr<Hardware::Led::LedSystemConfigDir> ledHwConfig_;
  Qor::Ptr<Environment::Cooling::Status> fanStatus_;
  Qor::Ptr<Interface::AllEthPhyIntfConfigDir> portConfig_;
  Qor::Ptr<Interface::AllEthPhyIntfStatusDir> portStatus_;
  Qor::Ptr<Environment::Power::Status> powerStatus_;
  Qor::Ptr<Hardware::Card::Status> cardStatus_;
  Qor::Ptr<Environment::Thermostat::Status const> thermostatStatus_;
  Qor::Ptr<FanTrayDir> fanTrayDir_;
  Qor::Ptr<Hardware::Phy::StatusPtrDir const> phyStatusDir_;
  Qor::Ptr<Redundancy::RedundancyStatus const> supervisorRedundancyStatus_;
  Qor::Ptr<PolicyStateMachine> policyStateMachine_;
};

// The library's one exported entry: a new agent named `name`, all own attributes null.
LUMIVAR_EXPORT Qor::Ptr<Agent> agentFactory(Qor::Name name);

}  // namespace Lumivar
