#include "api/ControlDevice.h"

#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace krv5api {

namespace {

// A connection to the card host standing in for a kernel handle.
struct TransportHandle {
    // Shared with calls in flight, so that a release racing a call cannot pull the
    // connection from under it.
    std::shared_ptr<transport::ControlClient> client;
};

struct HandleRecord {
    int references = 0;
    TransportHandle* transport = nullptr;  // null for a kernel handle
};

std::mutex g_mutex;
std::map<void*, HandleRecord> g_handles;

void* OpenThroughCardHost(const char* path)
{
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    auto client = transport::ControlClient::Open(address, path, &error);
    if (!client) {
        return InvalidHandle();
    }
    auto* handle = new TransportHandle{std::move(client)};
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handles[handle] = HandleRecord{1, handle};
    return handle;
}

HandleRecord* FindRecord(void* handle)
{
    const auto it = g_handles.find(handle);
    return it == g_handles.end() ? nullptr : &it->second;
}

} // namespace

void* InvalidHandle()
{
#ifdef _WIN32
    return INVALID_HANDLE_VALUE;
#else
    return reinterpret_cast<void*>(~uintptr_t(0));
#endif
}

void* OpenControlDevice(const char* path)
{
#ifdef _WIN32
    HANDLE device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_handles[device] = HandleRecord{1, nullptr};
        return device;
    }
#endif
    return OpenThroughCardHost(path);
}

bool CallControlDevice(void* handle, uint32_t code, void* input, uint32_t inputLength, void* output,
                       uint32_t outputLength, uint32_t* returned)
{
    std::shared_ptr<transport::ControlClient> client;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A handle the library did not open is the caller's own: a kernel handle
        // where the device exists, nothing the library could reach otherwise.
        const HandleRecord* record = FindRecord(handle);
        if (record != nullptr && record->transport != nullptr) {
            client = record->transport->client;
        }
    }
    if (client) {
        const transport::IoStatus status = client->Call(code, input, inputLength, output, outputLength);
        *returned = status.information;
        return status.Succeeded();
    }
#ifdef _WIN32
    DWORD bytes = 0;
    const BOOL ok = DeviceIoControl(handle, code, input, inputLength, output, outputLength, &bytes, nullptr);
    *returned = bytes;
    return ok != FALSE;
#else
    *returned = 0;
    return false;
#endif
}

void RetainControlDevice(void* handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (HandleRecord* record = FindRecord(handle)) {
        ++record->references;
    }
}

bool ReleaseControlDevice(void* handle)
{
    TransportHandle* transport = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        HandleRecord* record = FindRecord(handle);
        if (record == nullptr || --record->references > 0) {
            return false;
        }
        transport = record->transport;
        g_handles.erase(handle);
    }
    if (transport != nullptr) {
        delete transport;  // closes the connection, cancelling what still waits
        return true;
    }
#ifdef _WIN32
    CloseHandle(handle);
#endif
    return true;
}

} // namespace krv5api
