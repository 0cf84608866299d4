// A shared library with a ".hma" name that exports nothing of the plug-in contract.
extern "C" int NotAPluginAtAll() { return 42; }
