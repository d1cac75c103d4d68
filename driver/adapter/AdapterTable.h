// The table of started cards (g_Adapters) as the control device sees it: cards are
// entered in start order, looked up by their identifier for the length of one
// request, and withdrawn when their device stops, after the requests that use
// them have finished.
#pragma once

#include "driver/adapter/AdapterCommon.h"

// Enters a started card. STATUS_SUCCESS when entered; STATUS_INSUFFICIENT_RESOURCES
// when the table is full (the card still runs, it is only not listed).
NTSTATUS EnterAdapter(PADAPTERCOMMON adapter, PDEVICE_OBJECT deviceObject);

// Takes the card of this functional device out of the table: new requests no longer find it; waits until the
// requests that hold it have released it, then drops the table's reference.
// PASSIVE_LEVEL. Does nothing for a card that is not in the table.
void WithdrawAdapterOfDevice(PDEVICE_OBJECT deviceObject);

// The card with this identifier, held for one request (ReleaseCard when done), or
// null when no listed card has it.
PADAPTERCOMMON AcquireCard(ULONG cardId);
// The first listed card (the one requests without a card address), or null.
PADAPTERCOMMON AcquireFirstCard();
void ReleaseCard(PADAPTERCOMMON adapter);

// Called once by the driver entry routine, before any card starts.
void InitializeAdapterTable();

// The identifiers of the listed cards in start order, into the card list record;
// returns their count.
ULONG ListCards(uint32_t ids[]);
