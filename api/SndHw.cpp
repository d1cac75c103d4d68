/*
 * CSndHw turns each card query into one device-control call on the handle it was given. The get
 * and set members pack the card id, the set flag, the value and, where needed, the channel index
 * and mode into an ICEAPI_PARAM record, which goes out and comes back in the same buffer.
 * SendDriverMessage maps the outcome to 0 or KRV5API_FAILED. A card object whose construction saw
 * an invalid handle or a failed card-info query stays invalid, and its driver calls are refused
 * without reaching the device.
 */
#include "api/KRV5Api.h"

#include "api/ControlDevice.h"
#include "common/ControlProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// More entries than any reply frame can carry make no sense to ask for.
constexpr unsigned long kMaxLatencyEntries = 4096;

// dB of a peak level 0..255: 0 is silence at -144 dB, 255 full scale.
int PeakLevelToDecibels(int level)
{
    if (level <= 0) {
        return -144;
    }
    if (level >= 255) {
        return 0;
    }
    // The result is truncated toward zero. Level 128 gives -5.99 and is stored as -5, and level 1
    // gives -48.13 and is stored as -48, so the lowest nonzero level sits at -48 and the next step
    // down is silence at -144.
    return static_cast<int>(20.0 * std::log10(static_cast<double>(level) / 255.0));
}

} // namespace

CSndHw::CSndHw(void* hDevice, unsigned long dwCardId)
    : m_hDevice(hDevice), m_dwCardId(static_cast<unsigned int>(dwCardId)), m_bValid(0), m_wSSID(0)
{
    if (hDevice == krv5api::InvalidHandle()) {
        return;
    }
    // The object is marked valid before the card-info query because SendDriverMessage refuses to
    // call while m_bValid is 0; a failed reply clears the flag again.
    m_bValid = 1;
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    unsigned long returned = 0;
    const unsigned long result =
        SendDriverMessage(ICEAPI_GET_CARD_INFO, &record, sizeof record, &record, sizeof record, &returned);
    // The subsystem id is the low 16 bits of the reply's value, and it is taken before the result
    // is checked.
    m_wSSID = static_cast<unsigned short>(record.value & 0xFFFF);
    if (result != 0) {
        m_bValid = 0;
    }
}

CSndHw::~CSndHw() = default;

CSndHw& CSndHw::operator=(const CSndHw& other) = default;

unsigned short CSndHw::GetSSID() { return m_wSSID; }

unsigned long CSndHw::SendDriverMessage(unsigned long dwCode, void* pIn, unsigned long dwInSize, void* pOut,
                                        unsigned long dwOutSize, unsigned long* pdwReturned)
{
    if (!m_bValid) {
        return KRV5API_FAILED;
    }
    uint32_t returned = 0;
    const bool ok = krv5api::CallControlDevice(m_hDevice, static_cast<uint32_t>(dwCode), pIn,
                                               static_cast<uint32_t>(dwInSize), pOut,
                                               static_cast<uint32_t>(dwOutSize), &returned);
    // A null pdwReturned is allowed; the reply length is then dropped.
    if (pdwReturned != nullptr) {
        *pdwReturned = returned;
    }
    return ok ? 0 : KRV5API_FAILED;
}

unsigned long CSndHw::GetSetParam(unsigned long dwCode, unsigned long* pValue, unsigned char bSet)
{
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    record.set = bSet;
    // *pValue is sent for gets too, and on a get it is then overwritten with the reply's value.
    record.value = static_cast<uint32_t>(*pValue);
    unsigned long returned = 0;
    const unsigned long result = SendDriverMessage(dwCode, &record, sizeof record, &record, sizeof record, &returned);
    if (bSet == 0) {
        *pValue = record.value;  // unchanged record when the call failed
    }
    return result;
}

unsigned long CSndHw::GetSetOutVolume(unsigned long dwChannel, unsigned short* pVolume, unsigned long dwMode,
                                      unsigned char bSet)
{
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    record.set = bSet;
    record.index = static_cast<uint32_t>(dwChannel);
    record.mode = static_cast<uint32_t>(dwMode);
    record.value = *pVolume;
    unsigned long returned = 0;
    const unsigned long result =
        SendDriverMessage(ICEAPI_OUT_VOLUME, &record, sizeof record, &record, sizeof record, &returned);
    if (bSet == 0) {
        *pVolume = static_cast<unsigned short>(record.value & 0xFFFF);
    }
    return result;
}

unsigned long CSndHw::GetPeakMeters(int* pLevels, int nSize)
{
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    unsigned long returned = 0;
    // A zero or negative nSize asks for no reply bytes at all.
    const unsigned long outSize = nSize > 0 ? static_cast<unsigned long>(nSize) : 0;
    const unsigned long result = SendDriverMessage(ICEAPI_PEAK_METERS, &record, sizeof record, pLevels, outSize,
                                                   &returned);
    if (result != 0) {
        return result;
    }
    // nSize counts bytes: 32 bytes convert 8 levels, and a trailing partial int is left as it
    // came.
    for (unsigned long i = 0; i < outSize / 4; ++i) {
        pLevels[i] = PeakLevelToDecibels(pLevels[i]);
    }
    return 0;
}

