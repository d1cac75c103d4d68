#include "mixer/pages/MixerPageHost.h"

namespace {

// One host per process, like the framework's application object; the user-interface
// thread is the only one that reaches it.
IMixerPageHost* g_host = nullptr;

} // namespace

IMixerPageHost* MixerPageHost() { return g_host; }

void SetMixerPageHost(IMixerPageHost* host) { g_host = host; }
