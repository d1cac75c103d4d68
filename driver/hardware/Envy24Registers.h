// Register map of the Envy24HT controller as this driver uses it, and the board's
// GPIO wiring. Offsets are relative to the base of their block; all accesses are
// little-endian port I/O.
#pragma once

#include "platform/kernel/Wdm.h"

// Register blocks: the first and second I/O port range of the card.
enum ENVY24_BLOCK : ULONG {
    CONTROLLER_BLOCK = 1,
    MULTITRACK_BLOCK = 2,
};

// ---- Controller block (C+offset) --------------------------------------------
inline constexpr ULONG CTRL_INT_MASK = 0x01;        // 1 byte
inline constexpr ULONG CTRL_INT_STATUS = 0x02;      // 1 byte
inline constexpr ULONG CTRL_SYS_CONFIG = 0x04;      // 1 byte
inline constexpr ULONG CTRL_ACLINK_CONFIG = 0x05;   // 1 byte
inline constexpr ULONG CTRL_I2S_FEATURES = 0x06;    // 1 byte
inline constexpr ULONG CTRL_SPDIF_CONFIG = 0x07;    // 1 byte
inline constexpr ULONG CTRL_I2C_DEVICE = 0x10;      // 1 byte
inline constexpr ULONG CTRL_I2C_ADDRESS = 0x11;     // 1 byte
inline constexpr ULONG CTRL_I2C_DATA = 0x12;        // 1 byte
inline constexpr ULONG CTRL_I2C_STATUS = 0x13;      // 1 byte
inline constexpr ULONG CTRL_GPIO_DATA = 0x14;       // 2 bytes, lines 0-15
inline constexpr ULONG CTRL_GPIO_WRITE_MASK = 0x16; // 2 bytes, lines 0-15
inline constexpr ULONG CTRL_GPIO_DIRECTION = 0x18;  // 4 bytes, lines 0-23
inline constexpr ULONG CTRL_GPIO_DIRECTION_HIGH = 0x1A; // 1 byte, lines 16-23
inline constexpr ULONG CTRL_GPIO_DATA_HIGH = 0x1E;  // 1 byte, lines 16-23
inline constexpr ULONG CTRL_GPIO_WRITE_MASK_HIGH = 0x1F; // 1 byte, lines 16-23
inline constexpr ULONG CTRL_REGISTER_COUNT = 0x20;

inline constexpr UCHAR CTRL_INT_MULTITRACK = 0x10;  // in CTRL_INT_MASK / CTRL_INT_STATUS
inline constexpr UCHAR CTRL_SPDIF_OUT_ENABLE = 0x80; // in CTRL_SPDIF_CONFIG
inline constexpr UCHAR I2C_BUSY = 0x01;             // in CTRL_I2C_STATUS
inline constexpr UCHAR I2C_EEPROM_READ = 0xA0;      // written to CTRL_I2C_DEVICE

// ---- Multitrack block (M+offset) ---------------------------------------------
inline constexpr ULONG MT_INT_STATUS = 0x00;        // 1 byte, DMA channel bits
inline constexpr ULONG MT_RATE = 0x01;              // 1 byte, rate code
inline constexpr ULONG MT_FORMAT = 0x02;            // 1 byte
inline constexpr ULONG MT_INT_MASK = 0x03;          // 1 byte, 1 = masked
inline constexpr ULONG MT_PLAY_ADDRESS = 0x10;      // 4 bytes
inline constexpr ULONG MT_PLAY_LENGTH = 0x14;       // 2 bytes
inline constexpr ULONG MT_PLAY_ZERO_1 = 0x16;       // 1 byte
inline constexpr ULONG MT_DMA_START = 0x18;         // 1 byte, DMA channel bits
inline constexpr ULONG MT_CHANNEL_COUNT = 0x19;     // 1 byte
inline constexpr ULONG MT_FIFO_ERROR = 0x1A;        // 1 byte
inline constexpr ULONG MT_DMA_PAUSE = 0x1B;         // 1 byte, DMA channel bits
inline constexpr ULONG MT_PLAY_PERIOD = 0x1C;       // 2 bytes
inline constexpr ULONG MT_PLAY_ZERO_2 = 0x1E;       // 1 byte
inline constexpr ULONG MT_REC_ADDRESS = 0x20;       // 4 bytes
inline constexpr ULONG MT_REC_LENGTH = 0x24;        // 2 bytes
inline constexpr ULONG MT_REC_PERIOD = 0x26;        // 2 bytes
inline constexpr ULONG MT_ROUTE_SPDIF = 0x2C;       // 1 byte
inline constexpr ULONG MT_ROUTE_OUT0_LOW = 0x2D;    // 1 byte
inline constexpr ULONG MT_ROUTE_OUT0_HIGH = 0x2E;   // 1 byte
inline constexpr ULONG MT_SPDIF_IN_ADDRESS = 0x30;  // 4 bytes
inline constexpr ULONG MT_SPDIF_IN_LENGTH = 0x34;   // 2 bytes
inline constexpr ULONG MT_SPDIF_IN_PERIOD = 0x36;   // 2 bytes
inline constexpr ULONG MT_SPDIF_CONTROL = 0x3C;     // 2 bytes
inline constexpr ULONG MT_PEAK_INDEX = 0x3E;        // 1 byte
inline constexpr ULONG MT_PEAK_VALUE = 0x3F;        // 1 byte
inline constexpr ULONG MT_SPDIF_OUT_ADDRESS = 0x40; // 4 bytes
inline constexpr ULONG MT_SPDIF_OUT_LENGTH = 0x44;  // 2 bytes
inline constexpr ULONG MT_SPDIF_OUT_PERIOD = 0x46;  // 2 bytes

