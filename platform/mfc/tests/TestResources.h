#pragma once

#define IDD_SAMPLE 100
#define IDC_GREETING 1001
#define IDC_FINISH 1002
#define IDD_PAGE_FIRST 110 // three pages: 110, 111, 112
#define IDD_CONTROLS 120
#define IDS_PAGE_FIRST 130 // their tab titles: 130, 131, 132
#define IDC_CHECK 1101
#define IDC_LABEL 1102
#define IDC_SLIDER 1103
#define IDC_COMBO 1104
#define IDC_EDIT 1105
#define IDC_LIST 1106
#define IDC_TABS 1107
#define IDS_HELLO 160         // in English and German
#define IDS_VOLUME_FORMAT 161 // English only, a printf format
#define IDS_ENGLISH_ONLY 162
#define IDS_UNUSED 163        // inside the strings' block, but not defined
#define IDI_TEST 128          // test.ico, 16 x 16
#define IDB_TEST 140          // test.bmp, 8 x 4 in four colours
#define IDR_TRAY 162          // one pop-up: show, a separator, exit
#define ID_TRAY_SHOW 163
#define ID_TRAY_EXIT 164
