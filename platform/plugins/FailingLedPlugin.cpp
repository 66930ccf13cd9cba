// An LED plugin whose entry refuses to start: the loader must report the failure and go on.
#include "platform/host/LedPluginLoader.h"

extern "C" int lumivarLedPluginInit(Led::PluginContext*) { return 3; }
