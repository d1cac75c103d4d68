/*
 * Checks that card address text parses into a loopback host and port, or is refused with an error
 * that quotes the text.
 */
#include "transport/CardAddress.h"

#include <gtest/gtest.h>

namespace transport {
namespace {

TEST(CardAddress, ParsesTheAcceptedForms)
{
    struct Case {
        const char* text;
        const char* expected;  // null: refused
    };
    const Case cases[] = {
        {"127.0.0.1:47150", "127.0.0.1:47150"},
        {"localhost:5000", "127.0.0.1:5000"},
        {":6000", "127.0.0.1:6000"},
        {"6001", "127.0.0.1:6001"},
        {"127.0.0.2:1", "127.0.0.2:1"},
        {"127.0.0.1:0", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0:80", nullptr},
        {"127.0.0.256:80", nullptr},
        {"card:80", nullptr},
        {"127.0.0.1:", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto address = ParseCardAddress(c.text, &error);
        if (c.expected == nullptr) {
            EXPECT_FALSE(address.has_value());
            // The error must quote the refused text so the user sees what was wrong.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        } else {
            ASSERT_TRUE(address.has_value()) << error;
            EXPECT_EQ(address->ToString(), c.expected);
        }
    }
}

} // namespace
} // namespace transport
