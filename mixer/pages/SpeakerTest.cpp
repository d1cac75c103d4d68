/*
 * Plays a loaded mono test sound on single speakers through DirectSound, routing every device call
 * through an ISpeakerSound. OpenDevice picks the device and reads its speaker configuration, and
 * LoadTestSound checks and sizes the sound. StartChannel activates on demand, creating the device
 * object, the primary buffer and one tone buffer per speaker. These are either multichannel
 * buffers masked to one speaker or 3D buffers placed around the listener, each filled with the
 * sound. Started speakers are tracked as a bitmask plus a count, and everything is released when
 * the count returns to zero.
 */
#include "mixer/pages/SpeakerTest.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>

namespace {

// Extensible formats name the sample type by the PCM subformat.
constexpr GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// This is the cbSize of the extensible format: the bytes it adds after the plain header.
constexpr WORD kExtensibleExtraBytes = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);

// The primary buffer's format, and the tones' when no test sound could be loaded.
constexpr DWORD kRate = 44100;
constexpr WORD kBits = 16;
// Without a test sound the tone buffers hold a tenth of a second of silence, so that
// the speaker configuration and the driver property still have their buffers.
constexpr DWORD kSilenceBytes = kRate * kBits / 8 / 10;

// Releasing all stops the tones in this order.
constexpr DWORD kStopOrder[CSpeakerTest::kSpeakerCount] = {
    CSpeakerTest::kFrontLeft,    CSpeakerTest::kFrontRight,   CSpeakerTest::kBackLeft,
    CSpeakerTest::kBackRight,    CSpeakerTest::kLowFrequency, CSpeakerTest::kFrontCenter,
    CSpeakerTest::kSecondBackLeft, CSpeakerTest::kSecondBackRight};

// A lost buffer is given this many 10 ms tries to come back.
constexpr int kRestoreTries = 100;

// The test sound must be what the tone buffers can take as it is.
constexpr DWORD kLowestRate = 8000;
constexpr DWORD kHighestRate = 192000;

// Pairs a speaker bit with where its 3D tone sits around the listener at the origin: x runs from
// left (-1) to right (1), and z from back (-1) to front (1).
struct Position {
    DWORD speaker;
    D3DVALUE x, y, z;
};
// In 3D mode the front pair before the listener and, with four or more channels, the
// back pair behind.
constexpr Position kFrontPositions[] = {{CSpeakerTest::kFrontLeft, -1, 0, 1}, {CSpeakerTest::kFrontRight, 1, 0, 1}};
constexpr Position kBackPositions[] = {{CSpeakerTest::kBackLeft, -1, 0, -1}, {CSpeakerTest::kBackRight, 1, 0, -1}};

