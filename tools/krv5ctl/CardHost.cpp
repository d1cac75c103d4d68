/*
 * Finds the card host's address and asks the card host to describe one board. CardHostAddress
 * turns a bad address variable into CommandFailed. QueryBoardReport opens a control client at that
 * address and sends the slot, with a flag bit when JSON is wanted. It turns the answer's status
 * into the report text or a CommandFailed message, and uses NoCardHostMessage when nothing
 * connects.
 */
#include "tools/krv5ctl/CardHost.h"

#include "tools/krv5ctl/CommandLine.h"
#include "tools/krv5ctl/Errors.h"
#include "transport/ControlClient.h"

namespace krv5ctl {

namespace {

constexpr char kControlDevicePath[] = "\\\\.\\KRV5Cntrl";
// The card host's board query: slot in the low 16 bits, this bit asks for JSON.
constexpr uint32_t kBoardQueryJson = 0x10000;
constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);

} // namespace

transport::CardAddress CardHostAddress()
{
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    // CardAddressFromEnvironment reports trouble only through the error string, so a non-empty
    // string, not the returned address, decides failure.
    if (!error.empty()) {
        throw CommandFailed(error);  // names the variable itself
    }
    return address;
}

std::string NoCardHostMessage(const transport::CardAddress& address)
{
    const std::string where = address.ToString();
    return "no card host answers at " + where + " (" + transport::kCardAddressVariable + ") within " +
           CallTimeoutText() + " (--timeout); start one with: krv5-card --listen " + where + ", or set " +
           transport::kCardAddressVariable + " to the address of a running one";
}

std::string QueryBoardReport(unsigned card, bool json)
{
    const transport::CardAddress address = CardHostAddress();
    std::string error;
    const auto client = transport::ControlClient::Open(address, kControlDevicePath, &error);
    if (!client) {
        throw CommandFailed(NoCardHostMessage(address) + " [" + error + "]");
    }
    std::string report;
    // Slot 3 asked for JSON sends 0x10003. The slot must fit the low 16 bits, and the --card
    // parser caps it at 0xFFFF.
    const transport::IoStatus status = client->QueryBoard(card | (json ? kBoardQueryJson : 0), &report);
    // This status is tested before Succeeded so that a missing slot gets its own "no card" message
    // instead of the generic one.
    if (status.status == kStatusInvalidParameter) {
        throw CommandFailed("there is no card " + std::to_string(card) + " on the card host at " +
                            address.ToString());
    }
    if (!status.Succeeded()) {
        throw CommandFailed("the card host at " + address.ToString() + " did not describe card " +
                            std::to_string(card) + " (" + transport::FormatStatus(status.status) + ")");
    }
    return report;
}

} // namespace krv5ctl
