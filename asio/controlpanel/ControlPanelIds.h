// Dialog and control ids of AsioKRV5Cpl, shared by its resource script and its tests.
#pragma once

#define IDD_ASIO_CONTROL_PANEL 100
#define IDC_CARD_NAME 1001
#define IDC_BLOCK_SIZE 1002
#define IDC_BLOCK_LATENCY 1003
#define IDC_SAMPLE_RATE 1004
#define IDC_CLOCK_SOURCE 1005
#define IDC_STATUS 1006

// The once-a-second refresh of rate, clock and block size.
#define IDT_REFRESH 1

#define ASIO_CPL_TITLE "KRV5 Asio Control Panel"

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
