/*
 * Tests the host I/O manager by loading the echo test driver, opening its device through a
 * user-style path and sending it requests. The fixture loads the driver and opens one file in
 * SetUp. TearDown closes that file only if it is still set, because tests that close it themselves
 * clear file_, and then unloads the driver. Requests go through DeviceIoControl or
 * DeviceIoControlAsync, and echo's hooks (LastCreateName, CompletePending, CompleteCancelled,
 * SetBeforeCancelRoutine) let a test see or finish what the driver received. Cases cover name
 * lookup, buffered and neither transfers, pending and cancelled requests, deletion with files
 * open, unload, and double completion.
 */
#include "EchoDriver.h"

#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/IrpTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <thread>

namespace {

class IoManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts as a failure so the assertion below passes only if LoadDriver actually reports
        // success.
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        driver_ = kernel::LoadDriver(echo::DriverEntry, u"echo", &status);
        ASSERT_EQ(status, STATUS_SUCCESS);
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown must cope
        // with file_ left null.
        ASSERT_EQ(kernel::OpenDevice("\\\\.\\Echo", &file_), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // file_ is null when the open in SetUp failed or when the test closed the file itself and
        // cleared the member.
        if (file_) {
            EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
        }
        // The file is closed before the driver is unloaded, the same order
        // UnloadRemovesTheDriversDeviceAndLink follows.
        kernel::UnloadDriver(driver_);
    }

    PDRIVER_OBJECT driver_ = nullptr;
    PFILE_OBJECT file_ = nullptr;
};

