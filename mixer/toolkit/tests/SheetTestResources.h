// Resource ids of the property sheet tests: three pages with a button each, and
// the notification icon's menu.
#pragma once

#define IDD_SHEET_PAGE_A 320
#define IDD_SHEET_PAGE_B 321
#define IDD_SHEET_PAGE_C 322
#define IDC_SHEET_BUTTON 1001
#define IDR_SHEET_TRAY_MENU 330
#define ID_TRAY_RESTORE 40001
#define ID_TRAY_EXIT 40002
