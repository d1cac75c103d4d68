/*
 * Reads and changes one card's ASIO block size and clock through CSndHw calls, each of which
 * reports success as 0. Clock gathers the rate, source and lock state in three reads and fails as
 * a whole if any one of them fails. SetRate uses Clock to read back the rate the card runs at and
 * to explain a refusal.
 */
#include "asio/controlpanel/CardSettings.h"

#include "api/KRV5Api.h"
#include "common/BoardModels.h"

#include <algorithm>
#include <cstdio>

namespace asiocpl {

namespace {

// The kernel service's list has twelve entries; those the card cannot serve are 0.
constexpr unsigned long kLatencyEntries = 12;
constexpr unsigned long kSpdifClock = 1;

// The first matching cause wins: an S/PDIF clock, then a locked rate; otherwise running streams
// are assumed.
std::string RefusalReason(const ClockState& clock)
{
    if (clock.spdifClock) {
        char text[96];
        std::snprintf(text, sizeof text, "the clock follows the S/PDIF input (%lu Hz)", clock.externalRate);
        return text;
    }
    if (clock.rateLocked) {
        return "the sample rate is locked";
    }
    return "audio streams are running";
}

} // namespace

std::string CardSettings::BoardDescription() const
{
    const unsigned short boardId = card_.GetSSID();
    char text[96];
    std::snprintf(text, sizeof text, "%s (board id 0x%04X)", krv5::BoardModelName(boardId), boardId);
    return text;
}

std::vector<unsigned long> CardSettings::BlockSizes() const
{
    // The list is zero-filled first, so entries the call does not fill count as unusable. erase
    // then drops every 0, e.g. {64, 128, 0, 256, 0, ...} becomes {64, 128, 256}.
    std::vector<unsigned long> list(kLatencyEntries, 0);
    if (card_.GetAsioBufLatencyList(list.data(), kLatencyEntries) != 0) {
        return {};
    }
    std::erase(list, 0ul);
    return list;
}

unsigned long CardSettings::BlockSize() const { return card_.GetAsioBufLatency(); }

bool CardSettings::SetBlockSize(unsigned long samples) { return card_.SetAsioBufLatency(samples) == 0; }

std::optional<ClockState> CardSettings::Clock() const
{
    ClockState clock;
    unsigned long source = 0;
    unsigned long locked = 0;
    // The last argument is 0 here, where each call reads into its pointer, and 1 in SetRate, where
    // the rate is written.
    if (card_.GetSetSampleRate(&clock.rate, 0) != 0 || card_.GetSetClockSource(&source, 0) != 0 ||
        card_.GetSetSRLocked(&locked, 0) != 0) {
        return std::nullopt;
    }
    clock.spdifClock = source == kSpdifClock;
    clock.rateLocked = locked != 0;
    if (clock.spdifClock && card_.GetExtSampleRate(&clock.externalRate) != 0) {
        // A failed read of the external rate leaves 0, which the panel shows as no signal
        // measured.
        clock.externalRate = 0;
    }
    return clock;
}

RateChange CardSettings::SetRate(unsigned long hz)
{
    unsigned long wanted = hz;
    const bool accepted = card_.GetSetSampleRate(&wanted, 1) == 0;
    // The card's word counts, not ours: read back what it runs at either way.
    const std::optional<ClockState> clock = Clock();
    RateChange change;
    change.accepted = accepted;
    // 0 stands for an unknown rate when the read-back fails.
    change.rate = clock ? clock->rate : 0;
    if (!accepted) {
        change.reason = clock ? RefusalReason(*clock) : "the card does not answer";
    }
    return change;
}

} // namespace asiocpl
