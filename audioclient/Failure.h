// Why a client of the card's wave filter gave up: the card host, the driver or
// the connection said no. The message is meant for the user as it stands.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace audioclient {

class Failure : public std::runtime_error {
public:
    // status: the driver's or the connection's NTSTATUS when one said no, else 0.
    explicit Failure(const std::string& message, int32_t status = 0)
        : std::runtime_error(message), status_(status)
    {
    }
    int32_t Status() const { return status_; }

private:
    int32_t status_;
};

} // namespace audioclient
