// The ALSA PCM type "krv5": an I/O plugin whose stream is the card's wave filter
// as krv5-card serves it.
//
//   pcm.krv5 { type krv5  address "127.0.0.1:47150"  card 0 }
//
// address and card are optional ($KRV5_CARD, card 0). ALSA's callbacks end here;
// CardStream does the work, and every failure becomes an ALSA error code with
// its reason on stderr.
#include "alsa/CardStream.h"
#include "alsa/PluginConfig.h"
#include "audioclient/Failure.h"
#include "audioclient/PinFormats.h"
#include "transport/CallTimeout.h"
#include "transport/ControlClient.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace krv5alsa {

namespace {

// Guarded compares each Failure's Status() with this value; a match becomes -EBUSY instead of the
// callback's own error code.
constexpr int32_t kStatusInsufficientResources = static_cast<int32_t>(0xC000009A);

// The state behind one ALSA PCM: ALSA's ioplug record, whose private_data points back here, and
// the card stream it drives. Open creates it, and Close frees it once ALSA owns it.
struct Plugin {
    snd_pcm_ioplug_t io{};
    std::unique_ptr<CardStream> stream;
    // Set by SwParams from ALSA's software parameters; while it is 0, Pointer returns the card's
    // frame count without wrapping it.
    snd_pcm_uframes_t boundary = 0;
    bool lossReported = false;  // ALSA asks for the position often; the reason is said once
};

// Open sets private_data to the Plugin before creating the ioplug, so every callback finds its
// Plugin this way.
Plugin& Of(snd_pcm_ioplug_t* io) { return *static_cast<Plugin*>(io->private_data); }

void Report(const std::string& what) { SNDERR("krv5: %s", what.c_str()); }

// lossReported is cleared only by HwParams, so each configuration prints its loss reason once,
// however often ALSA asks for the position or the delay afterwards.
void ReportLoss(Plugin& plugin)
{
    if (!plugin.lossReported) {
        plugin.lossReported = true;
        Report(plugin.stream->Error());
    }
}

// Runs one callback's work; a failure is reported and becomes `code`.
template <class Work>
int Guarded(int code, Work&& work)
{
    // Exceptions must not cross into ALSA's C callers. Failure is caught first so that its status
    // can choose -EBUSY; any other exception only gives `code`.
    try {
        return work();
    } catch (const audioclient::Failure& failure) {
        Report(failure.what());
        return failure.Status() == kStatusInsufficientResources ? -EBUSY : code;
    } catch (const std::exception& failure) {
        Report(failure.what());
        return code;
    }
}

// The first frame of a transfer: the areas of an interleaved stream share one buffer.
uint8_t* FramesAt(const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset)
{
    // first and step are in bits, hence the division by 8. For example, stereo S16 has a step of
    // 32 bits, so offset 10 lies (0 + 320) / 8 = 40 bytes in. Only area 0 is read because
    // Constrain offers interleaved access alone.
    return static_cast<uint8_t*>(areas[0].addr) + (areas[0].first + offset * areas[0].step) / 8;
}

// ---- Callbacks -------------------------------------------------------------------------------
int Start(snd_pcm_ioplug_t* io)
{
    return Guarded(-EIO, [&] {
        Of(io).stream->Start();
        return 0;
    });
}

// Not guarded: CardStream::Stop catches a failed state change itself and records it as the
// stream's error, so the loss surfaces at the next Pointer or Delay.
int Stop(snd_pcm_ioplug_t* io)
{
    Of(io).stream->Stop();
    return 0;
}

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* io)
{
    Plugin& plugin = Of(io);
    uint64_t frames = 0;
    // While ALSA drains, playback may run past the frames written without counting as an xrun,
    // because the card plays silence past the end.
    switch (plugin.stream->Position(io->state == SND_PCM_STATE_DRAINING, &frames)) {
    case PositionState::Ok:
        // The position counts on past the buffer; ALSA takes it up to its boundary.
        return static_cast<snd_pcm_sframes_t>(plugin.boundary ? frames % plugin.boundary : frames);
    case PositionState::Xrun:
        // -EPIPE is ALSA's xrun code. For playback it means the card played more than was written;
        // for capture, that the application fell a buffer behind.
        return -EPIPE;
    case PositionState::Lost:
        break;
    }
    ReportLoss(plugin);
    return -EIO;
}

