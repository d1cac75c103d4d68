/*
 * Wraps the driver's control device: Open gets a handle for the stored path, Acquire claims the
 * ASIO service and reads the largest block size, and Setup reads the board id and fills the
 * channel tables from it. Get and Set send a zeroed parameter record and return a reply word that
 * stays 0 when no handle is open. Close gives the service back, clears the tables and drops the
 * handle.
 */
#include "asio/AsioIO.h"

#include "asio/AsioResource.h"
#include "common/AsioTransfer.h"
#include "common/BoardModels.h"
#include "common/ControlProtocol.h"

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <iterator>

namespace asiokrv5 {

namespace {

constexpr const char* kInputNames[kMaxInputChannels] = {"In Left", "In Right"};
constexpr const char* kOutputNames71[kMaxOutputChannels] = {"Front", "Front", "Rear", "Rear",
                                                            "Center", "LFE", "BS", "BS"};
// Outputs of a board the driver does not know: the common six, without names.
constexpr long kUnknownBoardOutputs = 6;

void FillChannel(ChannelRecord& record, long channel, const char* name)
{
    record.channel = channel;
    record.group = 0;
    std::snprintf(record.name, sizeof record.name, "%s", name);
}

} // namespace

AsioIO::AsioIO(AsioSystem& system) : m_Heap(GetProcessHeap()), m_System(system) {}

void AsioIO::SetDevicePath(const char* path)
{
    std::snprintf(m_DevicePath, sizeof m_DevicePath, "%s", path);
}

bool AsioIO::Open()
{
    m_Device = m_System.OpenDevice(m_DevicePath);
    if (!m_Device) {
        m_ErrorId = IDS_ASIO_NOT_INITIALIZED;
        return false;
    }
    return true;
}

bool AsioIO::Acquire()
{
    // A refused open still sends a close request before the error id is set.
    if (Set(ICEAPI_ASIO_OPEN, 1) != ICEAPI_REPLY_OK) {
        Get(ICEAPI_ASIO_CLOSE);
        m_ErrorId = IDS_ASIO_KERNEL_ERROR;
        return false;
    }
    m_MaxBufSize = Get(ICEAPI_ASIO_GET_MAX_BLOCKSIZE);
    return true;
}

void AsioIO::Setup()
{
    ICEAPI_PARAM record{};
    if (m_Device) {
        m_Device->Call(ICEAPI_GET_CARD_INFO, &record, sizeof record, &record, sizeof record);
    }
    // The board id is the low 16 bits of the info reply's value; with no handle the record stays
    // zeroed and id 0 is looked up.
    BuildChannels(record.value & 0xFFFF);
}

void AsioIO::BuildChannels(uint32_t boardId)
{
    const krv5::BoardModel* model = krv5::FindBoardModel(static_cast<uint16_t>(boardId));
    m_NumInputChannels = kMaxInputChannels;
    for (long k = 0; k < m_NumInputChannels; ++k) {
        FillChannel(m_InputChannels[k], k, kInputNames[k]);
    }
    // An unknown board gets six unnamed outputs; a known one takes its output count from the model
    // and names from the table by index.
    m_NumOutputChannels = model != nullptr ? static_cast<long>(model->outputChannels) : kUnknownBoardOutputs;
    for (long k = 0; k < m_NumOutputChannels; ++k) {
        FillChannel(m_OutputChannels[k], k, model != nullptr ? kOutputNames71[k] : "");
    }
}

void AsioIO::Close()
{
    if (m_Device) {
        Get(ICEAPI_ASIO_CLOSE);
    }
    // Only the output count is reset; the input count stays at two while both tables return to
    // empty records.
    m_NumOutputChannels = 0;
    std::fill(std::begin(m_InputChannels), std::end(m_InputChannels), ChannelRecord{});
    std::fill(std::begin(m_OutputChannels), std::end(m_OutputChannels), ChannelRecord{});
    m_Device.reset();
}

uint32_t AsioIO::Get(uint32_t code)
{
    ICEAPI_PARAM record{};
    // Preset so that a missing handle yields a reply of 0.
    uint32_t reply = 0;
    if (m_Device) {
        m_Device->Call(code, &record, sizeof record, &reply, sizeof reply);
    }
    return reply;
}

uint32_t AsioIO::Set(uint32_t code, uint32_t value)
{
    ICEAPI_PARAM record{};
    record.value = value;
    uint32_t reply = 0;
    if (m_Device) {
        m_Device->Call(code, &record, sizeof record, &reply, sizeof reply);
    }
    return reply;
}

void AsioIO::Transfer(void* region, uint32_t n)
{
    if (m_Device) {
        m_Device->Call(ICEAPI_ASIO_TRANSFER, region, krv5::AsioTransferInputLength(n), nullptr,
                       krv5::AsioTransferOutputLength(n));
    }
}

} // namespace asiokrv5
