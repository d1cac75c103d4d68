// CAdapterCommon as the port class system's IAdapterPowerManagement: the
// controller's registers are kept across a power-down and the converters, which
// lose their state, are programmed again from the shadows on the way back.
#include "driver/adapter/AdapterCommon.h"

#include "driver/hardware/Envy24Registers.h"

namespace {

// Not written back: the controller sets it up itself on power-up.
constexpr ULONG CTRL_NOT_RESTORED = 0x1C;

bool IsDeviceState(DEVICE_POWER_STATE state)
{
    return state >= PowerDeviceD0 && state <= PowerDeviceD3;
}

bool IsLowPower(DEVICE_POWER_STATE state)
{
    return state == PowerDeviceD2 || state == PowerDeviceD3;
}

} // namespace

STDMETHODIMP_(void) CAdapterCommon::PowerChangeState(POWER_STATE newState)
{
    const DEVICE_POWER_STATE target = newState.DeviceState;
    if (target == devicePowerState || !IsDeviceState(target)) {
        return;
    }
    if (IsLowPower(target)) {
        SaveControllerRegisters();
        SaveSettings();
    } else if (target == PowerDeviceD1) {
        if (devicePowerState == PowerDeviceD3) {
            RestoreControllerRegisters();
        }
    } else if (IsLowPower(devicePowerState)) {
        ReprogramConverters();
    }
    devicePowerState = target;
    // Subscribers hear of anything the converters did not get back.
    if (target == PowerDeviceD0) {
        ReportNodeChanges();
    }
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::QueryPowerChangeState(POWER_STATE newStateQuery)
{
    return IsDeviceState(newStateQuery.DeviceState) ? STATUS_SUCCESS : STATUS_NOT_IMPLEMENTED;
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::QueryDeviceCapabilities(PDEVICE_CAPABILITIES powerDeviceCaps)
{
    UNREFERENCED_PARAMETER(powerDeviceCaps);
    return STATUS_SUCCESS;
}

void CAdapterCommon::SaveControllerRegisters()
{
    for (ULONG offset = 0; offset < CTRL_REGISTER_COUNT; ++offset) {
        ctrlSaveArea[offset] = static_cast<UCHAR>(hardware->ReadRegister(CONTROLLER_BLOCK, offset, 1));
    }
    for (MT_SAVED_REGISTER& saved : mtSaveTable) {
        saved.value = static_cast<UCHAR>(hardware->ReadRegister(MULTITRACK_BLOCK, saved.offset, 1));
    }
}

void CAdapterCommon::RestoreControllerRegisters()
{
    for (ULONG offset = 0; offset < CTRL_REGISTER_COUNT; ++offset) {
        if (offset != CTRL_NOT_RESTORED) {
            hardware->WriteRegister(CONTROLLER_BLOCK, offset, ctrlSaveArea[offset], 1);
        }
    }
    for (const MT_SAVED_REGISTER& saved : mtSaveTable) {
        hardware->WriteRegister(MULTITRACK_BLOCK, saved.offset, saved.value, 1);
    }
}

// Back to full power from D2 or D3: the user's volumes, mutes, record source and
// record gains survive the converters' start-up defaults, as the card was left.
void CAdapterCommon::ReprogramConverters()
{
    USHORT outVolume[OUT_CHANNEL_COUNT];
    UCHAR outMute[OUT_CHANNEL_COUNT];
    USHORT ac97Volume[AC97_LINE_COUNT];
    UCHAR ac97Mute[AC97_LINE_COUNT];
    USHORT recordGain[RECORD_GAIN_COUNT];
    RtlCopyMemory(outVolume, hardware->outVolume, sizeof(outVolume));
    RtlCopyMemory(outMute, hardware->outMute, sizeof(outMute));
    RtlCopyMemory(ac97Volume, hardware->ac97Volume, sizeof(ac97Volume));
    RtlCopyMemory(ac97Mute, hardware->ac97Mute, sizeof(ac97Mute));
    RtlCopyMemory(recordGain, hardware->recordGain, sizeof(recordGain));
    const ULONG recordSource = hardware->recordSource;
    const ULONG gainIndex = hardware->gainIndex;

    RestoreControllerRegisters();
    hardware->InitGpio();
    hardware->InitDacCodec();
    for (ULONG channel = 0; channel < OUT_CHANNEL_COUNT; ++channel) {
        hardware->RestoreOutVolume(channel, outVolume[channel]);
        hardware->SetOutMute(channel, outMute[channel]);
    }
    RtlCopyMemory(hardware->recordGain, recordGain, sizeof(recordGain));
    hardware->RestoreRecordSource(recordSource, gainIndex);
    hardware->InitAc97Codec();
    for (ULONG line = 0; line < AC97_LINE_COUNT; ++line) {
        hardware->RestoreAc97Volume(line, ac97Volume[line]);
        hardware->SetAc97Mute(line, ac97Mute[line]);
    }
    hardware->InitSpdifReceiver();
    hardware->SetDigInSource(hardware->digInSource);
}
