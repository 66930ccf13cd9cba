#include "agent/Agent.h"
#include "policy/Palette.h"

namespace Lumivar {
namespace {

// Loading the library makes the agent buildable by its type name and gives the palette its
// defaults, before any host call.
struct LoadTime {
  LoadTime() {
    Qor::typeIs("Lumivar::Agent", Agent::_fwkType());
    paletteDefaultsIs();
  }
};
LoadTime const loadTime;

}  // namespace
}  // namespace Lumivar