// Catches exceptions here rather than through Guarded, so every failure, whatever its status,
// becomes -EIO. Capture may return fewer frames than asked: only what completed reads hold.
// Playback always claims the whole size because Write queues all of it at once.
snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size)
{
    Plugin& plugin = Of(io);
    try {
        uint8_t* frames = FramesAt(areas, offset);
        if (plugin.stream->Capture()) {
            return static_cast<snd_pcm_sframes_t>(plugin.stream->Read(frames, size));
        }
        plugin.stream->Write(frames, size);
        return static_cast<snd_pcm_sframes_t>(size);
    } catch (const std::exception& failure) {
        Report(failure.what());
        return -EIO;
    }
}

int Close(snd_pcm_ioplug_t* io)
{
    // Deleting the Plugin destroys the CardStream, whose destructor stops the watcher thread and
    // closes the pin.
    delete &Of(io);
    return 0;
}

// Pairs each ALSA format the pins take with its bits per sample. Constrain uses it to offer the
// formats, and HwParams uses it to fill the StreamFormat.
struct FormatBits {
    snd_pcm_format_t format;
    uint16_t bits;
};
// The card's pins take integer PCM of 8 to 32 bits, packed as in a WAV file.
constexpr FormatBits kFormats[] = {
    {SND_PCM_FORMAT_U8, 8}, {SND_PCM_FORMAT_S16_LE, 16}, {SND_PCM_FORMAT_S24_3LE, 24}, {SND_PCM_FORMAT_S32_LE, 32}};

int HwParams(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*)
{
    // Reset before configuring, so that a loss on the new pin is reported again.
    Of(io).lossReported = false;
    return Guarded(-EINVAL, [&] {
        StreamFormat format;
        // Constrain offers only the formats in kFormats, so this loop finds the one ALSA chose.
        for (const FormatBits& entry : kFormats) {
            if (entry.format == io->format) {
                format.bits = entry.bits;
            }
        }
        format.channels = static_cast<uint16_t>(io->channels);
        format.rate = io->rate;
        // ALSA gives the period and buffer sizes in frames. CardStream sizes its capture reads,
        // its watcher's tick and the room it computes from them.
        Of(io).stream->Configure(format, {io->period_size, io->buffer_size});
        return 0;
    });
}

// Release stops the stream, closes the pin and drops the queued calls; the next hw_params opens a
// new pin.
int HwFree(snd_pcm_ioplug_t* io)
{
    Of(io).stream->Release();
    return 0;
}

int SwParams(snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params)
{
    Plugin& plugin = Of(io);
    // Starts at 1, so a failed lookup leaves the smallest threshold. The getters' results are not
    // checked.
    snd_pcm_uframes_t availMin = 1;
    snd_pcm_sw_params_get_avail_min(params, &availMin);
    // Kept for Pointer, which wraps the card's ever-growing count at this boundary.
    snd_pcm_sw_params_get_boundary(params, &plugin.boundary);
    plugin.stream->SetAvailMin(availMin);
    return 0;
}

int Prepare(snd_pcm_ioplug_t* io)
{
    // CardStream::Prepare would only throw the same reason again, and Guarded would print it a
    // second time.
    if (Of(io).lossReported) {
        return -EIO;  // said already
    }
    return Guarded(-EIO, [&] {
        Of(io).stream->Prepare();
        return 0;
    });
}

int Pause(snd_pcm_ioplug_t* io, int enable)
{
    return Guarded(-EIO, [&] {
        Of(io).stream->Pause(enable != 0);
        return 0;
    });
}

