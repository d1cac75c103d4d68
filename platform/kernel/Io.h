// I/O manager: driver and device objects, request packets (IRPs), links, request
// completion and cancellation. The host side that opens devices and sends
// requests is host/IoManager.h; plug and play is host/Pnp.h.
#pragma once

#include "platform/kernel/CmResource.h"
#include "platform/kernel/Guid.h"
#include "platform/kernel/NtDef.h"
#include "platform/kernel/Object.h"
#include "platform/kernel/Power.h"
#include "platform/kernel/RtlString.h"
#include "platform/kernel/SpinLock.h"
#include "platform/kernel/Threads.h"

// ---- Major and minor function codes ---------------------------------------------
inline constexpr UCHAR IRP_MJ_CREATE = 0x00;
inline constexpr UCHAR IRP_MJ_CLOSE = 0x02;
inline constexpr UCHAR IRP_MJ_READ = 0x03;
inline constexpr UCHAR IRP_MJ_WRITE = 0x04;
inline constexpr UCHAR IRP_MJ_QUERY_INFORMATION = 0x05;
inline constexpr UCHAR IRP_MJ_SET_INFORMATION = 0x06;
inline constexpr UCHAR IRP_MJ_FLUSH_BUFFERS = 0x09;
inline constexpr UCHAR IRP_MJ_DEVICE_CONTROL = 0x0E;
inline constexpr UCHAR IRP_MJ_INTERNAL_DEVICE_CONTROL = 0x0F;
inline constexpr UCHAR IRP_MJ_SHUTDOWN = 0x10;
inline constexpr UCHAR IRP_MJ_CLEANUP = 0x12;
inline constexpr UCHAR IRP_MJ_QUERY_SECURITY = 0x14;
inline constexpr UCHAR IRP_MJ_SET_SECURITY = 0x15;
inline constexpr UCHAR IRP_MJ_POWER = 0x16;
inline constexpr UCHAR IRP_MJ_SYSTEM_CONTROL = 0x17;
inline constexpr UCHAR IRP_MJ_PNP = 0x1B;
inline constexpr UCHAR IRP_MJ_MAXIMUM_FUNCTION = 0x1B;

inline constexpr UCHAR IRP_MN_START_DEVICE = 0x00;
inline constexpr UCHAR IRP_MN_QUERY_REMOVE_DEVICE = 0x01;
inline constexpr UCHAR IRP_MN_REMOVE_DEVICE = 0x02;
inline constexpr UCHAR IRP_MN_CANCEL_REMOVE_DEVICE = 0x03;
inline constexpr UCHAR IRP_MN_STOP_DEVICE = 0x04;
inline constexpr UCHAR IRP_MN_QUERY_STOP_DEVICE = 0x05;
inline constexpr UCHAR IRP_MN_CANCEL_STOP_DEVICE = 0x06;
inline constexpr UCHAR IRP_MN_QUERY_CAPABILITIES = 0x09;
inline constexpr UCHAR IRP_MN_SURPRISE_REMOVAL = 0x17;

inline constexpr UCHAR IRP_MN_WAIT_WAKE = 0x00;
inline constexpr UCHAR IRP_MN_POWER_SEQUENCE = 0x01;
inline constexpr UCHAR IRP_MN_SET_POWER = 0x02;
inline constexpr UCHAR IRP_MN_QUERY_POWER = 0x03;

// ---- Device types, control codes ---------------------------------------------------
typedef ULONG DEVICE_TYPE;
inline constexpr DEVICE_TYPE FILE_DEVICE_SOUND = 0x0000001D;
inline constexpr DEVICE_TYPE FILE_DEVICE_UNKNOWN = 0x00000022;
inline constexpr DEVICE_TYPE FILE_DEVICE_KS = 0x0000002F;

inline constexpr ULONG METHOD_BUFFERED = 0;
inline constexpr ULONG METHOD_IN_DIRECT = 1;
inline constexpr ULONG METHOD_OUT_DIRECT = 2;
inline constexpr ULONG METHOD_NEITHER = 3;