TEST_F(IoManagerTest, UserPathResolvesThroughTheDosDevicesLink)
{
    std::u16string target;
    // The link is found under a lowercase name, and its target keeps the case it was created with.
    ASSERT_TRUE(kernel::FindSymbolicLink(u"\\??\\echo", &target));
    EXPECT_EQ(target, u"\\Device\\Echo");
    // A differently cased device name yields the very object the open file points at, so device
    // lookup ignores case.
    EXPECT_EQ(file_->DeviceObject, kernel::FindDevice(u"\\device\\ECHO"));

    PFILE_OBJECT sub = nullptr;
    // Text past the device name still opens the device, and the rest, "\Wave", reaches the driver
    // as the create's file name.
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\Echo\\Wave", &sub), STATUS_SUCCESS);
    EXPECT_EQ(kernel::View(echo::LastCreateName()), u"\\Wave");
    EXPECT_EQ(kernel::CloseDevice(sub), STATUS_SUCCESS);

    PFILE_OBJECT missing = nullptr;
    // An unknown name fails and leaves the out pointer null.
    EXPECT_EQ(kernel::OpenDevice("\\\\.\\NoSuchDevice", &missing), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(IoManagerTest, BufferedRequestCopiesInformationBytesBack)
{
    const std::array<UCHAR, 4> input{1, 2, 3, 4};
    std::array<UCHAR, 8> output{};
    // Prefilling with 0xEE shows which bytes were copied back: any byte past Information keeps it.
    output.fill(0xEE);
    const kernel::IoResult result =
        kernel::DeviceIoControl(file_, echo::kReverse, input.data(), 4, output.data(), output.size());
    EXPECT_EQ(result.status, STATUS_SUCCESS);
    EXPECT_EQ(result.information, 4u);
    // The driver reverses 4 bytes and reports 4, so only output[0..3] are written even though 8
    // bytes were offered.
    EXPECT_EQ(output, (std::array<UCHAR, 8>{4, 3, 2, 1, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(IoManagerTest, BufferedReplyBytesReachTheCallerAlsoOnFailure)
{
    ULONG reply = 0;
    // No input buffer is passed, and the 4-byte output is the only place the driver's reply can
    // land.
    const kernel::IoResult result = kernel::DeviceIoControl(file_, echo::kFailWithReply, nullptr, 0, &reply, 4);
    EXPECT_EQ(result.status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(result.information, 4u);
    // The value the echo driver writes for this code, which is copied back despite the failure
    // status.
    EXPECT_EQ(reply, 0xE000000Du);
}

TEST_F(IoManagerTest, BufferedSystemBufferHoldsTheLargerOfInputAndOutput)
{
    struct Case {
        ULONG inLength;
        ULONG outLength;
    };
    // The cases swap which length is larger: output in the first, input in the second.
    for (const Case c : {Case{4, 24}, Case{64, 24}}) {
        std::array<UCHAR, 64> input{};
        const ULONG word = 0xCAFEF00D;
        // A marker in the first input word; the driver reports the first word it finds in its
        // system buffer.
        std::memcpy(input.data(), &word, sizeof(word));
        echo::Description description{};
        const kernel::IoResult result =
            kernel::DeviceIoControl(file_, echo::kDescribe, input.data(), c.inLength, &description, c.outLength);
        ASSERT_EQ(result.status, STATUS_SUCCESS);
        // The system buffer differs from both caller buffers, so the driver worked on a copy, not
        // on caller memory.
        EXPECT_NE(description.systemBuffer, reinterpret_cast<ULONG_PTR>(input.data()));
        EXPECT_NE(description.systemBuffer, reinterpret_cast<ULONG_PTR>(&description));
        EXPECT_EQ(description.inputLength, c.inLength);
        EXPECT_EQ(description.outputLength, c.outLength);
        EXPECT_EQ(description.firstInputWord, word);
    }
}

TEST_F(IoManagerTest, NeitherMethodHandsTheCallersPointersToTheDriver)
{
    const ULONG input = 7;
    std::array<ULONG_PTR, 2> output{};
    const kernel::IoResult result =
        kernel::DeviceIoControl(file_, echo::kNeither, &input, sizeof(input), output.data(), sizeof(output));
    EXPECT_EQ(result.status, STATUS_SUCCESS);
    // Information comes back as the driver set it, although it exceeds sizeof(output).
    EXPECT_EQ(result.information, 0x1234u);
    // The driver echoes back the pointers it received, which must equal the caller's own input and
    // output addresses.
    EXPECT_EQ(output[0], reinterpret_cast<ULONG_PTR>(&input));
    EXPECT_EQ(output[1], reinterpret_cast<ULONG_PTR>(output.data()));
}

TEST_F(IoManagerTest, DirectMethodsAreRefused)
{
    // Built with METHOD_OUT_DIRECT under the echo device type, a transfer method the I/O manager
    // refuses.
    const ULONG code = CTL_CODE(echo::kDeviceType, 0x900, METHOD_OUT_DIRECT, FILE_ANY_ACCESS);
    ULONG out = 0;
    EXPECT_EQ(kernel::DeviceIoControl(file_, code, nullptr, 0, &out, 4).status, STATUS_NOT_SUPPORTED);
}

TEST_F(IoManagerTest, PendingRequestCompletesLaterWithItsReply)
{
    ULONG reply = 0;
    std::optional<kernel::IoResult> result;
    kernel::DeviceIoControlAsync(file_, echo::kPend, nullptr, 0, &reply, 4,
                                 [&](const kernel::IoResult& r) { result = r; });
    // The driver pended the request, so the async call returned without running the callback and
    // the file counts one outstanding request.
    EXPECT_FALSE(result);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 1u);

    // Completing the held request runs the callback before CompletePending returns, which the next
    // assertion relies on.
    ASSERT_TRUE(echo::CompletePending(STATUS_SUCCESS, 0x11223344));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, STATUS_SUCCESS);
    // Information of 4 makes the I/O manager copy the driver's reply into the caller's 4-byte
    // buffer.
    EXPECT_EQ(result->information, 4u);
    EXPECT_EQ(reply, 0x11223344u);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);
}

TEST_F(IoManagerTest, ClosingTheHandleCancelsItsPendingRequest)
{
    ULONG reply = 0;
    std::optional<kernel::IoResult> result;
    kernel::DeviceIoControlAsync(file_, echo::kPend, nullptr, 0, &reply, 4,
                                 [&](const kernel::IoResult& r) { result = r; });
    // The close cancels the pending request and completes it before returning; file_ is cleared so
    // TearDown does not close it again.
    EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
    file_ = nullptr;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, STATUS_CANCELLED);
    // No request is held any more, so the driver has nothing left to complete.
    EXPECT_FALSE(echo::CompletePending(STATUS_SUCCESS, 0));
}

// A request cancelled while its dispatch routine runs, before the routine sets its
// cancel routine: IoCancelIrp finds none to call, so only the Cancel flag tells the
// driver, which then completes the request itself.
TEST_F(IoManagerTest, CancelBeforeTheCancelRoutineIsSetReachesTheDriverThroughTheFlag)
{
    // Static storage lets the hook below use it without a capture.
    static PFILE_OBJECT file = nullptr;
    file = file_;
    // Runs inside the driver's dispatch just before it sets its cancel routine, so the cancel
    // finds no routine and only sets irp->Cancel.
    echo::SetBeforeCancelRoutine([](PIRP irp) {
        kernel::CancelIo(file);
        EXPECT_TRUE(irp->Cancel);
    });
    std::optional<kernel::IoResult> result;
    ULONG reply = 0;
    kernel::DeviceIoControlAsync(file_, echo::kPend, nullptr, 0, &reply, 4,
                                 [&](const kernel::IoResult& r) { result = r; });
    // Cleared so later requests in other tests are not cancelled by the hook.
    echo::SetBeforeCancelRoutine(nullptr);
    // Read before the assertion, because a failing ASSERT_TRUE returns at once and the cancel
    // below must run first.
    const bool completed = result.has_value();
    if (!completed) {
        kernel::CancelIo(file_); // nothing may complete into this frame once it is gone
    }
    ASSERT_TRUE(completed) << "the request stayed pending after its cancellation";
    EXPECT_EQ(result->status, STATUS_CANCELLED);
    EXPECT_EQ(kernel::OutstandingRequests(file_), 0u);
}

// A driver that completes a cancelled request only later, from another thread: the
// close waits for that completion, and the completion wakes it. The completing
// thread starts only once the close is asleep, so the close cannot find the request
// done on its first look.
TEST_F(IoManagerTest, CloseWaitsForARequestCompletedAfterItBeganWaiting)
{
    std::optional<kernel::IoResult> result;
    ULONG reply = 0;
    kernel::DeviceIoControlAsync(file_, echo::kPendSlowCancel, nullptr, 0, &reply, 4,
                                 [&](const kernel::IoResult& r) { result = r; });
    KEVENT closeWaits;
    // A notification event stays set, so the driver thread wakes whether it reaches its wait
    // before or after the observer fires.
    KeInitializeEvent(&closeWaits, NotificationEvent, FALSE);
    const PFILE_OBJECT closing = file_;
    // The observer fires when a close begins waiting on a file's requests, and only this file's
    // wait releases the driver thread.
    kernel::detail::IrpTable::Instance().SetWaitObserver([&](PFILE_OBJECT waiting) {
        if (waiting == closing) {
            KeSetEvent(&closeWaits, IO_NO_INCREMENT, FALSE);
        }
    });
    bool completedLater = false;
    std::thread driver([&] {
        KeWaitForSingleObject(&closeWaits, Executive, KernelMode, FALSE, nullptr);
        completedLater = echo::CompleteCancelled();
    });
    // Blocks until the driver thread completes the cancelled request.
    const NTSTATUS closed = kernel::CloseDevice(file_);
    file_ = nullptr;
    // Joined before clearing the observer, because both the thread and the observer refer to
    // locals of this frame.
    driver.join();
    // The IrpTable is a single shared instance, so a leftover observer would fire during later
    // tests on a dead frame.
    kernel::detail::IrpTable::Instance().SetWaitObserver(nullptr);

    EXPECT_EQ(closed, STATUS_SUCCESS);
    EXPECT_TRUE(completedLater) << "the cancel routine did not hand the request over";
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, STATUS_CANCELLED);
}

// IoDeleteDevice with a file open: the device leaves every lookup at once, but its
// memory and extension stay, and the file's requests, cleanup and close still reach
// the driver; the device goes with the last close.
TEST_F(IoManagerTest, DeletedDeviceLivesUntilItsLastFileCloses)
{
    PFILE_OBJECT sub = nullptr;
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\Echo\\Wave", &sub), STATUS_SUCCESS);
    // Kept before deletion so the extension can still be reached afterwards.
    const PDEVICE_OBJECT device = file_->DeviceObject;
    // Deleted while two files, file_ and sub, are open on it.
    IoDeleteDevice(device);

    EXPECT_EQ(kernel::FindDevice(u"\\Device\\Echo"), nullptr);
    // The driver's device pointer no longer leads to the deleted device.
    EXPECT_EQ(driver_->DeviceObject, nullptr);
    PFILE_OBJECT again = nullptr;
    EXPECT_EQ(kernel::OpenDevice("\\\\.\\Echo", &again), STATUS_OBJECT_NAME_NOT_FOUND);
    PFILE_OBJECT relative = nullptr;
    // A relative open through a file on the deleted device fails with STATUS_NO_SUCH_DEVICE, not
    // with a name-lookup error.
    EXPECT_EQ(kernel::OpenRelative(file_, u"\\Pin", &relative), STATUS_NO_SUCH_DEVICE);
    EXPECT_EQ(relative, nullptr);

    auto* extension = static_cast<echo::Extension*>(device->DeviceExtension);
    // The echo driver counts served requests in its extension, which shows whether later requests
    // still reach it.
    const ULONG served = extension->requests;
    const std::array<UCHAR, 2> input{1, 2};
    std::array<UCHAR, 2> output{};
    EXPECT_EQ(kernel::DeviceIoControl(file_, echo::kReverse, input.data(), 2, output.data(), 2).status,
              STATUS_SUCCESS);
    EXPECT_EQ(extension->requests, served + 1);

    EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
    file_ = nullptr;
    // sub is still open after file_ closes, so the device and its extension must remain for this
    // request.
    EXPECT_EQ(kernel::DeviceIoControl(sub, echo::kReverse, input.data(), 2, output.data(), 2).status,
              STATUS_SUCCESS);
    EXPECT_EQ(extension->requests, served + 2) << "the extension must outlive the first of two files";
    // The last open file closes here, and with it the deleted device, so the extension is not
    // touched again.
    EXPECT_EQ(kernel::CloseDevice(sub), STATUS_SUCCESS);
}

TEST_F(IoManagerTest, UnloadRemovesTheDriversDeviceAndLink)
{
    EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
    file_ = nullptr;
    // Unloaded with no file open, which lets the lookups below see the device and link gone.
    kernel::UnloadDriver(driver_);
    std::u16string target;
    EXPECT_FALSE(kernel::FindSymbolicLink(u"\\DosDevices\\Echo", &target));
    EXPECT_EQ(kernel::FindDevice(u"\\Device\\Echo"), nullptr);
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    // Reloaded and reopened so TearDown finds a driver and a file to close and unload as usual.
    driver_ = kernel::LoadDriver(echo::DriverEntry, u"echo", &status);
    EXPECT_EQ(status, STATUS_SUCCESS);
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\Echo", &file_), STATUS_SUCCESS);
}

TEST(IoManagerDeathTest, CompletingAnIrpTwiceEndsTheProcess)
{
    // The threadsafe style reruns the test binary in the child to execute the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            static PIRP seen = nullptr;
            struct Twice {
                static NTSTATUS Dispatch(PDEVICE_OBJECT, PIRP irp)
                {
                    // Static storage lets the static member function reach the IRP without a
                    // capture.
                    seen = irp;
                    IoCompleteRequest(irp, IO_NO_INCREMENT);
                    // A second completion of the same IRP must end the process with a message
                    // containing "completed twice".
                    IoCompleteRequest(seen, IO_NO_INCREMENT);
                    return STATUS_SUCCESS;
                }
                static NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING)
                {
                    driver->MajorFunction[IRP_MJ_CREATE] = Dispatch;
                    UNICODE_STRING name;
                    RtlInitUnicodeString(&name, u"\\Device\\Twice");
                    PDEVICE_OBJECT device = nullptr;
                    return IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
                }
            };
            NTSTATUS status = STATUS_UNSUCCESSFUL;
            kernel::LoadDriver(Twice::Entry, u"twice", &status);
            PFILE_OBJECT file = nullptr;
            kernel::OpenDevice("\\Device\\Twice", &file);
        },
        "completed twice");
}

}  // namespace
