// What generic access can read of one object, as one line: every registered attribute but the
// framework's and the methods, a collection as count/version, an object value as its address.
// Reads change nothing, so two lines taken around an operation tell whether it changed the
// object.
//
//   os << Lumivar::Test::readableState(*smIf);   // "ledSet=0x... led=3/7 ... \n"
#pragma once

#include <string>

#include "platform/qor/GenericIf.h"

namespace Lumivar::Test {

std::string readableState(Qor::GenericIf& g);

}  // namespace Lumivar::Test
