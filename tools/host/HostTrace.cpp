#include "tools/host/HostTrace.h"

#include <cstdlib>

#include "platform/qor/Trace.h"

namespace Lumivar::Host {

bool hostTraceIs(std::string const& option, std::string* error) {
  // The framework reads QOR_TRACE when its first facility is made (and reports it there when
  // malformed); applying it again after the default keeps it on top, whenever that was.
  Qor::traceEnable(kHostTraceDefault);
  if (char const* env = std::getenv("QOR_TRACE")) Qor::traceEnable(env);
  return option.empty() || Qor::traceEnable(option, error);
}

}  // namespace Lumivar::Host
