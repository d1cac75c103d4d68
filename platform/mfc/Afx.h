// The framework in one include, as a program of ours uses it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Button.h"
#include "platform/mfc/ClientDC.h"
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/ComboBox.h"
#include "platform/mfc/CommandLineInfo.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Edit.h"
#include "platform/mfc/Font.h"
#include "platform/mfc/GdiLiveObjects.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/PaintDC.h"
#include "platform/mfc/Pen.h"
#include "platform/mfc/PropertyPage.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/mfc/Rgn.h"
#include "platform/mfc/SliderCtrl.h"
#include "platform/mfc/Static.h"
#include "platform/mfc/String.h"
#include "platform/mfc/TabCtrl.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WindowDC.h"
#include "platform/mfc/Wnd.h"