inline constexpr ULONG FILE_ANY_ACCESS = 0;
inline constexpr ULONG FILE_READ_ACCESS = 1;
inline constexpr ULONG FILE_WRITE_ACCESS = 2;

#define CTL_CODE(DeviceType, Function, Method, Access) \
    (((ULONG)(DeviceType) << 16) | ((ULONG)(Access) << 14) | ((ULONG)(Function) << 2) | (ULONG)(Method))
#define METHOD_FROM_CTL_CODE(ctrlCode) ((ULONG)((ctrlCode) & 3))

// Device characteristics and flags.
inline constexpr ULONG FILE_DEVICE_SECURE_OPEN = 0x00000100;
inline constexpr ULONG DO_BUFFERED_IO = 0x00000004;
inline constexpr ULONG DO_EXCLUSIVE = 0x00000008;
inline constexpr ULONG DO_DIRECT_IO = 0x00000010;
inline constexpr ULONG DO_DEVICE_INITIALIZING = 0x00000080;
inline constexpr ULONG DO_POWER_PAGABLE = 0x00002000;

// Priority boosts for IoCompleteRequest.
inline constexpr CCHAR IO_NO_INCREMENT = 0;
inline constexpr CCHAR IO_SOUND_INCREMENT = 8;

// IO_STACK_LOCATION.Control.
inline constexpr UCHAR SL_PENDING_RETURNED = 0x01;

// ---- Objects ----------------------------------------------------------------------
struct _DEVICE_OBJECT;
struct _DRIVER_OBJECT;
struct _IRP;
struct _FILE_OBJECT;
// Kernel bookkeeping of a device object (opaque to drivers).
struct _DEVOBJ_EXTENSION;

typedef NTSTATUS (*PDRIVER_DISPATCH)(struct _DEVICE_OBJECT* deviceObject, struct _IRP* irp);
typedef NTSTATUS (*PDRIVER_ADD_DEVICE)(struct _DRIVER_OBJECT* driverObject,
                                       struct _DEVICE_OBJECT* physicalDeviceObject);
typedef VOID (*PDRIVER_UNLOAD)(struct _DRIVER_OBJECT* driverObject);
typedef NTSTATUS (*PDRIVER_INITIALIZE)(struct _DRIVER_OBJECT* driverObject, PUNICODE_STRING registryPath);
typedef VOID (*PDRIVER_CANCEL)(struct _DEVICE_OBJECT* deviceObject, struct _IRP* irp);

typedef struct _DEVICE_OBJECT {
    CSHORT Type;
    USHORT Size;
    LONG ReferenceCount;
    struct _DRIVER_OBJECT* DriverObject;
    struct _DEVICE_OBJECT* NextDevice;     // next device of the same driver
    struct _DEVICE_OBJECT* AttachedDevice; // the device attached above this one
    struct _IRP* CurrentIrp;
    ULONG Flags;
    ULONG Characteristics;
    PVOID DeviceExtension; // zero-filled, of the size given to IoCreateDevice
    DEVICE_TYPE DeviceType;
    CCHAR StackSize;
    ULONG AlignmentRequirement;
    struct _DEVOBJ_EXTENSION* DeviceObjectExtension;
} DEVICE_OBJECT, *PDEVICE_OBJECT;

typedef struct _DRIVER_EXTENSION {
    struct _DRIVER_OBJECT* DriverObject;
    PDRIVER_ADD_DEVICE AddDevice;
    ULONG Count;
    UNICODE_STRING ServiceKeyName;
} DRIVER_EXTENSION, *PDRIVER_EXTENSION;

typedef struct _DRIVER_OBJECT {
    CSHORT Type;
    CSHORT Size;
    PDEVICE_OBJECT DeviceObject; // first of the driver's devices
    ULONG Flags;
    PDRIVER_EXTENSION DriverExtension;
    UNICODE_STRING DriverName;
    PDRIVER_INITIALIZE DriverInit;
    PDRIVER_UNLOAD DriverUnload;
    // Every entry starts as a routine that fails the request with
    // STATUS_INVALID_DEVICE_REQUEST.
    PDRIVER_DISPATCH MajorFunction[IRP_MJ_MAXIMUM_FUNCTION + 1];
} DRIVER_OBJECT, *PDRIVER_OBJECT;

