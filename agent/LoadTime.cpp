#include "agent/TypeRegistration.h"

namespace Lumivar {
namespace {

// Loading the library registers the four types (type tree, descriptors, schema) and gives the
// palette its defaults, before any host call.
struct LoadTime {
  LoadTime() { Schema::loadTimeInitialisation(); }
};
LoadTime const loadTime;

}  // namespace
}  // namespace Lumivar
