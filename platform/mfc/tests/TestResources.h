#pragma once

#define IDD_SAMPLE 100
#define IDC_GREETING 1001
#define IDC_FINISH 1002
