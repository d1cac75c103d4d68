// The control device as KRV5Api reaches it: \\.\KRV5Cntrl through CreateFileA where
// that device exists (real Windows), otherwise the card host through the transport.
// Handles are shared by reference count so that copies of the root object can each
// release theirs.
#pragma once

#include <cstdint>

namespace krv5api {

// The invalid-handle value of the platform.
void* InvalidHandle();

// Opens the device path for reading and writing; InvalidHandle() on failure.
void* OpenControlDevice(const char* path);

// One synchronous device-control call, on a handle this library opened or one the
// caller opened with CreateFileA itself. The reply's bytes reach `output` also when
// the call fails; *returned receives the reply length.
bool CallControlDevice(void* handle, uint32_t code, void* input, uint32_t inputLength, void* output,
                       uint32_t outputLength, uint32_t* returned);

// Reference counting of an open handle: Open gives one reference; the last Release
// closes the handle and returns true.
void RetainControlDevice(void* handle);
bool ReleaseControlDevice(void* handle);

} // namespace krv5api
