// The framework in one include, as a program of ours uses it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
