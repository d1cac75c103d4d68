/*
 * Shows each model message in a message box owned by no window, with an OK button and the stop
 * icon only for MessageIcon::Stop.
 */
#include "mixer/model/win32/MessageBoxMessages.h"

#include <windows.h>

namespace krv5model {

void MessageBoxMessages::Show(const std::string& text, MessageIcon icon)
{
    const UINT style = MB_OK | (icon == MessageIcon::Stop ? MB_ICONSTOP : 0);
    MessageBoxA(nullptr, text.c_str(), caption_.c_str(), style);
}

} // namespace krv5model