// ALSA polls the one descriptor the stream owns, an eventfd that the card side signals.
int PollRevents(snd_pcm_ioplug_t* io, struct pollfd* fds, unsigned int count, unsigned short* revents)
{
    *revents = 0;
    if (count != 1 || (fds[0].revents & (POLLERR | POLLNVAL))) {
        *revents = POLLERR;
        return 0;
    }
    // ConsumeWake clears the eventfd and checks the real room or audio against avail_min, so a
    // wake that falls short yields no event. An xrun or a loss counts as ready, so that ALSA calls
    // pointer and sees it. The event is then turned into the direction the application waits for.
    if ((fds[0].revents & POLLIN) && Of(io).stream->ConsumeWake()) {
        *revents = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    }
    return 0;
}

int Delay(snd_pcm_ioplug_t* io, snd_pcm_sframes_t* delay)
{
    int64_t frames = 0;
    // Only a loss is an error here: CardStream asks for the position as if draining, so after an
    // underrun the delay is still computed, and for playback it never goes below 0.
    if (Of(io).stream->Delay(&frames) == PositionState::Lost) {
        ReportLoss(Of(io));
        return -EIO;
    }
    *delay = static_cast<snd_pcm_sframes_t>(frames);
    return 0;
}

// Built once by an immediately invoked lambda; the callbacks left null stay unset in the ioplug
// table.
const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t callbacks{};
    callbacks.start = Start;
    callbacks.stop = Stop;
    callbacks.pointer = Pointer;
    callbacks.transfer = Transfer;
    callbacks.close = Close;
    callbacks.hw_params = HwParams;
    callbacks.hw_free = HwFree;
    callbacks.sw_params = SwParams;
    callbacks.prepare = Prepare;
    callbacks.pause = Pause;
    callbacks.poll_revents = PollRevents;
    callbacks.delay = Delay;
    return callbacks;
}();

// ---- What the pins take -------------------------------------------------------------------------
template <size_t N>
int SetList(snd_pcm_ioplug_t* io, int parameter, const uint32_t (&values)[N])
{
    // The pin tables hold uint32_t, while set_param_list takes unsigned int, so the values are
    // copied into a list of that type.
    std::vector<unsigned int> list(values, values + N);
    return snd_pcm_ioplug_set_param_list(io, parameter, static_cast<unsigned>(list.size()), list.data());
}

// Each limit is set only if the ones before it succeeded, and the first error is returned. The
// channel and rate lists differ between the capture and render pins.
int Constrain(snd_pcm_ioplug_t* io, bool capture)
{
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    std::vector<unsigned int> formats;
    for (const FormatBits& entry : kFormats) {
        formats.push_back(static_cast<unsigned int>(entry.format));
    }
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
    if (err >= 0) {
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, static_cast<unsigned>(formats.size()),
                                            formats.data());
    }
    if (err >= 0) {
        err = capture ? SetList(io, SND_PCM_IOPLUG_HW_CHANNELS, audioclient::kRecordChannels)
                      : SetList(io, SND_PCM_IOPLUG_HW_CHANNELS, audioclient::kRenderChannels);
    }
    if (err >= 0) {
        err = capture ? SetList(io, SND_PCM_IOPLUG_HW_RATE, audioclient::kRecordRates)
                      : SetList(io, SND_PCM_IOPLUG_HW_RATE, audioclient::kRenderRates);
    }
    // Up to a few seconds queued at the highest rate; at least two periods.
    if (err >= 0) {
        // The limits are in bytes, so in frames they scale with the frame size: 8 MiB holds 2 097
        // 152 frames of stereo S16 at 4 bytes a frame.
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 2 * 1024 * 1024);
    }
    if (err >= 0) {
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 8 * 1024 * 1024);
    }
    if (err >= 0) {
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    }
    return err;
}

