// The registry key class: its roots, its readers and writers with and without a relative
// path, and counting and naming values.
#include "TestRegistryKey.h"
#include "mixer/app/RegistryKey.h"

#include <set>
#include <string>

namespace {

using RegistryKey = TestRegistryKey;

TEST_F(RegistryKey, TakesOnlyTheFiveRootsItCanOpen)
{
    // Each of these roots must be accepted and then reported back by GetRoot.
    const HKEY allowed[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                            HKEY_CURRENT_CONFIG};
    for (const HKEY root : allowed) {
        CRegistryKey key;
        EXPECT_TRUE(key.SetLocation(root, "Software"));
        EXPECT_EQ(key.GetRoot(), root);
    }
    // Each of these roots is refused, and the key keeps the root and path it had before, which is
    // why every try starts from HKEY_LOCAL_MACHINE with the path "Before".
    for (const HKEY root : {HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA, static_cast<HKEY>(nullptr)}) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, "Before");
        EXPECT_FALSE(key.SetLocation(root, "After"));
        EXPECT_EQ(key.GetRoot(), HKEY_LOCAL_MACHINE);
        EXPECT_EQ(key.GetPath(), "Before");
    }
}

TEST_F(RegistryKey, AWriteCreatesTheMissingKeyAndEveryLevelAboveIt)
{
    // Path() is this test's own key; the assertion below makes sure the write has to create it.
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    ASSERT_FALSE(KeyExists(Path()));
    // The third argument is a path relative to the key, and the write creates Path(), "one" and
    // "two" in a single step.
    EXPECT_TRUE(key.WriteDword("Level", 7, "one\\two"));
    EXPECT_TRUE(KeyExists(Path("one\\two")));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(RawValue(Path("one\\two"), "Level", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // The value 7 is stored as four little-endian bytes: 07 00 00 00.
    EXPECT_EQ(data, std::string("\x07\0\0\0", 4));

    DWORD value = 0;
    EXPECT_TRUE(key.ReadDword("Level", &value, "one\\two"));
    EXPECT_EQ(value, 7u);
    // Without the relative path, the read looks in Path() itself, where Level does not exist.
    EXPECT_FALSE(key.ReadDword("Level", &value)) << "the value lives in the relative key only";
}

TEST_F(RegistryKey, ReadersFailOnAMissingKeyOrValueAndLeaveTheirOutputs)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    // These sentinels show whether a failed read wrote to its output anyway.
    DWORD value = 0x55;
    char text[8] = "kept";
    BYTE bytes[4] = {1, 2, 3, 4};
    DWORD size = sizeof bytes;
    EXPECT_FALSE(key.ReadDword("Missing", &value));
    EXPECT_FALSE(key.ReadString("Missing", text, sizeof text));
    EXPECT_FALSE(key.ReadBinary("Missing", bytes, &size));
    // The reads above fail because the key is missing; once "Other" creates the key, the read
    // fails because the value is missing.
    ASSERT_TRUE(key.WriteDword("Other", 1));
    EXPECT_FALSE(key.ReadDword("Missing", &value));
    EXPECT_EQ(value, 0x55u);
    EXPECT_STREQ(text, "kept");
}

TEST_F(RegistryKey, ADwordIsExactlyFourBytes)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    const BYTE two[2] = {1, 2};
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Raw REG_BINARY values of 2 and 8 bytes are written directly; ReadDword accepts only a size
    // of exactly 4.
    SetRaw(Path(), "Short", REG_BINARY, two, sizeof two);
    SetRaw(Path(), "Long", REG_BINARY, eight, sizeof eight);
    DWORD value = 0x55;
    EXPECT_FALSE(key.ReadDword("Short", &value));
    EXPECT_FALSE(key.ReadDword("Long", &value));
    EXPECT_EQ(value, 0x55u);
    EXPECT_FALSE(key.ReadDword("Short", nullptr));
}

TEST_F(RegistryKey, TextIsStoredWithItsZeroAndReadOnlyWhenItFits)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    ASSERT_TRUE(key.WriteString("Name", "Harbor"));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(RawValue(Path(), "Name", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The six letters and the terminating zero make 7 stored bytes.
    EXPECT_EQ(data, std::string("Harbor\0", 7));

    char text[7];
    // A buffer of 7 holds "Harbor" plus its zero exactly; a buffer of 6 is one byte short and the
    // read fails.
    EXPECT_TRUE(key.ReadString("Name", text, sizeof text));
    EXPECT_STREQ(text, "Harbor");
    char small[6];
    EXPECT_FALSE(key.ReadString("Name", small, sizeof small));
    EXPECT_FALSE(key.WriteString("Null", nullptr));

    // Text another program stored without its zero still reads as text.
    SetRaw(Path(), "Bare", REG_SZ, "abc", 3);
    char bare[8];
    // The reader adds the missing zero, so the 3 stored bytes need 4 bytes of room: 8 succeeds and
    // 3 fails.
    EXPECT_TRUE(key.ReadString("Bare", bare, sizeof bare));
    EXPECT_STREQ(bare, "abc");
    char exact[3];
    EXPECT_FALSE(key.ReadString("Bare", exact, sizeof exact)) << "no room for the zero";
}

TEST_F(RegistryKey, BinaryDataRoundTripsAndNeedsABufferAndASize)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    // sizeof set is 24, and the bytes not listed are zero; they must round-trip too.
    const BYTE set[24] = {0x41, 0x41, 0x50, 0, 0xB9, 0xB9, 0xB9, 0, 0xFF, 0, 0, 0, 9};
    ASSERT_TRUE(key.WriteBinary("Set", set, sizeof set, "User sets"));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(RawValue(Path("User sets"), "Set", &type, &data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

    BYTE read[32] = {};
    DWORD size = sizeof read;
    // size goes in as the capacity, 32, and comes back as the number of bytes read, 24.
    ASSERT_TRUE(key.ReadBinary("Set", read, &size, "User sets"));
    EXPECT_EQ(size, sizeof set);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), size), std::string(reinterpret_cast<const char*>(set), 24));
    EXPECT_FALSE(key.ReadBinary("Set", nullptr, &size, "User sets"));
    EXPECT_FALSE(key.ReadBinary("Set", read, nullptr, "User sets"));
    // A capacity of 4 is below the 24 stored bytes.
    size = 4;
    EXPECT_FALSE(key.ReadBinary("Set", read, &size, "User sets")) << "a buffer too small for the value";
}

