#include "cardhost/AsioLockstep.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/adapter/AdapterTable.h"
#include "driver/control/AsioService.h"

namespace cardhost {

bool AsioAwaitsClient()
{
    // The control device's ASIO service is the first card's.
    PADAPTERCOMMON adapter = AcquireFirstCard();
    if (adapter == nullptr) {
        return false;
    }
    const CAsioService* service = adapter->GetAsioService();
    const bool awaits = service != nullptr && service->AwaitsClient();
    ReleaseCard(adapter);
    return awaits;
}

} // namespace cardhost
