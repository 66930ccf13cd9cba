// A shared object that looks like an LED plugin but defines no entry: the loader must report
// it and go on.
extern "C" __attribute__((visibility("default"))) int lumivarNoEntryLedPluginVersion() { return 1; }
