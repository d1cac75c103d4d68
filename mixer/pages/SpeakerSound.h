// The few DirectSound calls whose arguments decide what the speaker test plays and
// where: which device, which formats and speakers, the speaker configuration and the
// driver property. The system's object makes them; a test puts one of its own in
// between to see what is asked or to answer otherwise. Everything else (filling,
// playing, stopping a buffer) goes to the DirectSound objects themselves.
#pragma once

#include <windows.h>
// Before dsound.h: the lean Windows headers leave the wave formats out.
#include <mmsystem.h>
#include <dsound.h>

class ISpeakerSound {
public:
    virtual ~ISpeakerSound() = default;

    virtual HRESULT Enumerate(LPDSENUMCALLBACKA callback, void* context) = 0;
    // device: null for the default playback device.
    virtual HRESULT Create(const GUID* device, IDirectSound** sound) = 0;
    virtual HRESULT CreateBuffer(IDirectSound* sound, const DSBUFFERDESC& description,
                                 IDirectSoundBuffer** buffer) = 0;
    virtual HRESULT SetFormat(IDirectSoundBuffer* primary, const WAVEFORMATEX& format) = 0;
    virtual HRESULT GetSpeakerConfig(IDirectSound* sound, DWORD* config) = 0;
    virtual HRESULT SetSpeakerConfig(IDirectSound* sound, DWORD config) = 0;
    // Through the buffer's property-set interface.
    virtual HRESULT SetProperty(IDirectSoundBuffer* buffer, REFGUID set, ULONG id, void* instance,
                                ULONG instanceSize, void* value, ULONG valueSize) = 0;
};

// The calls made on the system's DirectSound.
class CSystemSpeakerSound : public ISpeakerSound {
public:
    HRESULT Enumerate(LPDSENUMCALLBACKA callback, void* context) override;
    HRESULT Create(const GUID* device, IDirectSound** sound) override;
    HRESULT CreateBuffer(IDirectSound* sound, const DSBUFFERDESC& description, IDirectSoundBuffer** buffer) override;
    HRESULT SetFormat(IDirectSoundBuffer* primary, const WAVEFORMATEX& format) override;
    HRESULT GetSpeakerConfig(IDirectSound* sound, DWORD* config) override;
    HRESULT SetSpeakerConfig(IDirectSound* sound, DWORD config) override;
    HRESULT SetProperty(IDirectSoundBuffer* buffer, REFGUID set, ULONG id, void* instance, ULONG instanceSize,
                        void* value, ULONG valueSize) override;
};
