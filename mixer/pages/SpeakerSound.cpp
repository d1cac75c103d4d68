/*
 * Passes each speaker-test call straight to DirectSound, adding only null outer-object arguments.
 * Any other ISpeakerSound implementation can stand in for this class without changing what the
 * speaker test asks.
 */
#include "mixer/pages/SpeakerSound.h"

HRESULT CSystemSpeakerSound::Enumerate(LPDSENUMCALLBACKA callback, void* context)
{
    return ::DirectSoundEnumerateA(callback, context);
}

HRESULT CSystemSpeakerSound::Create(const GUID* device, IDirectSound** sound)
{
    return ::DirectSoundCreate(device, sound, nullptr);
}

HRESULT CSystemSpeakerSound::CreateBuffer(IDirectSound* sound, const DSBUFFERDESC& description,
                                          IDirectSoundBuffer** buffer)
{
    return sound->CreateSoundBuffer(&description, buffer, nullptr);
}

HRESULT CSystemSpeakerSound::SetFormat(IDirectSoundBuffer* primary, const WAVEFORMATEX& format)
{
    return primary->SetFormat(&format);
}

HRESULT CSystemSpeakerSound::GetSpeakerConfig(IDirectSound* sound, DWORD* config)
{
    return sound->GetSpeakerConfig(config);
}

HRESULT CSystemSpeakerSound::SetSpeakerConfig(IDirectSound* sound, DWORD config)
{
    return sound->SetSpeakerConfig(config);
}

HRESULT CSystemSpeakerSound::SetProperty(IDirectSoundBuffer* buffer, REFGUID set, ULONG id, void* instance,
                                         ULONG instanceSize, void* value, ULONG valueSize)
{
    IKsPropertySet* properties = nullptr;
    // The property-set interface is borrowed for this one call and released at once. A failed
    // QueryInterface is returned as the result and Set is never called.
    HRESULT result = buffer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&properties));
    if (SUCCEEDED(result)) {
        result = properties->Set(set, id, instance, instanceSize, value, valueSize);
        properties->Release();
    }
    return result;
}