// ---- The definition ----------------------------------------------------------------------------
int ReadFields(snd_config_t* conf, std::optional<std::string>* address, std::optional<long>* card)
{
    snd_config_iterator_t i;
    snd_config_iterator_t next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* field = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(field, &id) < 0) {
            continue;
        }
        const std::string name = id;
        if (name == "comment" || name == "type" || name == "hint") {
            continue;
        }
        if (name == "address") {
            const char* text = nullptr;
            if (snd_config_get_string(field, &text) < 0) {
                Report("the field 'address' takes a string (\"HOST:PORT\")");
                return -EINVAL;
            }
            *address = text;
        } else if (name == "card") {
            long value = 0;
            if (snd_config_get_integer(field, &value) < 0) {
                Report("the field 'card' takes an integer");
                return -EINVAL;
            }
            *card = value;
        } else {
            Report("unknown field '" + name + "' (the krv5 type takes address and card)");
            return -EINVAL;
        }
    }
    return 0;
}

int Open(snd_pcm_t** pcmp, const char* name, snd_config_t* conf, snd_pcm_stream_t stream, int mode)
{
    std::optional<std::string> address;
    std::optional<long> card;
    int err = ReadFields(conf, &address, &card);
    if (err < 0) {
        return err;
    }
    PluginConfig config;
    std::string error;
    // An environment variable that is unset arrives as null; the definition's fields take
    // precedence over the environment.
    if (!ResolveConfig(address, card, std::getenv(transport::kCardAddressVariable),
                       std::getenv(transport::kCallTimeoutVariable), &config, &error)) {
        Report(error);
        return -EINVAL;
    }
    auto plugin = std::make_unique<Plugin>();
    const bool capture = stream == SND_PCM_STREAM_CAPTURE;
    // Connecting to find the wave filter happens here; a failure gives -ENODEV, or -EBUSY for the
    // status Guarded singles out.
    err = Guarded(-ENODEV, [&] {
        plugin->stream = std::make_unique<CardStream>(config.address, config.card, capture, config.callTimeoutMs);
        return 0;
    });
    if (err < 0) {
        return err;
    }
    snd_pcm_ioplug_t& io = plugin->io;
    io.version = SND_PCM_IOPLUG_VERSION;
    io.name = "krv5: the simulated card's wave filter";
    io.callback = &kCallbacks;
    io.private_data = plugin.get();
    // The descriptor belongs to the stream's Wakeup, which lives as long as the CardStream.
    io.poll_fd = plugin->stream->PollFd();
    io.poll_events = POLLIN;
    // With mmap_rw 0, the transfer callback carries the audio even under MMAP access.
    io.mmap_rw = 0;
    // Positions are the card's count of frames; they go past the buffer's size.
    io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA | SND_PCM_IOPLUG_FLAG_MONOTONIC;
    // On failure the unique_ptr still owns the Plugin and frees it on return.
    err = snd_pcm_ioplug_create(&io, name, stream, mode);
    if (err < 0) {
        return err;
    }
    Plugin* owned = plugin.release();  // ALSA's close callback frees it from here on
    err = Constrain(&owned->io, capture);
    if (err < 0) {
        // Once the ioplug exists, deleting it runs the close callback, which frees the Plugin.
        snd_pcm_ioplug_delete(&owned->io);
        return err;
    }
    *pcmp = owned->io.pcm;
    return 0;
}

} // namespace

} // namespace krv5alsa

// The names ALSA looks up in the library: the entry and its interface version.
#pragma GCC visibility push(default)
extern "C" {

// The macro declares the open function ALSA calls for type krv5; its root parameter is unused.
SND_PCM_PLUGIN_DEFINE_FUNC(krv5)
{
    (void)root;
    return krv5alsa::Open(pcmp, name, conf, stream, mode);
}

// Exports the version symbol ALSA checks alongside the open function.
SND_PCM_PLUGIN_SYMBOL(krv5);

} // extern "C"
#pragma GCC visibility pop
