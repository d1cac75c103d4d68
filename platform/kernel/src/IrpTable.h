// The IRPs currently in drivers' hands, by IRP and by file.
#pragma once

#include "platform/kernel/src/IrpRequest.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kernel::detail {

class IrpTable {
public:
    static IrpTable& Instance();

    void Register(IrpRequest* request);
    // Null when the IRP is not in a driver's hands (completed already, or not ours).
    IrpRequest* TakeForCompletion(PIRP irp);
    // Referenced requests of the file still in drivers' hands.
    std::vector<IrpRequest*> ReferenceRequestsOf(PFILE_OBJECT file);
    size_t CountFor(PFILE_OBJECT file);
    void WaitUntilNoneFor(PFILE_OBJECT file);
    // For tests: runs, with the table locked, each time WaitUntilNoneFor finds
    // requests of its file still out and goes to sleep; a completion can then only
    // come after the waiter sleeps. Null removes it.
    void SetWaitObserver(std::function<void(PFILE_OBJECT)> observer);

private:
    IrpTable() = default;

    std::mutex mutex_;
    std::condition_variable drained_;
    std::unordered_map<PIRP, IrpRequest*> requests_;
    std::function<void(PFILE_OBJECT)> waitObserver_;
};

}  // namespace kernel::detail
