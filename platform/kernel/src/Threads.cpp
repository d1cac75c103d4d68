// Thread objects, system threads and object references.
#include "platform/kernel/Threads.h"

#include "platform/kernel/Interlocked.h"

#include "platform/kernel/host/SystemThreads.h"
#include "platform/kernel/src/Dispatcher.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/HandleTable.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/KThread.h"

#include <system_error>
#include <thread>

// Identifies an object type by its address; PsThreadType leads to the single instance below, which
// ObReferenceObjectByHandle compares against.
struct _OBJECT_TYPE {
    const char* name;
};

namespace {

_OBJECT_TYPE g_threadObjectType{"Thread"};
POBJECT_TYPE g_threadTypePointer = &g_threadObjectType;

// Given to every new thread object, whether it is a system thread or not; KeSetPriorityThread may
// change it later.
constexpr KPRIORITY kSystemThreadPriority = 8;

using kernel::detail::Dispatcher;
using kernel::detail::Fatal;

// Holds the calling host thread's thread object and its reference.
struct CurrentThreadSlot {
    // The slot owns one reference to the thread object. Its destructor runs when the host thread
    // exits and drops that reference, which may delete the object.
    PKTHREAD thread = nullptr;
    ~CurrentThreadSlot()
    {
        if (thread) {
            ObDereferenceObject(thread);
        }
    }
};

CurrentThreadSlot& Slot()
{
    thread_local CurrentThreadSlot slot;
    return slot;
}

// A handle to a thread holds a reference to it.
class ThreadHandle final : public kernel::detail::HandleObject {
public:
    // Takes over a reference the caller already holds instead of adding one; the destructor
    // releases it when the handle goes away.
    explicit ThreadHandle(PKTHREAD thread) : thread_(thread) {}
    ~ThreadHandle() override { ObDereferenceObject(thread_); }
    PKTHREAD Thread() const { return thread_; }

private:
    PKTHREAD thread_;
};

// Under the dispatcher lock, signals the thread object for its waiters, removes it from the live
// system thread list and notifies the dispatcher of the change.
void MarkEnded(PKTHREAD thread)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    thread->Header.SignalState = 1;
    dispatcher.RemoveSystemThreadLocked(thread);
    dispatcher.NotifyChangedLocked();
}

void RunSystemThread(PKTHREAD thread)
{
    // Adopting first makes KeGetCurrentThread inside the start routine return this object instead
    // of creating a new one.
    kernel::detail::AdoptCurrentThread(thread);
    kernel::detail::CurrentIrql() = PASSIVE_LEVEL;
    try {
        thread->StartRoutine(thread->StartContext);
        thread->ExitStatus = STATUS_SUCCESS;
    } catch (const kernel::detail::ThreadExit& exit) {
        thread->ExitStatus = exit.status;
    }
    // A routine that returns with a raised IRQL, for example while still holding a spin lock, is
    // fatal.
    if (kernel::detail::CurrentIrql() != PASSIVE_LEVEL) {
        Fatal("a system thread ended at IRQL %u", kernel::detail::CurrentIrql());
    }
    MarkEnded(thread);
}

}  // namespace

POBJECT_TYPE* PsThreadType = &g_threadTypePointer;

namespace kernel::detail {

PKTHREAD NewThreadObject(bool isSystemThread)
{
    // Starts with one reference owned by the caller. Registering the object with the dispatcher is
    // what lets CheckedThread and the reference calls accept it. Size is counted in LONGs.
    auto* thread = new _KTHREAD{};
    thread->Header.Type = ThreadObject;
    thread->Header.Size = sizeof(_KTHREAD) / sizeof(LONG);
    thread->ReferenceCount = 1;
    thread->Priority = kSystemThreadPriority;
    thread->IsSystemThread = isSystemThread;
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    dispatcher.RegisterThreadLocked(thread);
    return thread;
}

// Any pointer that is not registered as a live thread object is fatal. The check holds only while
// the dispatcher lock is held.
PKTHREAD CheckedThread(PVOID object, const char* caller)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    if (!dispatcher.IsThreadLocked(object)) {
        Fatal("%s: %p is not a live thread object", caller, object);
    }
    return static_cast<PKTHREAD>(object);
}

void AdoptCurrentThread(PKTHREAD thread)
{
    // This must run before anything on this host thread calls KeGetCurrentThread, because that
    // call would otherwise fill the slot itself.
    if (Slot().thread) {
        Fatal("host thread already has a thread object");
    }
    Slot().thread = thread;
}

}  // namespace kernel::detail

PKTHREAD KeGetCurrentThread()
{
    CurrentThreadSlot& slot = Slot();
    if (!slot.thread) {
        // Threads the kernel did not start (a test, the card host's servers) get
        // their object on first use.
        slot.thread = kernel::detail::NewThreadObject(false);
    }
    return slot.thread;
}

PETHREAD PsGetCurrentThread() { return KeGetCurrentThread(); }

NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                              HANDLE processHandle, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext)
{
    UNREFERENCED_PARAMETER(desiredAccess);
    UNREFERENCED_PARAMETER(objectAttributes);
    UNREFERENCED_PARAMETER(processHandle);
    kernel::detail::RequireIrqlAtMost(PASSIVE_LEVEL, "PsCreateSystemThread");
    if (!threadHandle || !startRoutine) {
        return STATUS_INVALID_PARAMETER;
    }
    // The handle made below takes over this creation reference. The extra reference taken next is
    // adopted by the new host thread's slot and dropped when that thread exits, so the object
    // lives until both are gone.
    PKTHREAD thread = kernel::detail::NewThreadObject(true);
    thread->StartRoutine = startRoutine;
    thread->StartContext = startContext;
    ObReferenceObject(thread); // the running thread's own reference
    {
        Dispatcher& dispatcher = Dispatcher::Instance();
        auto lock = dispatcher.Acquire();
        // The thread is listed before its host thread starts, so a routine that ends at once is
        // still removed after it was added.
        dispatcher.AddSystemThreadLocked(thread);
    }
    try {
        std::thread([thread] { RunSystemThread(thread); }).detach();
    } catch (const std::system_error&) {
        // No thread started. Marking it ended keeps the list consistent, and the two dereferences
        // drop both references, which deletes the object.
        MarkEnded(thread);
        ObDereferenceObject(thread);
        ObDereferenceObject(thread);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    if (clientId) {
        clientId->UniqueProcess = nullptr;
        // The thread's id is its object pointer; no process id is given.
        clientId->UniqueThread = thread;
    }
    *threadHandle = kernel::detail::HandleTable::Instance().Insert(std::make_shared<ThreadHandle>(thread));
    return STATUS_SUCCESS;
}

NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus)
{
    if (!KeGetCurrentThread()->IsSystemThread) {
        Fatal("PsTerminateSystemThread called outside a system thread");
    }
    // Throws to RunSystemThread, so destructors on the routine's stack run and nothing after the
    // call executes.
    throw kernel::detail::ThreadExit{exitStatus};
}

KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority)
{
    // The priority range is checked before the thread pointer is.
    if (priority < LOW_PRIORITY || priority > HIGH_PRIORITY) {
        Fatal("KeSetPriorityThread: priority %d out of range", static_cast<int>(priority));
    }
    kernel::detail::CheckedThread(thread, "KeSetPriorityThread");
    auto lock = Dispatcher::Instance().Acquire();
    const KPRIORITY previous = thread->Priority;
    thread->Priority = priority;
    return previous;
}

KPRIORITY KeQueryPriorityThread(PKTHREAD thread)
{
    kernel::detail::CheckedThread(thread, "KeQueryPriorityThread");
    auto lock = Dispatcher::Instance().Acquire();
    return thread->Priority;
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                   KPROCESSOR_MODE accessMode, PVOID* object,
                                   POBJECT_HANDLE_INFORMATION handleInformation)
{
    UNREFERENCED_PARAMETER(accessMode);
    if (!object) {
        return STATUS_INVALID_PARAMETER;
    }
    *object = nullptr;
    auto entry = kernel::detail::HandleTable::Instance().Lookup(handle);
    if (!entry) {
        return STATUS_INVALID_HANDLE;
    }
    auto thread = std::dynamic_pointer_cast<ThreadHandle>(entry);
    // Only thread handles resolve. A null objectType accepts any thread handle; otherwise it must
    // equal *PsThreadType.
    if (!thread || (objectType && objectType != *PsThreadType)) {
        return STATUS_OBJECT_TYPE_MISMATCH;
    }
    // The caller receives a new reference and must release it with ObDereferenceObject.
    ObReferenceObject(thread->Thread());
    *object = thread->Thread();
    if (handleInformation) {
        handleInformation->HandleAttributes = 0;
        // The requested access is reported back as granted.
        handleInformation->GrantedAccess = desiredAccess;
    }
    return STATUS_SUCCESS;
}

LONG_PTR ObReferenceObject(PVOID object)
{
    PKTHREAD thread = kernel::detail::CheckedThread(object, "ObReferenceObject");
    // Only thread objects are counted here; any other pointer is fatal. The new count is returned.
    return InterlockedIncrement(&thread->ReferenceCount);
}

LONG_PTR ObDereferenceObject(PVOID object)
{
    PKTHREAD thread = kernel::detail::CheckedThread(object, "ObDereferenceObject");
    const LONG remaining = InterlockedDecrement(&thread->ReferenceCount);
    // The object is unregistered under the dispatcher lock before it is deleted, so CheckedThread
    // no longer accepts the pointer.
    if (remaining == 0) {
        {
            Dispatcher& dispatcher = Dispatcher::Instance();
            auto lock = dispatcher.Acquire();
            dispatcher.UnregisterThreadLocked(thread);
        }
        delete thread;
    }
    return remaining;
}

namespace kernel {

std::vector<PKTHREAD> LiveSystemThreads()
{
    // Returns a copy taken under the dispatcher lock, which may be out of date once the lock is
    // released.
    auto lock = detail::Dispatcher::Instance().Acquire();
    return detail::Dispatcher::Instance().SystemThreadsLocked();
}

size_t LiveSystemThreadCount() { return LiveSystemThreads().size(); }

}  // namespace kernel
