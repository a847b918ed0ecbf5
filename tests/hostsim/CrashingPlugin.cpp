// A Vectorworks plug-in that crashes as soon as the host registers it, for
// the simulator's crash path.
#include <csignal>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int plugin_module_ver() { return 1; }
EXPORT int plugin_module_main(int, void*, const void*, void*&, void*) {
    std::raise(SIGSEGV);
    return 0;
}
EXPORT void plugin_module_deinit() {}