typedef struct _FILE_OBJECT {
    CSHORT Type;
    CSHORT Size;
    PDEVICE_OBJECT DeviceObject;
    PVOID FsContext;  // the driver's, per open
    PVOID FsContext2; // the driver's, per open
    BOOLEAN DeleteAccess;
    BOOLEAN SharedRead;
    BOOLEAN SharedWrite;
    ULONG Flags;
    // What followed the device name in the opened path ("\Wave" for "\\.\X\Wave").
    UNICODE_STRING FileName;
    struct _FILE_OBJECT* RelatedFileObject;
} FILE_OBJECT, *PFILE_OBJECT;

typedef struct _IO_STATUS_BLOCK {
    union {
        NTSTATUS Status;
        PVOID Pointer;
    };
    ULONG_PTR Information;
} IO_STATUS_BLOCK, *PIO_STATUS_BLOCK;

typedef struct _IO_STACK_LOCATION {
    UCHAR MajorFunction;
    UCHAR MinorFunction;
    UCHAR Flags;
    UCHAR Control;
    union {
        struct {
            PVOID SecurityContext;
            ULONG Options;
            USHORT FileAttributes;
            USHORT ShareAccess;
            ULONG EaLength;
        } Create;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Read;
        struct {
            ULONG Length;
            ULONG Key;
            LARGE_INTEGER ByteOffset;
        } Write;
        struct {
            ULONG OutputBufferLength;
            ULONG InputBufferLength;
            ULONG IoControlCode;
            PVOID Type3InputBuffer;
        } DeviceIoControl;
        struct {
            PDEVICE_CAPABILITIES Capabilities;
        } DeviceCapabilities;
        struct {
            PCM_RESOURCE_LIST AllocatedResources;
            PCM_RESOURCE_LIST AllocatedResourcesTranslated;
        } StartDevice;
        struct {
            ULONG SystemContext;
            POWER_STATE_TYPE Type;
            POWER_STATE State;
            POWER_ACTION ShutdownType;
        } Power;
        struct {
            PVOID Argument1;
            PVOID Argument2;
            PVOID Argument3;
            PVOID Argument4;
        } Others;
    } Parameters;
    PDEVICE_OBJECT DeviceObject;
    PFILE_OBJECT FileObject;
} IO_STACK_LOCATION, *PIO_STACK_LOCATION;

typedef struct _IRP {
    CSHORT Type;
    USHORT Size;
    PVOID MdlAddress;
    ULONG Flags;
    union {
        struct _IRP* MasterIrp;
        LONG IrpCount;
        PVOID SystemBuffer; // METHOD_BUFFERED: max(input, output) bytes
    } AssociatedIrp;
    LIST_ENTRY ThreadListEntry;
    IO_STATUS_BLOCK IoStatus;
    KPROCESSOR_MODE RequestorMode;
    BOOLEAN PendingReturned;
    CHAR StackCount;
    CHAR CurrentLocation;
    BOOLEAN Cancel;
    KIRQL CancelIrql;
    PDRIVER_CANCEL CancelRoutine;
    PVOID UserBuffer; // METHOD_NEITHER: the caller's output buffer
    union {
        struct {
            PVOID DriverContext[4];
            PETHREAD Thread;
            LIST_ENTRY ListEntry; // free for the driver while it owns the IRP
            struct _IO_STACK_LOCATION* CurrentStackLocation;
            PFILE_OBJECT OriginalFileObject;
        } Overlay;
    } Tail;
} IRP, *PIRP;

// ---- Request handling ------------------------------------------------------------
inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP irp) { return irp->Tail.Overlay.CurrentStackLocation; }
inline VOID IoMarkIrpPending(PIRP irp) { IoGetCurrentIrpStackLocation(irp)->Control |= SL_PENDING_RETURNED; }

