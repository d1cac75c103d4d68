// A key of the test's own under HKEY_CURRENT_USER\Software\krv5-tests, removed before and
// after the test, so no test touches the program's real keys.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

class TestRegistryKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* const info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The key name joins the suite, the test name and the process id, so concurrent test
        // processes and different tests never share a key. The delete then clears anything left by
        // an earlier run that did not reach TearDown.
        m_path = std::string("Software\\krv5-tests\\") + info->test_suite_name() + "." + info->name() + "-" +
                 std::to_string(::GetCurrentProcessId());
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
    }
    void TearDown() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_path.c_str());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\krv5-tests"); // only once it is empty
    }

    const char* Path() const { return m_path.c_str(); }
    // Gives the full path of a subkey below the test's key, joined with a backslash.
    std::string Path(const char* relative) const { return m_path + "\\" + relative; }

    static bool KeyExists(const std::string& path)
    {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        ::RegCloseKey(key);
        return true;
    }

    // The value as the registry holds it: its type and bytes.
    static bool RawValue(const std::string& path, const char* name, DWORD* type, std::string* data)
    {
        // Values longer than 1024 bytes make RegGetValueA fail, so RawValue returns false for
        // them. RRF_NOEXPAND keeps expandable strings as stored.
        char buffer[1024];
        DWORD size = sizeof buffer;
        if (::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, type, buffer, &size) !=
            ERROR_SUCCESS) {
            return false;
        }
        // The whole returned byte count is copied, so any zero bytes the registry returns stay in
        // the data.
        data->assign(buffer, size);
        return true;
    }

    static void CreateKey(const std::string& path)
    {
        HKEY key = nullptr;
        // A failing ASSERT inside this void helper returns only from the helper; the calling test
        // goes on running.
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

    static void SetRaw(const std::string& path, const char* name, DWORD type, const void* data, DWORD size)
    {
        // If CreateKey fails, its assertion ends only CreateKey, and the write below is still
        // attempted.
        CreateKey(path);
        ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, type, data, size), ERROR_SUCCESS);
    }

private:
    // Set in SetUp, so the pointer from Path() stays valid for the rest of the test.
    std::string m_path;
};