template <class T>
void Release(T*& object)
{
    // Leaves the pointer null, so ReleaseAll can release the same members again without effect.
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

bool IsZero(const GUID& guid)
{
    static constexpr GUID kZero = {};
    return std::memcmp(&guid, &kZero, sizeof guid) == 0;
}

// A single speaker bit, 0x1 to 0x80: its slot; -1 for anything else.
int SlotOf(DWORD speaker)
{
    // For example, 0x4 matches slot 2, while a mask with two bits such as 0x3 matches no slot and
    // gives -1.
    for (int slot = 0; slot < CSpeakerTest::kSpeakerCount; ++slot) {
        if (speaker == (1u << slot)) {
            return slot;
        }
    }
    return -1;
}

WAVEFORMATEX MonoPcm(DWORD rate, WORD bits)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // With one channel a frame is one sample: 2 bytes at 16 bits, which gives 88200 bytes a second
    // at 44100 Hz.
    format.nBlockAlign = static_cast<WORD>(bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

bool IsPlayableTestSound(const WAVEFORMATEX& format, DWORD dataBytes)
{
    // Accepts only mono 8- or 16-bit PCM whose frame size equals its sample size and whose data
    // holds at least one frame and fits one buffer. The tone buffers take the sound's own format
    // and size.
    return format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels == 1 &&
           (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
           format.nBlockAlign == format.wBitsPerSample / 8 && format.nSamplesPerSec >= kLowestRate &&
           format.nSamplesPerSec <= kHighestRate && dataBytes >= format.nBlockAlign && dataBytes <= DSBSIZE_MAX;
}

} // namespace

// With no sound given, the object's own m_systemSound makes the calls.
CSpeakerTest::CSpeakerTest(ISpeakerSound* sound) : m_calls(sound != nullptr ? sound : &m_systemSound) {}

CSpeakerTest::~CSpeakerTest()
{
    ReleaseAll();
    m_sound.Close();
    // Only a successful CoInitialize is balanced here; RPC_E_CHANGED_MODE left m_comInitialised
    // false.
    if (m_comInitialised) {
        ::CoUninitialize();
    }
}

HRESULT CSpeakerTest::OpenDevice(HWND window, LPCSTR deviceName)
{
    if (!m_comInitialised) {
        const HRESULT result = ::CoInitialize(nullptr);
        // Initialised already in another mode is no reason to stop.
        if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
            return result;
        }
        m_comInitialised = SUCCEEDED(result);
    }
    m_window = window;
    m_devices.clear();
    m_device = {};
    // AddDevice appends each enumerated device to m_devices. The enumeration result is ignored, so
    // with no devices the default device is opened below.
    m_calls->Enumerate(AddDevice, this);
    for (const SoundDevice& device : m_devices) {
        // Matches substrings of the description; a null deviceName matches nothing.
        if (deviceName != nullptr && std::strstr(device.description, deviceName) != nullptr) {
            m_device = device.guid; // the last match wins
        }
    }
    IDirectSound* sound = nullptr;
    // When no description matched, or the match had no GUID, m_device is still as reset above, and
    // null then asks Create for the default device.
    const HRESULT result = m_calls->Create(IsZero(m_device) ? nullptr : &m_device, &sound);
    if (SUCCEEDED(result)) {
        DWORD config = 0;
        // A failed query keeps the earlier m_speakerConfig.
        if (SUCCEEDED(m_calls->GetSpeakerConfig(sound, &config))) {
            m_speakerConfig = config;
        }
        // This object only reads the configuration; playback creates its own in Activate.
        sound->Release();
    }
    // All speakers are assumed, so Activate makes every multichannel pair and both 3D pairs.
    m_channels = kSpeakerCount;
    m_deviceOpen = SUCCEEDED(result);
    return result;
}

BOOL CALLBACK CSpeakerTest::AddDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context)
{
    SoundDevice device = {};
    if (guid != nullptr) {
        device.guid = *guid;
    }
    ::lstrcpynA(device.description, description != nullptr ? description : "", sizeof device.description);
    ::lstrcpynA(device.module, module != nullptr ? module : "", sizeof device.module);
    static_cast<CSpeakerTest*>(context)->m_devices.push_back(device);
    // TRUE asks DirectSound to go on with the next device.
    return TRUE;
}

HRESULT CSpeakerTest::LoadTestSound(LPCSTR fileName)
{
    // The tone buffers are made from the sound: none may outlive it.
    ReleaseAll();
    // Cleared first, so a failed load leaves no size from an earlier sound and the tone size falls
    // back to the silence length.
    m_toneBytes = 0;
    if (FAILED(m_sound.Open(fileName))) {
        return E_FAIL;
    }
    const WAVEFORMATEX& format = *m_sound.Format();
    if (!IsPlayableTestSound(format, m_sound.DataSize())) {
        m_sound.Close();
        return E_FAIL;
    }
    // Rounded down to whole frames, so 1001 bytes of 16-bit mono give 1000.
    m_toneBytes = m_sound.DataSize() - m_sound.DataSize() % format.nBlockAlign;
    return S_OK;
}

HRESULT CSpeakerTest::StartChannel(DWORD speaker, BOOL loop)
{
    if (SlotOf(speaker) < 0) {
        return DSERR_INVALIDPARAM;
    }
    if (!m_sound.IsOpen()) {
        return DSERR_NODRIVER; // nothing to play: the test sound could not be loaded
    }
    // The first started speaker builds all the buffers, and later starts reuse them.
    if (m_started == 0) {
        const HRESULT result = Activate();
        if (FAILED(result)) {
            return result;
        }
    }
    IDirectSoundBuffer* const tone = ToneOf(speaker);
    // In 3D mode four speakers have no tone.
    HRESULT result = tone != nullptr ? RestoreIfLost(tone) : DSERR_INVALIDCALL;
    if (SUCCEEDED(result)) {
        result = tone->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
    }
    // A speaker that is already started is not counted twice.
    if (SUCCEEDED(result) && (m_startedSpeakers & speaker) == 0) {
        m_startedSpeakers |= speaker;
        ++m_started;
    }
    // A failed first start leaves nothing activated behind.
    if (m_started == 0) {
        ReleaseAll();
    }
    return result;
}

