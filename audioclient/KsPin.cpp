/*
 * Builds the KS connect request and PCM data format for a pin and opens the pin through a
 * transport::ControlClient that the KsPin then owns. State changes and position reads go over that
 * client as synchronous property calls, and stream reads and writes as overlapped calls. Open is
 * the only way to get a KsPin. When the open is refused, it becomes a Failure with a worded
 * explanation, unless the connection itself dropped.
 */
#include "audioclient/KsPin.h"

#include "audioclient/Failure.h"
#include "audioclient/PinRefusal.h"

#include <cstring>

namespace audioclient {

namespace {

constexpr uint32_t kPriorityNormal = 1;

// The speaker positions Windows gives each channel count.
uint32_t DefaultChannelMask(uint16_t channels)
{
    switch (channels) {
    case 1: return 0x4;
    case 2: return 0x3;
    case 4: return 0x33;
    case 6: return 0x3F;
    case 8: return 0xFF;
    default: return 0;
    }
}

// Bytes per second and block align come from the format; extraSize counts the bytes after the
// header, with the extensible form passing 22 and plain PCM 0.
kswire::WaveFormatEx WaveHeader(const WaveFormat& f, uint16_t tag, uint16_t extraSize)
{
    return {tag,
            f.channels,
            f.sampleRate,
            f.BytesPerSecond(),
            static_cast<uint16_t>(f.BlockAlign()),
            f.bitsPerSample,
            extraSize};
}

// Copies the object's raw bytes, padding included, so T must be trivially copyable.
template <typename T>
std::vector<uint8_t> Bytes(const T& value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

} // namespace

std::vector<uint8_t> KsPin::DataFormat(const WaveFormat& format)
{
    kswire::DataFormat header{};
    header.sampleSize = format.BlockAlign();
    header.majorFormat = kswire::KSDATAFORMAT_TYPE_AUDIO;
    header.subFormat = kswire::KSDATAFORMAT_SUBTYPE_PCM;
    header.specifier = kswire::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    // The extensible form is used when the source file was extensible or the format cannot be
    // described without it.
    if (format.extensible || format.NeedsExtensible()) {
        kswire::ExtensibleDataFormat data{};
        data.header = header;
        // formatSize covers the whole structure, header included.
        data.header.formatSize = sizeof data;
        data.wave.format = WaveHeader(format, kswire::kWaveFormatExtensible, 22);
        data.wave.validBitsPerSample = format.bitsPerSample;
        // A mask from the caller wins; 0 falls back to the default for the channel count.
        data.wave.channelMask = format.channelMask != 0 ? format.channelMask : DefaultChannelMask(format.channels);
        data.wave.subFormat = kswire::KSDATAFORMAT_SUBTYPE_PCM;
        return Bytes(data);
    }
    kswire::WaveDataFormat data{};
    data.header = header;
    data.header.formatSize = sizeof data;
    data.wave = WaveHeader(format, kswire::kWaveFormatPcm, 0);
    return Bytes(data);
}

std::unique_ptr<KsPin> KsPin::Open(const transport::CardAddress& address, const std::string& filterPath,
                                   uint32_t pinId, const WaveFormat& format)
{
    kswire::PinConnect connect{};
    connect.interface = {kswire::KSINTERFACESETID_Standard, 0, 0};
    connect.medium = {kswire::KSMEDIUMSETID_Standard, 0, 0};
    connect.pinId = pinId;
    connect.priorityClass = kPriorityNormal;
    connect.prioritySubClass = kPriorityNormal;
    const std::vector<uint8_t> dataFormat = DataFormat(format);
    std::string error;
    int32_t status = 0;
    auto client = transport::ControlClient::OpenPin(address, filterPath, connect, dataFormat.data(),
                                                    static_cast<uint32_t>(dataFormat.size()), &error, &status);
    // Both branches throw with the status, so callers can tell a dropped connection from a refusal
    // by Failure::Status.
    if (!client) {
        // A status of the connection itself is not the driver's refusal.
        if (status == transport::kStatusConnectionDisconnected) {
            throw Failure(error, status);
        }
        // Any other status is the driver's refusal, put into words for this pin and format.
        throw Failure(ExplainPinRefusal(status, pinId, format), status);
    }
    // Uses new because the constructor is private and make_unique cannot reach it.
    return std::unique_ptr<KsPin>(new KsPin(std::move(client)));
}

void KsPin::SetState(kswire::KsState state)
{
    const kswire::Identifier property = {kswire::KSPROPSETID_Connection, kswire::KSPROPERTY_CONNECTION_STATE,
                                         kswire::KSPROPERTY_TYPE_SET};
    // The state goes out as a 32-bit property value.
    uint32_t value = state;
    const transport::IoStatus status = client_->Call(kswire::IOCTL_KS_PROPERTY, &property, sizeof property, &value,
                                                     sizeof value);
    if (!status.Succeeded()) {
        throw Failure("the pin did not change its state to " + std::to_string(state) + " (" +
                      transport::FormatStatus(status.status) + ")");
    }
}

KsPin::Position KsPin::CurrentPosition()
{
    const kswire::Identifier property = {kswire::KSPROPSETID_Audio, kswire::KSPROPERTY_AUDIO_POSITION,
                                         kswire::KSPROPERTY_TYPE_GET};
    kswire::AudioPosition position{};
    const transport::IoStatus status = client_->Call(kswire::IOCTL_KS_PROPERTY, &property, sizeof property,
                                                     &position, sizeof position);
    // A reply shorter than the structure counts as a failure even when the call succeeded, so a
    // partial position is never returned.
    if (!status.Succeeded() || status.information < sizeof position) {
        throw Failure("the pin did not report its position (" + transport::FormatStatus(status.status) + ")");
    }
    return {position.playOffset, position.writeOffset};
}

std::shared_ptr<transport::PendingCall> KsPin::Write(const uint8_t* data, uint32_t bytes,
                                                     std::function<void()> onComplete)
{
    // Sends data as input with no output buffer; Read does the reverse, so the card fills data.
    return client_->Start(kswire::IOCTL_KS_WRITE_STREAM, data, bytes, nullptr, 0, std::move(onComplete));
}

std::shared_ptr<transport::PendingCall> KsPin::Read(uint8_t* data, uint32_t bytes, std::function<void()> onComplete)
{
    return client_->Start(kswire::IOCTL_KS_READ_STREAM, nullptr, 0, data, bytes, std::move(onComplete));
}

void KsPin::Cancel(const transport::PendingCall& call)
{
    // Only asks the card host to cancel; the call completes later through its usual path.
    client_->Cancel(call);
}

} // namespace audioclient
