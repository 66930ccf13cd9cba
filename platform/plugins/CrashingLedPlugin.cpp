// An LED plugin whose entry takes the process down: its host must have named it first.
#include <cstdlib>

#include "platform/host/LedPluginLoader.h"

extern "C" int lumivarLedPluginInit(Led::PluginContext*) { std::abort(); }