HRESULT CSpeakerTest::StopChannel(DWORD speaker, BOOL rewind)
{
    // Speakers without a tone report success without change, including invalid bits and every
    // speaker before activation.
    if (ToneOf(speaker) == nullptr) {
        return DS_OK;
    }
    StopTone(speaker, rewind);
    // Stopping the last started speaker releases the device object and all buffers.
    if (m_started == 0) {
        ReleaseAll();
    }
    return DS_OK;
}

BOOL CSpeakerTest::IsChannelPlaying(DWORD speaker) const
{
    IDirectSoundBuffer* const tone = ToneOf(speaker);
    DWORD status = 0;
    return tone != nullptr && SUCCEEDED(tone->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

HRESULT CSpeakerTest::ApplySpeakerMode(DWORD config)
{
    ReleaseAll();
    // The configuration is set on m_directSound, so a fresh activation is made for it. It is
    // released afterwards, which stops any playing tones first and makes the next start rebuild
    // its buffers.
    HRESULT result = Activate();
    if (SUCCEEDED(result)) {
        result = m_calls->SetSpeakerConfig(m_directSound, config);
    }
    if (SUCCEEDED(result)) {
        m_speakerConfig = config;
    }
    ReleaseAll();
    return result;
}

HRESULT CSpeakerTest::SetDriverProperty(REFGUID set, ULONG id, void* instance, ULONG instanceSize, void* value,
                                        ULONG valueSize)
{
    ReleaseAll();
    HRESULT result = Activate();
    if (SUCCEEDED(result)) {
        // The front-left tone is made in both modes, so the property is set through that buffer.
        IDirectSoundBuffer* const tone = ToneOf(kFrontLeft);
        result = tone != nullptr ? m_calls->SetProperty(tone, set, id, instance, instanceSize, value, valueSize)
                                 : DSERR_INVALIDCALL;
    }
    ReleaseAll();
    return result;
}

HRESULT CSpeakerTest::Activate()
{
    // When already active, the device, primary buffer and tones are kept as they are.
    if (m_directSound != nullptr) {
        return DS_OK;
    }
    HRESULT result = m_calls->Create(IsZero(m_device) ? nullptr : &m_device, &m_directSound);
    if (SUCCEEDED(result)) {
        // Priority level is what lets CreatePrimaryBuffer set the primary buffer's format.
        result = m_directSound->SetCooperativeLevel(m_window, DSSCL_PRIORITY);
    }
    bool multichannel = false;
    if (SUCCEEDED(result)) {
        result = CreatePrimaryBuffer(&multichannel);
    }
    if (SUCCEEDED(result)) {
        result = multichannel ? CreateMultichannelTones() : Create3dTones();
    }
    if (SUCCEEDED(result)) {
        result = FillTones();
    }
    if (FAILED(result)) {
        ReleaseAll(); // nothing half made stays behind
    }
    return result;
}

HRESULT CSpeakerTest::CreatePrimaryBuffer(bool* multichannel)
{
    DSBUFFERDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    HRESULT result = m_calls->CreateBuffer(m_directSound, description, &m_primary);
    if (FAILED(result)) {
        return result;
    }
    // Tries a mono extensible format masked to front left; if the sound system accepts it,
    // per-speaker multichannel buffers can be made.
    WAVEFORMATEXTENSIBLE extensible = {};
    extensible.Format = MonoPcm(kRate, kBits);
    extensible.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    extensible.Format.cbSize = kExtensibleExtraBytes;
    extensible.Samples.wValidBitsPerSample = kBits;
    extensible.dwChannelMask = kFrontLeft;
    extensible.SubFormat = kPcmSubFormat;
    if (SUCCEEDED(m_calls->SetFormat(m_primary, extensible.Format))) {
        *multichannel = true;
        return DS_OK;
    }
    // A sound system without multichannel formats: the tones are placed in 3D instead.
    Release(m_primary);
    // The primary buffer is made again with 3D control so Create3dTones can reach its listener.
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    result = m_calls->CreateBuffer(m_directSound, description, &m_primary);
    if (SUCCEEDED(result)) {
        result = m_calls->SetFormat(m_primary, MonoPcm(kRate, kBits));
    }
    *multichannel = false;
    return result;
}

WAVEFORMATEX CSpeakerTest::ToneFormat() const
{
    if (!m_sound.IsOpen()) {
        return MonoPcm(kRate, kBits);
    }
    WAVEFORMATEX format = *m_sound.Format();
    // This way the copy describes no extra bytes beyond the plain header.
    format.cbSize = 0;
    return format;
}

HRESULT CSpeakerTest::CreateMultichannelTones()
{
    const WAVEFORMATEX sound = ToneFormat();
    WAVEFORMATEXTENSIBLE format = {};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = sound.nChannels;
    format.Format.nSamplesPerSec = sound.nSamplesPerSec;
    format.Format.wBitsPerSample = sound.wBitsPerSample;
    // For the mono sound nBlockAlign is 2 at 16 bits, and the mask set below places that single
    // channel on one speaker.
    format.Format.nBlockAlign = static_cast<WORD>(sound.nChannels * sound.wBitsPerSample / 8);
    format.Format.nAvgBytesPerSec = sound.nSamplesPerSec * format.Format.nBlockAlign;
    format.Format.cbSize = kExtensibleExtraBytes;
    format.Samples.wValidBitsPerSample = sound.wBitsPerSample;
    format.SubFormat = kPcmSubFormat;
    DSBUFFERDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_STICKYFOCUS | DSBCAPS_LOCSOFTWARE;
    // Without a test sound the size falls back to kSilenceBytes, 44100 * 16 / 8 / 10 = 8820 bytes.
    description.dwBufferBytes = m_toneBytes != 0 ? m_toneBytes : kSilenceBytes;
    description.lpwfxFormat = &format.Format;

    struct Pair {
        int aboveChannels;
        DWORD left, right;
    };
    // A pair is made when m_channels exceeds its value. With 6 channels, the front, back and
    // center/LFE pairs are made but not the second back pair.
    const Pair pairs[] = {{0, kFrontLeft, kFrontRight},
                          {3, kBackLeft, kBackRight},
                          {5, kFrontCenter, kLowFrequency},
                          {7, kSecondBackLeft, kSecondBackRight}};
    for (const Pair& pair : pairs) {
        if (m_channels <= pair.aboveChannels) {
            continue;
        }
        for (const DWORD speaker : {pair.left, pair.right}) {
            // The format is read through description.lpwfxFormat, so changing the mask here
            // changes the format each CreateTone call uses.
            format.dwChannelMask = speaker;
            const HRESULT result = CreateTone(speaker, description);
            if (FAILED(result)) {
                return result;
            }
        }
    }
    return DS_OK;
}

HRESULT CSpeakerTest::Create3dTones()
{
    WAVEFORMATEX format = ToneFormat();
    // Only the sound's rate and bits are kept, as mono PCM, for the 3D buffers.
    format = MonoPcm(format.nSamplesPerSec, format.wBitsPerSample);
    IDirectSound3DListener* listener = nullptr;
    HRESULT result = m_primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
    if (SUCCEEDED(result)) {
        result = listener->SetPosition(0, 0, 0, DS3D_IMMEDIATE);
        listener->Release();
    }
    if (FAILED(result)) {
        return result;
    }
    DSBUFFERDESC description = {};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_STATIC | DSBCAPS_STICKYFOCUS | DSBCAPS_MUTE3DATMAXDISTANCE;
    description.dwBufferBytes = m_toneBytes != 0 ? m_toneBytes : kSilenceBytes;
    description.lpwfxFormat = &format;
    std::vector<Position> positions(std::begin(kFrontPositions), std::end(kFrontPositions));
    // With four or more channels, as always after OpenDevice, the back pair is placed too.
    if (m_channels >= 4) {
        positions.insert(positions.end(), std::begin(kBackPositions), std::end(kBackPositions));
    }
    for (const Position& at : positions) {
        result = CreateTone(at.speaker, description);
        IDirectSound3DBuffer* placed = nullptr;
        if (SUCCEEDED(result)) {
            // The 3D interface comes from the tone that CreateTone just stored in its slot.
            result = ToneOf(at.speaker)->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&placed));
        }
        if (SUCCEEDED(result)) {
            placed->SetPosition(at.x, at.y, at.z, DS3D_IMMEDIATE);
            placed->SetMode(DS3DMODE_NORMAL, DS3D_IMMEDIATE);
            placed->SetMinDistance(1.0f, DS3D_IMMEDIATE);
            placed->SetMaxDistance(1.0f, DS3D_IMMEDIATE);
            placed->Release();
        }
        if (FAILED(result)) {
            return result;
        }
    }
    return DS_OK;
}