unsigned long CSndHw::GetExtSampleRate(unsigned long* pRate)
{
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    record.value = static_cast<uint32_t>(*pRate);
    unsigned long returned = 0;
    const unsigned long result =
        SendDriverMessage(ICEAPI_EXT_SAMPLE_RATE, &record, sizeof record, &record, sizeof record, &returned);
    *pRate = record.value;
    return result;
}

unsigned long CSndHw::GetAsioBufLatencyList(unsigned long* pList, unsigned long dwCount)
{
    ICEAPI_PARAM unused{};
    unsigned long returned = 0;
    // Where unsigned long is 32 bits, the caller's array takes the reply directly, as dwCount
    // entries of 4 bytes each.
    if constexpr (sizeof(unsigned long) == sizeof(uint32_t)) {
        return SendDriverMessage(ICEAPI_ASIO_GET_LATENCY_LIST, &unused, sizeof unused, pList, dwCount * 4,
                                 &returned);
    } else {
        // The driver replies 32-bit entries; here unsigned long is wider.
        std::vector<uint32_t> entries(std::min<unsigned long>(dwCount, kMaxLatencyEntries));
        // At most kMaxLatencyEntries entries are asked for. With dwCount 5000, only the first 4096
        // entries of pList are written, and none are written when the call fails.
        const unsigned long result =
            SendDriverMessage(ICEAPI_ASIO_GET_LATENCY_LIST, &unused, sizeof unused, entries.data(),
                              static_cast<unsigned long>(entries.size() * 4), &returned);
        if (result == 0) {
            std::copy(entries.begin(), entries.end(), pList);
        }
        return result;
    }
}

unsigned long CSndHw::GetAsioBufLatency()
{
    uint32_t samples = 0;
    unsigned long returned = 0;
    // A failed call returns 0 rather than KRV5API_FAILED, so a latency of 0 stands for one that
    // could not be read.
    if (SendDriverMessage(ICEAPI_ASIO_GET_LATENCY, nullptr, 0, &samples, sizeof samples, &returned) != 0) {
        return 0;
    }
    return samples;
}

unsigned long CSndHw::SetAsioBufLatency(unsigned long dwSamples)
{
    if (dwSamples == 0) {
        return KRV5API_FAILED;
    }
    ICEAPI_PARAM record{};
    record.card = m_dwCardId;
    record.value = static_cast<uint32_t>(dwSamples);
    unsigned long returned = 0;
    // The set sends the record with no reply buffer, so only the call's success comes back.
    return SendDriverMessage(ICEAPI_ASIO_SET_LATENCY, &record, sizeof record, nullptr, 0, &returned);
}

// Only the low 8 bits of the set flag count.
unsigned long CSndHw::GetSetSPDIFSource(unsigned long* pValue, int bSet)
{
    // Because only the low 8 bits count, a bSet of 256 truncates to 0 and acts as a get.
    return GetSetParam(ICEAPI_SPDIF_SOURCE, pValue, static_cast<unsigned char>(bSet));
}

unsigned long CSndHw::GetSetOut0Source(unsigned long* pValue, int bSet)
{
    return GetSetParam(ICEAPI_OUT0_SOURCE, pValue, static_cast<unsigned char>(bSet));
}

unsigned long CSndHw::GetSetSPDIFConfig(unsigned long* pValue, int bSet)
{
    return GetSetParam(ICEAPI_SPDIF_CONFIG, pValue, static_cast<unsigned char>(bSet));
}

unsigned long CSndHw::GetSetFrontjack(unsigned long* pValue, int bSet)
{
    return GetSetParam(ICEAPI_FRONTJACK, pValue, static_cast<unsigned char>(bSet));
}

// The sample rate, clock source, digital input, Sensaura and lock flag members already take the
// set flag as unsigned char and pass it on unchanged.
unsigned long CSndHw::GetSetSampleRate(unsigned long* pValue, unsigned char bSet)
{
    return GetSetParam(ICEAPI_SAMPLE_RATE, pValue, bSet);
}

unsigned long CSndHw::GetSetClockSource(unsigned long* pValue, unsigned char bSet)
{
    return GetSetParam(ICEAPI_CLOCK_SOURCE, pValue, bSet);
}

unsigned long CSndHw::GetSetDigInSource(unsigned long* pValue, unsigned char bSet)
{
    return GetSetParam(ICEAPI_DIGIN_SOURCE, pValue, bSet);
}

unsigned long CSndHw::GetSetEnableSensaura(unsigned long* pValue, unsigned char bSet)
{
    return GetSetParam(ICEAPI_SENSAURA_ENABLE, pValue, bSet);
}

unsigned long CSndHw::GetSetSRLocked(unsigned long* pValue, unsigned char bSet)
{
    return GetSetParam(ICEAPI_SR_LOCKED, pValue, bSet);
}
