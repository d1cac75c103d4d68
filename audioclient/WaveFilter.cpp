/*
 * Asks the card host for every KSCATEGORY_AUDIO interface path, keeps those ending in a backslash
 * and the subdevice name, in listed order, and returns the one at index `card`. A failed listing
 * or a missing card throws Failure.
 */
#include "audioclient/WaveFilter.h"

#include "common/KsProtocol.h"
#include "audioclient/Failure.h"
#include "transport/ControlClient.h"

#include <vector>

namespace audioclient {

std::string FindFilter(const transport::CardAddress& address, unsigned card, const std::string& subdevice)
{
    std::vector<std::string> paths;
    std::string error;
    if (!transport::ControlClient::ListInterfaces(address, kswire::KSCATEGORY_AUDIO, &paths, &error)) {
        throw Failure(error);
    }
    const std::string suffix = "\\" + subdevice;
    std::vector<std::string> filters;
    for (const std::string& path : paths) {
        // The longer-than check keeps a path that is nothing but "\Wave" out; the comparison is
        // case-sensitive.
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
            filters.push_back(path);
        }
    }
    // `card` counts from zero: with two Wave filters, card 2 fails.
    if (card >= filters.size()) {
        throw Failure("there is no card " + std::to_string(card) + " (the card host at " + address.ToString() +
                      " has " + std::to_string(filters.size()) + " " + subdevice + " filter(s))");
    }
    return filters[card];
}

} // namespace audioclient