HRESULT CSpeakerTest::CreateTone(DWORD speaker, const DSBUFFERDESC& description)
{
    // Stores the buffer in the speaker's slot of m_tones, where ToneOf finds it; the speaker must
    // be a single bit.
    return m_calls->CreateBuffer(m_directSound, description, &ToneSlot(speaker));
}

HRESULT CSpeakerTest::FillTones()
{
    for (IDirectSoundBuffer* const tone : m_tones) {
        if (tone != nullptr) {
            const HRESULT result = FillTone(tone);
            if (FAILED(result)) {
                return result;
            }
        }
    }
    return DS_OK;
}

HRESULT CSpeakerTest::FillTone(IDirectSoundBuffer* tone)
{
    const DWORD size = m_toneBytes != 0 ? m_toneBytes : kSilenceBytes;
    // 8-bit samples are unsigned: their silence is 0x80.
    const BYTE silence = ToneFormat().wBitsPerSample == 8 ? 0x80 : 0;
    std::vector<BYTE> data(size, silence);
    if (m_sound.IsOpen()) {
        m_sound.Read(size, data.data()); // a file cut short since leaves silence
        // Rewinds the file so the next tone reads the sound from its start.
        m_sound.Reset();
    }
    void* part = nullptr;
    DWORD partBytes = 0;
    // Locks the whole buffer from offset 0 and uses only the first part. The copy is limited to
    // the size the lock returned.
    const HRESULT result = tone->Lock(0, size, &part, &partBytes, nullptr, nullptr, 0);
    if (FAILED(result)) {
        return result;
    }
    std::memcpy(part, data.data(), std::min(partBytes, size));
    return tone->Unlock(part, partBytes, nullptr, 0);
}

