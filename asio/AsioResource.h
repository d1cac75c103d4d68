// Ids of the library's error texts (string table of AsioKRV5.rc); the driver keeps
// the id of the current error and getErrorMessage loads its text.
#pragma once

#define IDS_ASIO_INTERNAL_ERROR 1
#define IDS_ASIO_KERNEL_NOT_FOUND 2
#define IDS_ASIO_NOT_INITIALIZED 3
#define IDS_ASIO_NO_ERRORS 4
#define IDS_ASIO_KERNEL_ERROR 5