TEST_F(RegistryKey, DeletingAValueRemovesOnlyThatValue)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    ASSERT_TRUE(key.WriteDword("A", 1));
    ASSERT_TRUE(key.WriteDword("B", 2));
    EXPECT_TRUE(key.DeleteValue("A"));
    DWORD value = 0;
    EXPECT_FALSE(key.ReadDword("A", &value));
    EXPECT_TRUE(key.ReadDword("B", &value));
    // A second delete of the same value fails, and so does a delete under a relative key that does
    // not exist.
    EXPECT_FALSE(key.DeleteValue("A")) << "already gone";
    EXPECT_FALSE(key.DeleteValue("A", "missing key"));
}

TEST_F(RegistryKey, CountsValuesAndSubkeysAndMinusOneForAKeyThatIsNotThere)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    // Gives -1 while Path() does not exist, which differs from an existing key with nothing in it;
    // Sub1's subkey count below gives 0.
    EXPECT_EQ(key.Count(CRegistryKey::Values), -1);
    EXPECT_EQ(key.Count(CRegistryKey::SubKeys), -1);
    ASSERT_TRUE(key.WriteDword("A", 1));
    ASSERT_TRUE(key.WriteString("B", "b"));
    ASSERT_TRUE(key.WriteDword("C", 3, "Sub1"));
    ASSERT_TRUE(key.WriteDword("D", 4, "Sub2"));
    // Only A and B count as values here, because C and D live in the subkeys that the relative
    // writes created.
    EXPECT_EQ(key.Count(CRegistryKey::Values), 2);
    EXPECT_EQ(key.Count(CRegistryKey::SubKeys), 2);
    EXPECT_EQ(key.Count(CRegistryKey::Values, "Sub1"), 1);
    EXPECT_EQ(key.Count(CRegistryKey::SubKeys, "Sub1"), 0);
    // A kind other than Values or SubKeys gives 0 for an existing key, not -1.
    EXPECT_EQ(key.Count(2), 0) << "no such kind";
    EXPECT_EQ(key.Count(CRegistryKey::Values, "Sub3"), -1);
}

TEST_F(RegistryKey, NamesEachValueByIndexAndNoneBeyondTheCount)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    for (const char* name : {"Dark", "Light", "Ocean"}) {
        ASSERT_TRUE(key.WriteDword(name, 0, "User sets"));
    }
    // The names are collected into a set, so the check does not depend on the order in which the
    // index walks the values.
    std::set<std::string> names;
    for (int index = 0; index < 3; ++index) {
        char name[32] = {};
        ASSERT_TRUE(key.GetValueName(index, name, sizeof name, "User sets"));
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Dark", "Light", "Ocean"}));
    char name[32] = "kept";
    // An index equal to the count, a negative index and a missing key all fail and leave name
    // untouched.
    EXPECT_FALSE(key.GetValueName(3, name, sizeof name, "User sets"));
    EXPECT_FALSE(key.GetValueName(-1, name, sizeof name, "User sets"));
    EXPECT_FALSE(key.GetValueName(0, name, sizeof name, "No sets"));
    EXPECT_STREQ(name, "kept");
    char tiny[3];
    // Every name has at least four letters and so needs five bytes with its zero.
    EXPECT_FALSE(key.GetValueName(0, tiny, sizeof tiny, "User sets")) << "no name fits in 3 bytes";
}

TEST_F(RegistryKey, CreatesASubkeyOnlyUnderAKeyThatExists)
{
    const CRegistryKey key(HKEY_CURRENT_USER, Path());
    // Unlike the writers, CreateSubKey does not create the key it works under.
    EXPECT_FALSE(key.CreateSubKey("Child"));
    EXPECT_FALSE(KeyExists(Path("Child")));
    CreateKey(Path());
    EXPECT_TRUE(key.CreateSubKey("Child"));
    // The second argument is the relative path under which the new subkey is made.
    EXPECT_TRUE(key.CreateSubKey("Grandchild", "Child"));
    EXPECT_TRUE(KeyExists(Path("Child\\Grandchild")));
    EXPECT_FALSE(key.CreateSubKey(nullptr));
}

} // namespace
