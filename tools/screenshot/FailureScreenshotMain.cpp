// The main of every GUI test program: GoogleTest as usual, and when a test fails the
// screen as it was at that moment, written next to the test log, so a failure can be seen.
#include "tools/screenshot/Screenshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A file name of the test's own: its suite and name, with what a file name cannot hold replaced.
std::string ShotName(const testing::TestInfo& test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|') {
            c = '_';
        }
    }
    return name + ".failed.bmp";
}

class FailureScreenshot : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        if (!test.result()->Failed()) {
            return;
        }
        const char* const folder = std::getenv("KRV5_FAILURE_SHOT_DIR");
        const std::string path =
            (folder != nullptr && *folder != '\0' ? std::string(folder) + "/" : std::string()) +
            ShotName(test);
        if (WriteScreenImage(path)) {
            std::printf("screen at the failure: %s\n", path.c_str());
        } else {
            std::printf("screen at the failure could not be written to %s\n", path.c_str());
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FailureScreenshot);
    return RUN_ALL_TESTS();
}
