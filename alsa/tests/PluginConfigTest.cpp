/*
 * Table-driven check of ResolveConfig: each case gives an optional address and card as the
 * plugin's definition would, plus the address and timeout variables, and then either compares the
 * resolved address, card and call timeout or, for a refused case, looks for a fragment in the
 * error text.
 */
#include "alsa/PluginConfig.h"

#include <gtest/gtest.h>

namespace krv5alsa {
namespace {

struct Case {
    const char* name;
    std::optional<std::string> address;
    std::optional<long> card;
    const char* addressVariable;
    const char* timeoutVariable;
    std::string expectedAddress;  // empty: refused
    unsigned expectedCard;
    // The timeout variable is read in seconds: "0.5" gives 500 ms, and "0" gives 0, which the case
    // calls no limit.
    uint32_t expectedTimeoutMs;
    const char* errorPart;
};

TEST(PluginConfig, TheDefinitionWinsOverTheEnvironmentAndBadValuesAreRefusedWithTheirName)
{
    const Case cases[] = {
        {"defaults", std::nullopt, std::nullopt, nullptr, nullptr, "127.0.0.1:47150", 0, kDefaultCallTimeoutMs, ""},
        {"environment", std::nullopt, std::nullopt, "127.0.0.1:5000", "0.5", "127.0.0.1:5000", 0, 500, ""},
        {"definition first", std::string("localhost:6000"), 2, "127.0.0.1:5000", nullptr, "127.0.0.1:6000", 2,
         kDefaultCallTimeoutMs, ""},
        {"no limit", std::nullopt, std::nullopt, nullptr, "0", "127.0.0.1:47150", 0, 0, ""},
        {"bad field", std::string("nowhere"), std::nullopt, nullptr, nullptr, "", 0, 0, "the field 'address' 'nowhere'"},
        {"bad variable", std::nullopt, std::nullopt, "1.2.3:x", nullptr, "", 0, 0, "$KRV5_CARD '1.2.3:x'"},
        {"card too high", std::nullopt, 4, nullptr, nullptr, "", 0, 0, "takes 0 to 3, not 4"},
        {"negative card", std::nullopt, -1, nullptr, nullptr, "", 0, 0, "not -1"},
        {"bad timeout", std::nullopt, std::nullopt, nullptr, "soon", "", 0, 0, "$KRV5_CARD_TIMEOUT 'soon'"},
    };
    for (const Case& c : cases) {
        // Every case runs inside this one test, so the trace names the case that a failed
        // expectation belongs to.
        SCOPED_TRACE(c.name);
        PluginConfig config;
        std::string error;
        const bool ok = ResolveConfig(c.address, c.card, c.addressVariable, c.timeoutVariable, &config, &error);
        if (c.expectedAddress.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(config.address.ToString(), c.expectedAddress);
        EXPECT_EQ(config.card, c.expectedCard);
        EXPECT_EQ(config.callTimeoutMs, c.expectedTimeoutMs);
    }
}

} // namespace
} // namespace krv5alsa
