/*
 * Opens the driver's control library and hands out its cards. Construction throws CommandFailed
 * unless the device handle came back open. Card checks the index range and whether the card
 * answered before it returns a reference into the library's list.
 */
#include "tools/krv5ctl/CardSession.h"

#include "tools/krv5ctl/CardHost.h"
#include "tools/krv5ctl/Errors.h"

#include <cstdint>
#include <string>

namespace krv5ctl {

namespace {

// KRV5Api's closed handle: INVALID_HANDLE_VALUE on Windows, the same bits on Linux.
bool IsOpen(const void* handle) { return handle != reinterpret_cast<const void*>(~uintptr_t{0}); }

} // namespace

CardSession::CardSession()
{
    api_.InitializeDriver();
    // InitializeDriver's outcome is read from the handle, not from a return value. Building the
    // message calls CardHostAddress, which may throw its own error first.
    if (!IsOpen(api_.m_hDevice)) {
        throw CommandFailed(NoCardHostMessage(CardHostAddress()));
    }
}

CSndHw& CardSession::Card(unsigned index) const
{
    // The empty case gets its own message so the range text below never computes Count() - 1 on
    // zero.
    if (Count() == 0) {
        throw CommandFailed("the driver has no card");
    }
    if (index >= Count()) {
        throw CommandFailed("there is no card " + std::to_string(index) + ": the driver has " +
                            std::to_string(Count()) + (Count() == 1 ? " card (0)" : " cards (0 to " +
                                                                         std::to_string(Count() - 1) + ")"));
    }
    CSndHw* card = Find(index);
    if (card == nullptr || !card->m_bValid) {
        throw CommandFailed("card " + std::to_string(index) + " does not answer");
    }
    return *card;
}

} // namespace krv5ctl
