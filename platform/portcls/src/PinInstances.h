// Instances of each pin, counted against a limit (per filter, or over all the
// filters of a port).
#pragma once

#include "platform/portcls/PortCls.h"

#include <map>
#include <mutex>

namespace portcls::detail {

class CPinInstances {
public:
    // False, and nothing counted, when the pin already has maximum instances.
    bool Acquire(ULONG pinId, ULONG maximum)
    {
        std::lock_guard lock(mutex_);
        ULONG& count = counts_[pinId];
        if (count >= maximum) {
            return false;
        }
        ++count;
        return true;
    }

    void Release(ULONG pinId)
    {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(pinId);
        if (it != counts_.end() && it->second > 0) {
            --it->second;
        }
    }

    ULONG Count(ULONG pinId)
    {
        std::lock_guard lock(mutex_);
        const auto it = counts_.find(pinId);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    std::mutex mutex_;
    std::map<ULONG, ULONG> counts_;
};

}  // namespace portcls::detail