// Hands the request back to its sender: for METHOD_BUFFERED requests copies
// IoStatus.Information bytes of the system buffer to the caller's output (also for
// a failure status), then wakes or calls back the sender. The IRP is gone after the
// call. May be called on any thread, later than the dispatch routine returned
// (after IoMarkIrpPending and a STATUS_PENDING return). Completing an IRP twice, or
// with a cancel routine still set, is a driver bug and ends the process.
VOID IoCompleteRequest(PIRP irp, CCHAR priorityBoost);

// Cancellation: the routine is called with the cancel spin lock held, and must
// release it with IoReleaseCancelSpinLock(irp->CancelIrql).
PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL cancelRoutine);
BOOLEAN IoCancelIrp(PIRP irp);
VOID IoAcquireCancelSpinLock(PKIRQL irql);
VOID IoReleaseCancelSpinLock(KIRQL irql);

// ---- Devices and links -----------------------------------------------------------
// deviceName may be null (an unnamed device). Names live in one case-insensitive
// namespace with the links.
NTSTATUS IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG deviceExtensionSize, PUNICODE_STRING deviceName,
                        DEVICE_TYPE deviceType, ULONG deviceCharacteristics, BOOLEAN exclusive,
                        PDEVICE_OBJECT* deviceObject);
VOID IoDeleteDevice(PDEVICE_OBJECT deviceObject);
NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName);
NTSTATUS IoCreateUnprotectedSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName);
NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName);

// Attaches source on top of the stack that target belongs to; returns the device
// it was attached to (null on failure).
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT sourceDevice, PDEVICE_OBJECT targetDevice);
VOID IoDetachDevice(PDEVICE_OBJECT targetDevice);

// TRUE when the running system offers at least the given WDM version (host/Pnp.h
// sets it; 1.0x20 by default).
BOOLEAN IoIsWdmVersionAvailable(UCHAR majorVersion, UCHAR minorVersion);

// ---- Plug-and-play registry access ---------------------------------------------------
inline constexpr ULONG PLUGPLAY_REGKEY_DEVICE = 1;
inline constexpr ULONG PLUGPLAY_REGKEY_DRIVER = 2;

typedef enum _DEVICE_REGISTRY_PROPERTY {
    DevicePropertyDeviceDescription = 0,
    DevicePropertyHardwareID = 1,
    DevicePropertyDriverKeyName = 10,
    DevicePropertyPhysicalDeviceObjectName = 14,
    DevicePropertyBusNumber = 17,
    DevicePropertyAddress = 20,
} DEVICE_REGISTRY_PROPERTY;

// For a physical device object: opens its hardware (device) or software (driver)
// key, creating it when missing. Close the handle with ZwClose.
NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT deviceObject, ULONG devInstKeyType, ACCESS_MASK desiredAccess,
                                 PHANDLE devInstRegKey);
// For a physical device object. Strings are terminated UTF-16; the hardware id is
// a list of strings ending with an empty one. STATUS_BUFFER_TOO_SMALL with
// resultLength set when the buffer is short.
NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT deviceObject, DEVICE_REGISTRY_PROPERTY deviceProperty,
                             ULONG bufferLength, PVOID propertyBuffer, PULONG resultLength);

// ---- Device interfaces ------------------------------------------------------------------
// Registers an interface of the category for a physical device object (not yet
// enabled). *symbolicLinkName receives "\??\<link>[\<referenceString>]", allocated
// for the caller (free it with RtlFreeUnicodeString); the link is one per physical
// device and category, the reference string tells its interfaces apart. Registering
// the same interface again gives the same name. STATUS_INVALID_DEVICE_REQUEST for a
// device that is not a physical device object.
NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDeviceObject, const GUID* interfaceClassGuid,
                                   PUNICODE_STRING referenceString, PUNICODE_STRING symbolicLinkName);
// Enables or disables a registered interface: while enabled, "\\.\<link>\<reference
// string>" opens the device with the reference string as file name. Enabling an
// enabled interface (or disabling a disabled one) is STATUS_OBJECT_NAME_EXISTS
// (STATUS_OBJECT_NAME_NOT_FOUND), as on the platform; an unknown name is
// STATUS_OBJECT_NAME_NOT_FOUND. Interfaces of a deleted physical device go with it.
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable);