HRESULT CSpeakerTest::RestoreIfLost(IDirectSoundBuffer* tone)
{
    DWORD status = 0;
    HRESULT result = tone->GetStatus(&status);
    if (FAILED(result) || (status & DSBSTATUS_BUFFERLOST) == 0) {
        return result;
    }
    // Restore is retried until it stops reporting a lost buffer or 100 waits of 10 ms have passed,
    // which is 101 tries in all.
    for (int tries = 0; (result = tone->Restore()) == DSERR_BUFFERLOST && tries < kRestoreTries; ++tries) {
        ::Sleep(10);
    }
    // A restored buffer has lost its data, so it is filled again.
    return SUCCEEDED(result) ? FillTone(tone) : result;
}

void CSpeakerTest::StopTone(DWORD speaker, BOOL rewind)
{
    IDirectSoundBuffer* const tone = ToneOf(speaker);
    if (tone == nullptr) {
        return;
    }
    tone->Stop();
    if (rewind) {
        tone->SetCurrentPosition(0);
    }
    // Only a counted speaker lowers the count, so stopping it twice keeps m_started in step with
    // m_startedSpeakers.
    if ((m_startedSpeakers & speaker) != 0) {
        m_startedSpeakers &= ~speaker;
        --m_started;
    }
}

void CSpeakerTest::ReleaseAll()
{
    // Stops the tones first, in kStopOrder, while their buffers still exist.
    for (const DWORD speaker : kStopOrder) {
        if ((m_startedSpeakers & speaker) != 0) {
            StopTone(speaker, TRUE);
        }
    }
    // Reset even though StopTone already lowered them, so the count and mask end at zero whatever
    // they held.
    m_started = 0;
    m_startedSpeakers = 0;
    for (IDirectSoundBuffer*& tone : m_tones) {
        Release(tone);
    }
    Release(m_primary);
    Release(m_directSound);
}

IDirectSoundBuffer* CSpeakerTest::ToneOf(DWORD speaker) const
{
    const int slot = SlotOf(speaker);
    // Returns null for invalid bits and for speakers without a tone in the current mode.
    return slot >= 0 ? m_tones[slot] : nullptr;
}

IDirectSoundBuffer*& CSpeakerTest::ToneSlot(DWORD speaker)
{
    return m_tones[SlotOf(speaker)];
}
