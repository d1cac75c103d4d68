// CSpeakerTest: the sound system's side of the Speaker page. It finds the card's
// DirectSound device, remembers and sets the system's speaker configuration, plays
// the test sound on one speaker at a time (several may play together), and sets
// properties on the card's driver stack through a DirectSound buffer. DirectSound
// objects exist only while a tone plays or for the length of one configuration or
// property call; each of those calls stops every tone first.
//
// Every result is a DirectSound-style code, negative on failure.
#pragma once

#include "mixer/pages/SpeakerSound.h"
#include "mixer/pages/WaveFile.h"

#include <array>
#include <cstdint>
#include <vector>

// Sent by the Speaker page to its sheet at initialisation; the sheet answers with its
// CSpeakerTest* (0 when it has none). wParam and lParam: 0.
constexpr UINT WM_QUERY_SPEAKER_TEST = 0x6401;

class CSpeakerTest {
public:
    // The speaker bits, as the multichannel wave format names them.
    static constexpr DWORD kFrontLeft = 0x1;
    static constexpr DWORD kFrontRight = 0x2;
    static constexpr DWORD kFrontCenter = 0x4;
    static constexpr DWORD kLowFrequency = 0x8;
    static constexpr DWORD kBackLeft = 0x10;
    static constexpr DWORD kBackRight = 0x20;
    static constexpr DWORD kSecondBackLeft = 0x40;  // front left of center
    static constexpr DWORD kSecondBackRight = 0x80; // front right of center
    static constexpr int kSpeakerCount = 8;

    struct SoundDevice {
        GUID guid;           // zero for the entry without one
        char description[128];
        char module[128];
    };

    // sound: the DirectSound calls to make (not owned); null for the system's.
    explicit CSpeakerTest(ISpeakerSound* sound = nullptr);
    ~CSpeakerTest();
    CSpeakerTest(const CSpeakerTest&) = delete;
    CSpeakerTest& operator=(const CSpeakerTest&) = delete;

    // Takes the last device whose description contains deviceName (case-sensitive), or
    // the default device, and remembers its speaker configuration.
    HRESULT OpenDevice(HWND window, LPCSTR deviceName);
    HRESULT LoadTestSound(LPCSTR fileName);
    HRESULT StartChannel(DWORD speaker, BOOL loop);
    HRESULT StopChannel(DWORD speaker, BOOL rewind);
    BOOL IsChannelPlaying(DWORD speaker) const;
    DWORD QuerySpeakerMode() const { return m_speakerConfig; }
    HRESULT ApplySpeakerMode(DWORD config);
    HRESULT SetDriverProperty(REFGUID set, ULONG id, void* instance, ULONG instanceSize, void* value,
                              ULONG valueSize);

    // Whether OpenDevice found a device to use.
    bool IsDeviceOpen() const { return m_deviceOpen; }
    bool HasTestSound() const { return m_sound.IsOpen(); }
    // The bytes of the loaded test sound each tone plays; 0 without one.
    DWORD TestSoundBytes() const { return m_toneBytes; }
    // While a tone plays (or a call is under way) the DirectSound object exists.
    bool IsActive() const { return m_directSound != nullptr; }
    const GUID& Device() const { return m_device; }
    const std::vector<SoundDevice>& Devices() const { return m_devices; }

private:
    static BOOL CALLBACK AddDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context);

    HRESULT Activate();
    HRESULT CreatePrimaryBuffer(bool* multichannel);
    HRESULT CreateMultichannelTones();
    HRESULT Create3dTones();
    HRESULT CreateTone(DWORD speaker, const DSBUFFERDESC& description);
    HRESULT FillTones();
    HRESULT FillTone(IDirectSoundBuffer* buffer);
    HRESULT RestoreIfLost(IDirectSoundBuffer* buffer);
    void StopTone(DWORD speaker, BOOL rewind);
    void ReleaseAll();
    // The tone format of the test sound, or of silence when no sound is loaded.
    WAVEFORMATEX ToneFormat() const;
    IDirectSoundBuffer* ToneOf(DWORD speaker) const;
    IDirectSoundBuffer*& ToneSlot(DWORD speaker);

    DWORD m_speakerConfig = 0;
    int32_t m_started = 0;
    IDirectSound* m_directSound = nullptr;
    IDirectSoundBuffer* m_primary = nullptr;
    std::array<IDirectSoundBuffer*, kSpeakerCount> m_tones = {};
    CWaveFile m_sound;
    HWND m_window = nullptr;
    GUID m_device = {};
    DWORD m_toneBytes = 0;
    std::vector<SoundDevice> m_devices;
    bool m_comInitialised = false;
    int m_channels = 0;

    CSystemSpeakerSound m_systemSound;
    ISpeakerSound* m_calls;
    bool m_deviceOpen = false;
    // The speakers counted as started: a second start or a stop of a tone that is not
    // counted changes no count.
    DWORD m_startedSpeakers = 0;
};
