// Resource ids of the mixer sheet tests: a page, and the program icon.
#pragma once

#define IDD_MIXER_SHEET_PAGE 340
#define IDI_MIXER_SHEET_ICON 128
