// The version resources of the built package binaries, read back as the mixer's
// information page and Explorer read them: the fixed file information and the
// strings of the resource's own translation, all from the project's version.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// fileType is the VS_FIXEDFILEINFO dwFileType that the binary must declare.
struct Binary {
    const char* file;
    DWORD fileType;
};

// The ones every Windows build makes; the mixer program joins when it is built.
const Binary kBinaries[] = {
    {"KRV5Api.dll", VFT_DLL},
    {"AsioKRV5.dll", VFT_DLL},
    {"AsioKRV5Cpl.exe", VFT_APP},
    {"krv5ctl.exe", VFT_APP},
#ifdef KRV5_HAS_MIXER_PROGRAM
    {"KRV5Mixer.exe", VFT_APP},
#endif
};

// With no separator in the path, find_last_of gives npos, npos + 1 wraps to 0, and the whole path
// is erased, leaving the bare file name.
std::string BesideThisProgram(const char* file)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + file;
}

class VersionInfo {
public:
    // A size of zero means the file has no version resource or cannot be read. data_ then stays
    // empty and Found() reports false, as it also does when reading the block fails.
    explicit VersionInfo(const std::string& path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size != 0) {
            data_.resize(size);
            if (!GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) {
                data_.clear();
            }
        }
    }

    bool Found() const { return !data_.empty(); }

    const VS_FIXEDFILEINFO* Fixed() const
    {
        // The root path "\\" yields the fixed file information block.
        return static_cast<const VS_FIXEDFILEINFO*>(Query("\\"));
    }

    // A string of the resource's first translation; "" when it has none.
    std::string String(const char* name) const
    {
        // Each translation is a pair of WORDs, language then code page. Only the first pair is
        // used.
        const auto* translation = static_cast<const WORD*>(Query("\\VarFileInfo\\Translation"));
        if (translation == nullptr) {
            return "";
        }
        char path[80];
        // The two WORDs become eight hex digits, so language 0x0409 with code page 0x04B0 gives
        // \StringFileInfo\040904B0\FileVersion.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\%s", translation[0], translation[1], name);
        const auto* text = static_cast<const char*>(Query(path));
        return text != nullptr ? text : "";
    }

private:
    const void* Query(const char* path) const
    {
        void* value = nullptr;
        UINT length = 0;
        // A value found with length zero counts as absent, so an empty string entry comes back as
        // null and String returns "".
        if (!VerQueryValueA(data_.data(), path, &value, &length) || length == 0) {
            return nullptr;
        }
        return value;
    }

    std::vector<char> data_;
};

TEST(VersionResource, EveryBinaryCarriesTheProjectVersion)
{
    const DWORD versionMs = MAKELONG(KRV5_VERSION_MINOR, KRV5_VERSION_MAJOR);
    const DWORD versionLs = MAKELONG(KRV5_VERSION_TWEAK, KRV5_VERSION_PATCH);
    for (const Binary& binary : kBinaries) {
        // Names the binary in each failure message, since one loop covers all of them.
        SCOPED_TRACE(binary.file);
        const VersionInfo info(BesideThisProgram(binary.file));
        ASSERT_TRUE(info.Found()) << "no version information";
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        ASSERT_NE(nullptr, fixed);
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        EXPECT_EQ(versionMs, fixed->dwFileVersionMS);
        EXPECT_EQ(versionLs, fixed->dwFileVersionLS);
        EXPECT_EQ(versionMs, fixed->dwProductVersionMS);
        EXPECT_EQ(versionLs, fixed->dwProductVersionLS);
        EXPECT_EQ(binary.fileType, fixed->dwFileType);
        // Only the flag bits that the mask marks as valid are checked.
        EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask) << "no debug, pre-release or patched flags";

        EXPECT_EQ(KRV5_VERSION_STRING, info.String("FileVersion"));
        EXPECT_EQ(KRV5_VERSION_STRING, info.String("ProductVersion"));
        EXPECT_EQ(KRV5_COMPANY_NAME, info.String("CompanyName"));
        EXPECT_EQ(KRV5_PRODUCT_NAME, info.String("ProductName"));
        EXPECT_EQ(binary.file, info.String("OriginalFilename"));
        EXPECT_FALSE(info.String("FileDescription").empty());
    }
}

// The mixer's information page reads the driver's version where an installation
// puts it: the Wine prefix's set-up copies the built krv5.sys there.
TEST(VersionResource, TheInstalledDriverCarriesTheProjectVersion)
{
    char windows[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryA(windows, sizeof windows));
    const std::string path = std::string(windows) + "\\system32\\drivers\\KRV5.SYS";
    // Without the driver file the test is skipped, not failed.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no " << path << " (the kernel-x64 preset is not built)";
    }
    const VersionInfo info(path);
    ASSERT_TRUE(info.Found());
    EXPECT_EQ(DWORD(MAKELONG(KRV5_VERSION_MINOR, KRV5_VERSION_MAJOR)), info.Fixed()->dwFileVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(KRV5_VERSION_TWEAK, KRV5_VERSION_PATCH)), info.Fixed()->dwFileVersionLS);
    EXPECT_EQ(DWORD(VFT_DRV), info.Fixed()->dwFileType);
    // Besides declaring a driver, the subtype must mark it as a sound driver.
    EXPECT_EQ(DWORD(VFT2_DRV_SOUND), info.Fixed()->dwFileSubtype);
    EXPECT_EQ("krv5.sys", info.String("OriginalFilename"));
}

} // namespace
