/*
 * Keeps the started cards in one table guarded by a spin lock, with parallel arrays for each
 * card's device object, identifier, count of current users and withdrawing flag. EnterAdapter
 * appends a card, taking a reference and a fresh identifier. AcquireCard and AcquireFirstCard
 * count a user until ReleaseCard. WithdrawAdapterOfDevice marks the entry so that lookups skip it,
 * waits on the shared released event until its users reach zero, then compacts the table and drops
 * the reference. The helpers in the anonymous namespace expect the caller to hold the table lock.
 */
#include "driver/adapter/AdapterTable.h"

#include "driver/adapter/Driver.h"

namespace {

// Identifiers are handed out once: a card that starts after another was withdrawn
// never gets the identifier a client may still hold for the old one.
constexpr ULONG CARD_ID_BASE = 0x4B560000;

// Index of the adapter in the table, or MAX_ADAPTERS. Table lock held.
ULONG FindEntry(PADAPTERCOMMON adapter)
{
    for (ULONG i = 0; i < g_Adapters.count; ++i) {
        if (g_Adapters.entries[i] == adapter) {
            return i;
        }
    }
    return MAX_ADAPTERS;
}

// Same search by functional device object, returning MAX_ADAPTERS when absent; table lock held.
ULONG FindDevice(PDEVICE_OBJECT deviceObject)
{
    for (ULONG i = 0; i < g_Adapters.count; ++i) {
        if (g_Adapters.devices[i] == deviceObject) {
            return i;
        }
    }
    return MAX_ADAPTERS;
}

// Shifts later entries down to keep start order: with count 3 and index 0, entries 1 and 2 move to
// 0 and 1, count becomes 2 and slot 2 is cleared. The current card becomes the new first entry, or
// null when the table is empty.
void RemoveEntry(ULONG index)
{
    for (ULONG i = index; i + 1 < g_Adapters.count; ++i) {
        g_Adapters.entries[i] = g_Adapters.entries[i + 1];
        g_Adapters.devices[i] = g_Adapters.devices[i + 1];
        g_Adapters.ids[i] = g_Adapters.ids[i + 1];
        g_Adapters.users[i] = g_Adapters.users[i + 1];
        g_Adapters.withdrawing[i] = g_Adapters.withdrawing[i + 1];
    }
    --g_Adapters.count;
    g_Adapters.entries[g_Adapters.count] = nullptr;
    g_Adapters.devices[g_Adapters.count] = nullptr;
    g_Adapters.current = g_Adapters.count > 0 ? g_Adapters.entries[0] : nullptr;
}

PADAPTERCOMMON AcquireEntry(ULONG index)
{
    // Refusing withdrawing entries means no new user appears while withdrawal waits for the count
    // to reach zero. On an empty table, index 0 fails the bound check and yields null.
    if (index >= g_Adapters.count || g_Adapters.withdrawing[index]) {
        return nullptr;
    }
    ++g_Adapters.users[index];
    return g_Adapters.entries[index];
}

class CTableLock
{
public:
    CTableLock() { KeAcquireSpinLock(&g_Adapters.lock, &irql); }
    ~CTableLock() { KeReleaseSpinLock(&g_Adapters.lock, irql); }
    CTableLock(const CTableLock&) = delete;
    CTableLock& operator=(const CTableLock&) = delete;

private:
    KIRQL irql;
};

} // namespace

void InitializeAdapterTable()
{
    KeInitializeSpinLock(&g_Adapters.lock);
    KeInitializeEvent(&g_Adapters.released, NotificationEvent, FALSE);
}

NTSTATUS EnterAdapter(PADAPTERCOMMON adapter, PDEVICE_OBJECT deviceObject)
{
    CTableLock lock;
    if (g_Adapters.count >= MAX_ADAPTERS) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    const ULONG index = g_Adapters.count++;
    adapter->AddRef();
    g_Adapters.entries[index] = adapter;
    g_Adapters.devices[index] = deviceObject;
    // lastSerial only grows: the first card gets CARD_ID_BASE + 1 and the next + 2, even if the
    // first was withdrawn.
    g_Adapters.ids[index] = CARD_ID_BASE + ++g_Adapters.lastSerial;
    g_Adapters.users[index] = 0;
    g_Adapters.withdrawing[index] = FALSE;
    g_Adapters.current = g_Adapters.entries[0];
    return STATUS_SUCCESS;
}

void WithdrawAdapterOfDevice(PDEVICE_OBJECT deviceObject)
{
    PADAPTERCOMMON adapter = nullptr;
    for (;;) {
        {
            CTableLock lock;
            // The index is looked up again on each pass because another withdrawal may have
            // compacted the table during the wait.
            const ULONG index = FindDevice(deviceObject);
            if (index == MAX_ADAPTERS) {
                break;
            }
            g_Adapters.withdrawing[index] = TRUE;
            if (g_Adapters.users[index] == 0) {
                adapter = g_Adapters.entries[index];
                RemoveEntry(index);
                break;
            }
            // Cleared under the lock that ReleaseCard holds when setting it, so a release between
            // here and the wait is not lost. The event is shared by all entries, so a wake may
            // concern another card and the loop checks again.
            KeClearEvent(&g_Adapters.released);
        }
        KeWaitForSingleObject(&g_Adapters.released, Executive, KernelMode, FALSE, nullptr);
    }
    if (adapter != nullptr) {
        // Dropped after the spin lock is released, so the release does not run at the lock's
        // raised IRQL.
        adapter->Release();
    }
}

PADAPTERCOMMON AcquireCard(ULONG cardId)
{
    CTableLock lock;
    for (ULONG i = 0; i < g_Adapters.count; ++i) {
        if (g_Adapters.ids[i] == cardId) {
            return AcquireEntry(i);
        }
    }
    return nullptr;
}

PADAPTERCOMMON AcquireFirstCard()
{
    CTableLock lock;
    return AcquireEntry(0);
}

void ReleaseCard(PADAPTERCOMMON adapter)
{
    CTableLock lock;
    const ULONG index = FindEntry(adapter);
    // Only the last user of a withdrawing entry wakes the waiter.
    if (index != MAX_ADAPTERS && --g_Adapters.users[index] == 0 && g_Adapters.withdrawing[index]) {
        KeSetEvent(&g_Adapters.released, IO_NO_INCREMENT, FALSE);
    }
}

ULONG ListCards(uint32_t ids[])
{
    CTableLock lock;
    ULONG listed = 0;
    // The caller's array must have room for MAX_ADAPTERS identifiers. Withdrawing cards are left
    // out.
    for (ULONG i = 0; i < g_Adapters.count; ++i) {
        if (!g_Adapters.withdrawing[i]) {
            ids[listed++] = g_Adapters.ids[i];
        }
    }
    return listed;
}
