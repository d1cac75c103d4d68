// Which mixer implementation serves the card's device: the system's or the card
// host's, and which of them is asked at all.
#include "mixer/model/win32/Win32MixerInterface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace krv5model::test {
namespace {

constexpr char kDevice[] = "Vantrel Wave";

// One scripted implementation: whether it lists the device, and how often it was asked.
struct Script {
    bool lists = false;
    int asked = 0;
};
Script g_system;
Script g_cardHost;

// Each lists one device; a choice needs nothing beyond the count and the names.
template <Script& script>
UINT Count()
{
    ++script.asked;
    return 1;
}

template <Script& script>
MMRESULT Caps(UINT_PTR, LPMIXERCAPSA caps, UINT)
{
    std::strcpy(caps->szPname, script.lists ? kDevice : "Another Mixer");
    return MMSYSERR_NOERROR;
}

const MixerFunctions kSystem = {"system", Count<g_system>, Caps<g_system>, nullptr, nullptr,
                                nullptr,  nullptr,         nullptr,        nullptr};
const MixerFunctions kCardHost = {"card host", Count<g_cardHost>, Caps<g_cardHost>, nullptr, nullptr,
                                  nullptr,     nullptr,           nullptr,          nullptr};

TEST(MixerChoice, ANamedCardHostIsAskedFirstOtherwiseTheSystem)
{
    struct Case {
        const char* what;
        const char* device;
        bool cardHostNamed;
        bool systemLists;
        bool cardHostLists;
        const MixerFunctions* chosen;
        bool systemAsked;
        bool cardHostAsked;
    };
    const Case cases[] = {
        {"named card host that lists it", kDevice, true, true, true, &kCardHost, false, true},
        {"named card host without it", kDevice, true, true, false, &kSystem, true, true},
        {"nothing named, the system lists it", kDevice, false, true, true, &kSystem, true, false},
        {"nothing named, the system lacks it", kDevice, false, false, true, &kCardHost, true, false},
        {"neither lists it", kDevice, true, false, false, &kCardHost, true, true},
        {"no name", nullptr, true, true, true, &kCardHost, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_system = {c.systemLists, 0};
        g_cardHost = {c.cardHostLists, 0};
        EXPECT_EQ(&ChooseMixerFunctions(c.device, c.cardHostNamed, kSystem, kCardHost), c.chosen);
        EXPECT_EQ(g_system.asked > 0, c.systemAsked);
        EXPECT_EQ(g_cardHost.asked > 0, c.cardHostAsked);
    }
}

} // namespace
} // namespace krv5model::test
