// A small chassis wired to an agent for the schema tests: the agent holds the chassis's inputs,
// its fan-tray directory and a state machine built over them (not initialised, so no handler
// writes anything), and is registered as the object root "lumivar".
//
//   Lumivar::Test::Wired w;
//   auto sm = w.smIf();                        // generic interface of the state machine
//   expectError<Qor::GenericIfTypeException>([&] { ... }, "led");
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/Agent.h"
#include "platform/qor/GenericIf.h"
#include "tests/support/MountedChassis.h"

namespace Lumivar::Test {

struct Wired {
  Wired();
  ~Wired();

  Chassis c;
  Qor::Ptr<Agent> agent;

  Qor::Ptr<Qor::GenericIf> agentIf(bool readOnly = false) const;
  Qor::Ptr<Qor::GenericIf> smIf(bool readOnly = false) const;
  Qor::Ptr<Qor::GenericIf> dirIf(bool readOnly = false) const;
  Qor::Ptr<Qor::GenericIf> trayIf(std::string const& name, bool readOnly = false) const;
};

// Registers the schema as loading the library does (once per process).
void schemaLoaded();

// Runs f, which must throw E with exactly `text`.
template <class E>
void expectError(std::function<void()> const& f, std::string const& text) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected \"" << text << "\"";
  } catch (E const& e) {
    EXPECT_EQ(e.text().stringValue(), text);
  }
}

}  // namespace Lumivar::Test