inline constexpr UCHAR MT_RATE_SPDIF_MASTER = 0x10; // in MT_RATE
inline constexpr UCHAR MT_FORMAT_192K = 0x08;       // in MT_FORMAT

// DMA channel bits of MT_INT_STATUS, MT_INT_MASK, MT_DMA_START and MT_DMA_PAUSE.
inline constexpr ULONG DMA_MULTICHANNEL_PLAY = 0x01;
inline constexpr ULONG DMA_RECORD = 0x02;
inline constexpr ULONG DMA_SPDIF_IN_RECORD = 0x04;
inline constexpr ULONG DMA_FIFO_ERROR = 0x08;
// The controller's three further playback channels, which this board leaves unused.
inline constexpr ULONG DMA_PLAY_1 = 0x10;
inline constexpr ULONG DMA_PLAY_2 = 0x20;
inline constexpr ULONG DMA_PLAY_3 = 0x40;
inline constexpr ULONG DMA_SPDIF_PLAY = 0x80;
inline constexpr ULONG DMA_RECORD_CHANNELS = DMA_RECORD | DMA_SPDIF_IN_RECORD;
inline constexpr ULONG DMA_PLAYBACK_CHANNELS = DMA_MULTICHANNEL_PLAY | DMA_PLAY_1 | DMA_PLAY_2 | DMA_PLAY_3 | DMA_SPDIF_PLAY;

// ---- GPIO lines (board wiring) -------------------------------------------------
constexpr ULONG GpioLine(ULONG line) { return 1UL << line; }

inline constexpr ULONG GPIO_AC97_DATA = 0x0000FF;   // lines 0-7: parallel data byte
inline constexpr ULONG GPIO_AC97_LATCH_HIGH = GpioLine(8);
inline constexpr ULONG GPIO_AC97_LATCH_LOW = GpioLine(9);
inline constexpr ULONG GPIO_AC97_LATCH_INDEX = GpioLine(10);
inline constexpr ULONG GPIO_AC97_EXECUTE = GpioLine(11);
inline constexpr ULONG GPIO_AC97_STROBES = 0x000F00; // lines 8-11
inline constexpr ULONG GPIO_CODEC_SELECT = GpioLine(12);    // active low
inline constexpr ULONG GPIO_FRONTJACK = GpioLine(14);
inline constexpr ULONG GPIO_AC97_RESET = GpioLine(16);
inline constexpr ULONG GPIO_SERIAL_ENABLE = GpioLine(17);
inline constexpr ULONG GPIO_SERIAL_DATA = GpioLine(18);
inline constexpr ULONG GPIO_SERIAL_CLOCK = GpioLine(19);
inline constexpr ULONG GPIO_CODEC_RESET = GpioLine(20);     // active low
inline constexpr ULONG GPIO_RECEIVER_SELECT = GpioLine(22); // active low

// Every line an output except 21.
inline constexpr ULONG GPIO_DIRECTION_OUTPUTS = 0xFFDFFFFF;
inline constexpr UCHAR GPIO_DIRECTION_OUTPUTS_HIGH = 0xDF;
