// The bus-master DMA channel of the wave ports: a common buffer of the platform's
// physical memory, copied to and from with plain memory copies.
#pragma once

#include "platform/portcls/PortCls.h"

namespace portcls::detail {

inline constexpr ULONG kMasterDmaChannelTag = 'PcDm';

// What IPortWaveCyclic::NewMasterDmaChannel creates (one reference in *dmaChannel;
// null and an error status otherwise). deviceObject may be null: the adapter does
// not depend on the bus the device sits on.
NTSTATUS NewMasterDmaChannel(PDMACHANNEL* dmaChannel, PUNKNOWN outerUnknown, PDEVICE_OBJECT deviceObject,
                             ULONG maximumLength, BOOLEAN dma32BitAddresses, BOOLEAN dma64BitAddresses,
                             DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed, POOL_TYPE poolType);

}  // namespace portcls::detail
