// The colour sets in the registry: what is a set (exactly 24 bytes), the order and
// names of the user's sets, renaming and deleting.
#include "mixer/toolkit/CoolBuiltInColorSets.h"
#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/tests/ColourSetTestKey.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using toolkittest::ColourSetTestKey;
using toolkittest::MarkedSet;

// Subkey holding the user's sets under the test key; the default sets sit under "Default sets".
constexpr char kUserSets[] = "User sets";

class ColourSetStoreTest : public ::testing::Test {
protected:
    ColourSetTestKey m_key;
    // Built from m_key, which is declared first and so constructed first. Swapping the two members
    // would call Store() on an unconstructed key.
    CCoolColorSetStore m_store = m_key.Store();
};

TEST_F(ColourSetStoreTest, AMissingKeyHasNoSetsAndWritingCreatesIt)
{
    // The key does not exist yet, so listing and Exists must treat an absent key as holding no
    // sets.
    EXPECT_TRUE(m_store.UserSetNames().empty());
    EXPECT_FALSE(m_store.Exists("Mine"));
    const CoolColorSet set = MarkedSet(0x20);
    ASSERT_TRUE(m_store.Write("Mine", set));
    CoolColorSet read = {};
    ASSERT_TRUE(m_store.Read("Mine", &read));
    EXPECT_EQ(read, set);
    // Read back raw to pin the stored format: 6 × 4 = 24 bytes.
    EXPECT_EQ(m_key.ReadRaw(kUserSets, "Mine").size(), 24u) << "six 32-bit words";
    EXPECT_EQ(m_store.UserSetNames(), std::vector<std::string>{"Mine"});
}

TEST_F(ColourSetStoreTest, OnlyAValueOfExactly24BytesIsASetAndNothingPastItsEndIsRead)
{
    struct Case {
        const char* name;
        size_t size;
        bool isSet;
    };
    // Sizes on both sides of 24, plus zero. The bytes count 1, 2, 3…, so a read that took the
    // wrong bytes would show in the memcmp.
    const Case cases[] = {{"Empty", 0, false}, {"Short", 20, false}, {"Exact", 24, true},
                          {"Long", 28, false}, {"Much longer", 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes(c.size);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<BYTE>(i + 1);
        }
        m_key.WriteRaw(kUserSets, c.name, bytes);
        m_key.WriteRaw("Default sets", c.name, bytes);
        // Marked so that a refused read which touched the output can be told apart.
        const CoolColorSet untouched = MarkedSet(0xEE);
        CoolColorSet read = untouched;
        EXPECT_EQ(m_store.Read(c.name, &read), c.isSet);
        CoolColorSet readDefault = untouched;
        EXPECT_EQ(m_store.ReadDefault(c.name, &readDefault), c.isSet);
        if (c.isSet) {
            EXPECT_EQ(std::memcmp(&read, bytes.data(), 24), 0);
            EXPECT_EQ(readDefault, read);
        } else {
            EXPECT_EQ(read, untouched) << "a refused value leaves the output alone";
            EXPECT_EQ(readDefault, untouched);
        }
        // Exists looks only at the name, so damaged values still count.
        EXPECT_TRUE(m_store.Exists(c.name)) << "a damaged set still holds its name";
    }
    // A null output is refused even for a valid set.
    EXPECT_FALSE(m_store.Read("Exact", nullptr));
}

TEST_F(ColourSetStoreTest, NamesComeInTheRegistrysOrderAndCompareWithoutCase)
{
    // Written in mixed case and not in alphabetical order, so neither sorting nor case folding
    // could pass by luck.
    for (const char* name : {"Zebra", "alpha", "Middle"}) {
        m_store.Write(name, MarkedSet(1));
    }
    // The registry's own enumeration is the order.
    std::vector<std::string> expected;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(m_key.Path()) + "\\User sets").c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char name[256];
    for (DWORD i = 0;; ++i) {
        // Reset each pass because RegEnumValueA overwrites it with the length of the name it
        // wrote. Otherwise a short name would make the next, longer one fail and end the loop
        // early.
        DWORD length = sizeof name;
        // Any error ends the walk; normally it is ERROR_NO_MORE_ITEMS after the last value.
        if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        expected.emplace_back(name);
    }
    RegCloseKey(key);
    EXPECT_EQ(m_store.UserSetNames(), expected);
    EXPECT_EQ(expected.size(), 3u);
    // Exists compares whole names without case, so a prefix does not match.
    EXPECT_TRUE(m_store.Exists("ZEBRA"));
    EXPECT_FALSE(m_store.Exists("Zebr"));
}

