// The framework in one include, as a program of ours uses it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/mfc/Button.h"
#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/ComboBox.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DialogTemplateBuilder.h"
#include "platform/mfc/Edit.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/PropertyPage.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/mfc/RichEditCtrl.h"
#include "platform/mfc/SliderCtrl.h"
#include "platform/mfc/Static.h"
#include "platform/mfc/TabCtrl.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
