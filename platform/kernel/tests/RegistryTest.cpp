/*
 * Tests the host registry through the Zw key calls and the kernel::Registry helpers. Before each
 * test the fixture clears the registry and stores a DWORD "Existing" under kKeyPath. Handles from
 * Open, and those a test pushes into handles_, are closed in TearDown before a final clear. Set
 * and QueryPartial wrap value names in owned strings for the Zw calls. RegistryFileTest adds a
 * per-test file in the test temp folder for Registry::Open, covering reload, refusal of a
 * malformed file and refusal of a path that cannot be written.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr std::u16string_view kKeyPath = u"\\Registry\\Machine\\Software\\Test";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kernel::Registry::Clear();
        kernel::Registry::SetDword(kKeyPath, u"Existing", 1);
    }
    void TearDown() override
    {
        for (HANDLE handle : handles_) {
            ZwClose(handle);
        }
        kernel::Registry::Clear();
    }

    HANDLE Open(std::u16string_view path, ACCESS_MASK access, HANDLE root = nullptr)
    {
        // The owned string holds the storage that name.Get() points into, and it lives until
        // ZwOpenKey has returned.
        kernel::OwnedUnicodeString name{std::u16string(path)};
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, name.Get(), OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, root, nullptr);
        HANDLE handle = nullptr;
        // EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_EQ(ZwOpenKey(&handle, access, &attributes), STATUS_SUCCESS);
        // Recorded so TearDown closes it.
        handles_.push_back(handle);
        return handle;
    }

    NTSTATUS Set(HANDLE key, std::u16string_view name, ULONG type, const std::vector<UCHAR>& data)
    {
        kernel::OwnedUnicodeString valueName{std::u16string(name)};
        // ZwSetValueKey takes a non-const data pointer.
        return ZwSetValueKey(key, valueName.Get(), 0, type, const_cast<UCHAR*>(data.data()),
                             static_cast<ULONG>(data.size()));
    }

    NTSTATUS QueryPartial(HANDLE key, std::u16string_view name, std::vector<UCHAR>& buffer, ULONG* resultLength)
    {
        kernel::OwnedUnicodeString valueName{std::u16string(name)};
        return ZwQueryValueKey(key, valueName.Get(), KeyValuePartialInformation, buffer.data(),
                               static_cast<ULONG>(buffer.size()), resultLength);
    }

    std::vector<HANDLE> handles_;
};

TEST_F(RegistryTest, PartialInformationReportsTypeAndExactDataLength)
{
    struct Case {
        const char16_t* name;
        ULONG type;
        std::vector<UCHAR> data;
    };
    const Case cases[] = {
        {u"Dword", REG_DWORD, {0x50, 0x60, 0, 0}},
        {u"Eight", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"Text", REG_SZ, {'4', 0, '4', 0, 0, 0}},
        {u"Empty", REG_BINARY, {}},
    };
    HANDLE key = Open(kKeyPath, KEY_ALL_ACCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(kernel::ToUtf8(c.name));
        ASSERT_EQ(Set(key, c.name, c.type, c.data), STATUS_SUCCESS);
        std::vector<UCHAR> buffer(64);
        ULONG resultLength = 0;
        ASSERT_EQ(QueryPartial(key, c.name, buffer, &resultLength), STATUS_SUCCESS);
        const auto* info = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer.data());
        EXPECT_EQ(info->Type, c.type);
        EXPECT_EQ(info->DataLength, c.data.size());
        // The header up to Data plus the data; for "Eight" that is the offset plus 8.
        EXPECT_EQ(resultLength, offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data) + c.data.size());
        EXPECT_EQ(std::vector<UCHAR>(info->Data, info->Data + info->DataLength), c.data);
    }
}

TEST_F(RegistryTest, ShortBuffersAreReportedAsThePlatformDoes)
{
    HANDLE key = Open(kKeyPath, KEY_ALL_ACCESS);
    ASSERT_EQ(Set(key, u"Eight", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}), STATUS_SUCCESS);
    // The exact size a partial-information query needs for the 8-byte value.
    const ULONG full = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data) + 8;
    struct Case {
        ULONG length;
        NTSTATUS status;
    };
    // 4 bytes cannot hold the three-ULONG header, so the status is BUFFER_TOO_SMALL; one byte
    // short of full holds the header but not all data, so BUFFER_OVERFLOW; full succeeds.
    for (const Case c : {Case{4, STATUS_BUFFER_TOO_SMALL}, Case{full - 1, STATUS_BUFFER_OVERFLOW}, Case{full, STATUS_SUCCESS}}) {
        std::vector<UCHAR> buffer(c.length);
        ULONG resultLength = 0;
        EXPECT_EQ(QueryPartial(key, u"Eight", buffer, &resultLength), c.status) << c.length;
        // In every case the needed size is reported.
        EXPECT_EQ(resultLength, full);
    }
    std::vector<UCHAR> buffer(64);
    ULONG resultLength = 0;
    EXPECT_EQ(QueryPartial(key, u"Missing", buffer, &resultLength), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(RegistryTest, KeysAreCreatedRelativeToAnOpenKeyAndNamesIgnoreCase)
{
    // The path differs in case from kKeyPath yet opens the same key.
    HANDLE parent = Open(u"\\REGISTRY\\machine\\SOFTWARE\\test", KEY_ALL_ACCESS);
    kernel::OwnedUnicodeString subName{u"Settings"};
    OBJECT_ATTRIBUTES attributes;
    // The name is relative: the key is created under the open parent handle.
    InitializeObjectAttributes(&attributes, subName.Get(), OBJ_CASE_INSENSITIVE, parent, nullptr);
    HANDLE sub = nullptr;
    ULONG disposition = 0;
    ASSERT_EQ(ZwCreateKey(&sub, KEY_ALL_ACCESS, &attributes, 0, nullptr, REG_OPTION_NON_VOLATILE, &disposition),
              STATUS_SUCCESS);
    handles_.push_back(sub);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(Set(sub, u"WMFrontVol", REG_DWORD, {0x50, 0x60, 0, 0}), STATUS_SUCCESS);
    // The four bytes read little-endian give 0x6050, and lowercase key and value names find them.
    EXPECT_EQ(kernel::Registry::QueryDword(std::u16string(kKeyPath) + u"\\settings", u"wmfrontvol"), 0x6050u);

    HANDLE again = nullptr;
    // Same attributes again, so the key now exists and is opened instead.
    ASSERT_EQ(ZwCreateKey(&again, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition), STATUS_SUCCESS);
    handles_.push_back(again);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    kernel::OwnedUnicodeString orphan{u"\\Registry\\Machine\\NoParent\\Child"};
    InitializeObjectAttributes(&attributes, orphan.Get(), OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE none = nullptr;
    // The parent is missing, so the create fails; a null disposition pointer is accepted.
    EXPECT_EQ(ZwCreateKey(&none, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), STATUS_OBJECT_PATH_NOT_FOUND);
}

TEST_F(RegistryTest, AccessIsCheckedAgainstWhatTheHandleWasOpenedFor)
{
    HANDLE readOnly = Open(kKeyPath, KEY_READ);
    // The handle was opened for reading only, so a write is refused while a read on it succeeds.
    EXPECT_EQ(Set(readOnly, u"Value", REG_DWORD, {1, 0, 0, 0}), STATUS_ACCESS_DENIED);
    std::vector<UCHAR> buffer(64);
    ULONG resultLength = 0;
    EXPECT_EQ(QueryPartial(readOnly, u"Existing", buffer, &resultLength), STATUS_SUCCESS);
}

TEST_F(RegistryTest, DeletedKeyRefusesFurtherUse)
{
    HANDLE key = Open(kKeyPath, KEY_ALL_ACCESS);
    ASSERT_EQ(ZwDeleteKey(key), STATUS_SUCCESS);
    // The handle still refers to the key after deletion, and any use reports the key deleted.
    EXPECT_EQ(Set(key, u"Value", REG_DWORD, {1, 0, 0, 0}), STATUS_KEY_DELETED);
    EXPECT_FALSE(kernel::Registry::KeyExists(kKeyPath));
}

TEST_F(RegistryTest, EnumerationGivesValuesInCreationOrder)
{
    HANDLE key = Open(kKeyPath, KEY_ALL_ACCESS);
    // "Existing" from SetUp is index 0, so "Second" is index 1.
    ASSERT_EQ(Set(key, u"Second", REG_DWORD, {2, 0, 0, 0}), STATUS_SUCCESS);
    std::array<UCHAR, 128> buffer{};
    ULONG resultLength = 0;
    ASSERT_EQ(ZwEnumerateValueKey(key, 1, KeyValueFullInformation, buffer.data(), buffer.size(), &resultLength),
              STATUS_SUCCESS);
    const auto* info = reinterpret_cast<const KEY_VALUE_FULL_INFORMATION*>(buffer.data());
    // NameLength counts bytes, so it is halved for the number of UTF-16 units.
    EXPECT_EQ(std::u16string_view(info->Name, info->NameLength / 2), u"Second");
    // DataOffset is measured from the start of the buffer.
    EXPECT_EQ(buffer[info->DataOffset], 2);
    // Index 2 is past the last value.
    EXPECT_EQ(ZwEnumerateValueKey(key, 2, KeyValueBasicInformation, buffer.data(), buffer.size(), &resultLength),
              STATUS_NO_MORE_ENTRIES);
}

class RegistryFileTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The file name carries the test name so tests do not share a file, and any file left from
        // an earlier run is removed.
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("krv5-registry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove(path_);
    }
    void TearDown() override
    {
        RegistryTest::TearDown();
        std::filesystem::remove(path_);
    }
    std::filesystem::path path_;
};

TEST_F(RegistryFileTest, ValuesSurviveAReloadFromTheFile)
{
    // Opening attaches the registry to the file, so later changes are saved to it.
    ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
    kernel::Registry::SetDword(u"\\Registry\\Machine\\Cards\\0000\\Settings", u"Name with spaces %", 0x12345678);
    // Names with spaces, % and a newline must survive the round trip through the file.
    kernel::Registry::SetString(u"\\Registry\\Machine\\Cards\\0000", u"Line\nBreak", u"text");
    EXPECT_TRUE(std::filesystem::exists(path_));
    // No leftover ".new" file remains after a save.
    EXPECT_FALSE(std::filesystem::exists(path_.string() + ".new"));

    // Clear empties the in-memory tree, so the values seen next can only come from the file.
    kernel::Registry::Clear();
    EXPECT_FALSE(kernel::Registry::KeyExists(u"\\Registry\\Machine\\Cards"));
    ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
    EXPECT_EQ(kernel::Registry::QueryDword(u"\\Registry\\Machine\\Cards\\0000\\Settings", u"Name with spaces %"),
              0x12345678u);
    const auto text = kernel::Registry::QueryValue(u"\\Registry\\Machine\\Cards\\0000", u"Line\nBreak");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, REG_SZ);
    // "text" as UTF-16 with its terminator: 5 × 2 = 10 bytes.
    EXPECT_EQ(text->data.size(), 10u);
}

TEST_F(RegistryFileTest, AMalformedFileIsRefusedAndTheRegistryKept)
{
    std::ofstream(path_) << "something else\n";
    EXPECT_EQ(kernel::Registry::Open(path_.string()), STATUS_FILE_CORRUPT_ERROR);
    // The refused file leaves the existing contents in place.
    EXPECT_EQ(kernel::Registry::QueryDword(kKeyPath, u"Existing"), 1u);
}

// Found at the first saved change, it could only end the process.
TEST_F(RegistryFileTest, AFileThatCannotBeWrittenIsRefusedAtOpen)
{
    // path_ was removed in SetUp, so the folder below it does not exist.
    const std::filesystem::path missingFolder = path_ / "absent" / "settings.reg";
    EXPECT_EQ(kernel::Registry::Open(missingFolder.string()), STATUS_ACCESS_DENIED);
    EXPECT_EQ(kernel::Registry::QueryDword(kKeyPath, u"Existing"), 1u);
    kernel::Registry::SetDword(kKeyPath, u"Later", 2);  // still detached: no file to fail on
}

}  // namespace