TEST_F(ColourSetStoreTest, RenamingMovesTheSetAndAChangeOfCaseKeepsIt)
{
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> names; // after
    };
    // Every case runs on the same key and deletes its set at the end, so the next case starts
    // empty. A rename that changes only case must leave one set under the new spelling.
    const Case cases[] = {
        {"mine", "Yours", {"Yours"}},
        {"mine", "Mine", {"Mine"}}, // the registry takes both for one name
        {"mine", "MINE", {"MINE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(m_store.Write(c.from, MarkedSet(0x42)));
        EXPECT_TRUE(m_store.Rename(c.from, c.to));
        EXPECT_EQ(m_store.UserSetNames(), c.names);
        CoolColorSet read = {};
        EXPECT_TRUE(m_store.Read(c.to, &read));
        EXPECT_EQ(read, MarkedSet(0x42));
        m_store.Delete(c.to);
    }
}

TEST_F(ColourSetStoreTest, RenamingOverAnotherSetReplacesItAndADamagedOrMissingSetIsNotMoved)
{
    m_store.Write("Old", MarkedSet(1));
    m_store.Write("Taken", MarkedSet(2));
    // The target's old contents are replaced by the source's, and the source name is gone.
    EXPECT_TRUE(m_store.Rename("Old", "Taken"));
    CoolColorSet read = {};
    ASSERT_TRUE(m_store.Read("Taken", &read));
    EXPECT_EQ(read, MarkedSet(1));
    EXPECT_FALSE(m_store.Exists("Old"));

    // Ten bytes is not a set, so renaming it fails and leaves it in place. A source that does not
    // exist and an empty new name also fail, and none of the three creates the target.
    m_key.WriteRaw(kUserSets, "Broken", std::vector<BYTE>(10, 7));
    EXPECT_FALSE(m_store.Rename("Broken", "Fixed"));
    EXPECT_FALSE(m_store.Rename("Nothing", "Fixed"));
    EXPECT_FALSE(m_store.Rename("Taken", ""));
    EXPECT_FALSE(m_store.Exists("Fixed"));
    EXPECT_EQ(m_key.ReadRaw(kUserSets, "Broken").size(), 10u) << "left as it was";
    EXPECT_TRUE(m_store.Exists("Taken"));
}

TEST_F(ColourSetStoreTest, RandomSetsTakeTwoDrawsPerColourInTheirOrderWithReflections)
{
    // The draw lambda captures nothing, so its counter is a static. It is reset here so the draws
    // start at 0 on every run.
    static int counter = 0;
    counter = 0;
    const coolsets::RandomDraw draw = [] { return counter++; };
    const CoolColorSet set = coolsets::RandomSet(draw);
    // Draws 0,1 background; 2,3 static controls; 4,5 peak high; 6,7 peak low; 8,9 text.
    const auto colour = [](int first) { return static_cast<COLORREF>(first * 32768 + first + 1); };
    EXPECT_EQ(set.colours[CoolColorSet::kBackground], colour(0));
    EXPECT_EQ(set.colours[CoolColorSet::kStaticControls], colour(2));
    EXPECT_EQ(set.colours[CoolColorSet::kPeakHigh], colour(4));
    EXPECT_EQ(set.colours[CoolColorSet::kPeakLow], colour(6));
    EXPECT_EQ(set.colours[CoolColorSet::kText], colour(8));
    EXPECT_EQ(set.renderMode, 9u);
    // 0x7FFF on both draws fills 30 bits; only the low 24 survive, giving 0xFFFFFF.
    EXPECT_EQ(coolsets::RandomColour([] { return 0x7FFF; }), 0xFFFFFFu & ((0x7FFFu << 15) | 0x7FFF))
        << "24 bits only";
}

} // namespace
