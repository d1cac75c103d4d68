/* asio_minimal_host: the smallest ASIO host, in plain C, declaring the driver
 * interface as C hosts do: the records with 4-byte packing, the driver object as a
 * table of function pointers that take the object first, and the class read from
 * the driver's registry entry. It walks the calls in the order hosts make them and
 * checks what a host relies on; options choose the harder scenarios.
 *
 * Exit status: 0 every check held, 1 a check failed, 2 bad command line,
 * 3 no driver registered or it cannot be created or started. */
#include <windows.h>
#include <objbase.h>

#include <stdio.h>
#include <string.h>

/* ---- the interface as a C host declares it ---- */

#if defined(__i386__)
/* 32-bit hosts call IUnknown's slots stdcall and the driver's own slots thiscall
 * (the object in ECX), as a C++ compiler there emits virtual members. */
#define ASIO_CALL __attribute__((thiscall))
#define UNKNOWN_CALL __attribute__((stdcall))
#else
#define ASIO_CALL
#define UNKNOWN_CALL
#endif

/* long is 32 bits on Windows in 32- and 64-bit builds alike. */
typedef long AsioBool;
typedef long AsioError;

enum {
    kAseOk = 0,
    kAseNotPresent = -1000,
    kAseInvalidMode = -997,
};
enum {
    kSelectorSupported = 1,
    kEngineVersion = 2,
    kResetRequest = 3,
    kBufferSizeChange = 4,
    kResyncRequest = 5,
    kLatenciesChanged = 6,
    kSupportsTimeInfo = 7,
    kSupportsTimeCode = 8,
};
/* Bit of AsioTimeInfo.flags that BufferSwitchTimeInfo tests before counting a switch as carrying
   time information. */
enum { kSamplePositionValid = 2 };

#pragma pack(push, 4)
/* A 64-bit count split in two, high half first. */
typedef struct {
    unsigned long hi;
    unsigned long lo;
} AsioSamples;

typedef struct {
    long index;
    long associatedChannel;
    long associatedGroup;
    AsioBool isCurrentSource;
    char name[32];
} AsioClockSource;

typedef struct {
    long channel;
    AsioBool isInput;
    AsioBool isActive;
    long channelGroup;
    long type;
    char name[32];
} AsioChannelInfo;

typedef struct {
    AsioBool isInput;
    long channelNum;
    void* buffers[2];
} AsioBufferInfo;

typedef struct {
    double speed;
    AsioSamples systemTime;
    AsioSamples samplePosition;
    double sampleRate;
    unsigned long flags;
    char reserved[12];
} AsioTimeInfo;

typedef struct {
    double speed;
    AsioSamples timeCodeSamples;
    unsigned long flags;
    char future[64];
} AsioTimeCode;

typedef struct {
    long reserved[4];
    AsioTimeInfo timeInfo;
    AsioTimeCode timeCode;
} AsioTime;

typedef struct {
    void (*bufferSwitch)(long index, AsioBool processNow);
    void (*sampleRateDidChange)(double rate);
    long (*asioMessage)(long selector, long value, void* message, double* opt);
    AsioTime* (*bufferSwitchTimeInfo)(AsioTime* time, long index, AsioBool processNow);
} AsioCallbacks;
#pragma pack(pop)

/* A negative array size stops the build if packing changes the layout: AsioTime is 16 reserved
   bytes, 48 of time info (four 8-byte fields, flags 4, reserved 12) and 84 of time code (8 + 8 + 4
   + 64); AsioChannelInfo is five 4-byte fields plus a 32-byte name, 52. */
typedef char AsioTimeIs148Bytes[sizeof(AsioTime) == 148 ? 1 : -1];
typedef char AsioChannelInfoIs52Bytes[sizeof(AsioChannelInfo) == 52 ? 1 : -1];

typedef struct AsioDriver AsioDriver;
/* Slots are called by position: the three IUnknown slots come first, then the driver's methods, so
   moving or dropping one would make every later call land in the wrong method. */
typedef struct {
    HRESULT(UNKNOWN_CALL* QueryInterface)(AsioDriver* self, const IID* iid, void** out);
    ULONG(UNKNOWN_CALL* AddRef)(AsioDriver* self);
    ULONG(UNKNOWN_CALL* Release)(AsioDriver* self);
    AsioBool(ASIO_CALL* init)(AsioDriver* self, void* sysHandle);
    void(ASIO_CALL* getDriverName)(AsioDriver* self, char* name);
    long(ASIO_CALL* getDriverVersion)(AsioDriver* self);
    void(ASIO_CALL* getErrorMessage)(AsioDriver* self, char* text);
    AsioError(ASIO_CALL* start)(AsioDriver* self);
    AsioError(ASIO_CALL* stop)(AsioDriver* self);
    AsioError(ASIO_CALL* getChannels)(AsioDriver* self, long* inputs, long* outputs);
    AsioError(ASIO_CALL* getLatencies)(AsioDriver* self, long* input, long* output);
    AsioError(ASIO_CALL* getBufferSize)(AsioDriver* self, long* min, long* max, long* preferred, long* granularity);
    AsioError(ASIO_CALL* canSampleRate)(AsioDriver* self, double rate);
    AsioError(ASIO_CALL* getSampleRate)(AsioDriver* self, double* rate);
    AsioError(ASIO_CALL* setSampleRate)(AsioDriver* self, double rate);
    AsioError(ASIO_CALL* getClockSources)(AsioDriver* self, AsioClockSource* clocks, long* count);
    AsioError(ASIO_CALL* setClockSource)(AsioDriver* self, long reference);
    AsioError(ASIO_CALL* getSamplePosition)(AsioDriver* self, AsioSamples* position, AsioSamples* stamp);
    AsioError(ASIO_CALL* getChannelInfo)(AsioDriver* self, AsioChannelInfo* info);
    AsioError(ASIO_CALL* createBuffers)(AsioDriver* self, AsioBufferInfo* infos, long count, long size,
                                        AsioCallbacks* callbacks);
    AsioError(ASIO_CALL* disposeBuffers)(AsioDriver* self);
    AsioError(ASIO_CALL* controlPanel)(AsioDriver* self);
    AsioError(ASIO_CALL* future)(AsioDriver* self, long selector, void* opt);
    AsioError(ASIO_CALL* outputReady)(AsioDriver* self);
} AsioDriverTable;
/* The object's first word points at its table; each call passes the object as self. */
struct AsioDriver {
    const AsioDriverTable* table;
};

/* ---- the host ---- */

#define MAX_CHANNELS 32
#define SWITCHES_WANTED 10
#define SWITCH_WAIT_MS 5000
/* How long the host watches for switches that should no longer come. */
#define QUIET_WATCH_MS 500

/* One scenario per run; ParseArguments keeps the last one given, kPlain when none. */
enum Scenario { kPlain, kNoTimeInfo, kAfterStop, kInitTwice, kStartWithoutBuffers, kReleaseRunning };

/* Shared with the callbacks, which get no context: the LONG counters are changed with Interlocked
   calls from the driver's side and read by the main thread. */
static struct {
    enum Scenario scenario;
    AsioDriver* driver;
    long block;
    long inputs;
    long outputs;
    AsioBufferInfo buffers[MAX_CHANNELS];
    HANDLE tenSwitches;
    volatile LONG switches;
    volatile LONG timeInfoSwitches;
    volatile LONG badIndex;
    volatile LONG switchesAfterStop;
    volatile LONG stopped; /* stop (or Release) has returned */
    volatile LONG failures;
} host;

/* Any failure makes RunScenario return 1. */
static void Fail(const char* what)
{
    fprintf(stdout, "FAIL: %s\n", what);
    InterlockedIncrement(&host.failures);
}

/* Prints each call's result as a number, whatever its type. */
static void Step(const char* what, long result)
{
    fprintf(stdout, "%s -> %ld\n", what, result);
}

/* stopped is checked first, so a switch after stop or Release touches no buffer and is only
   counted. */
static void OnSwitch(long index)
{
    long channel;
    if (host.stopped) {
        InterlockedIncrement(&host.switchesAfterStop);
        return;
    }
    if (index != 0 && index != 1) {
        InterlockedIncrement(&host.badIndex);
        return;
    }
    /* Silence on every output: the host owns the half it was given until outputReady. */
    for (channel = 0; channel < host.inputs + host.outputs; ++channel) {
        if (!host.buffers[channel].isInput) {
            /* 4 bytes a sample: a block of 256 clears 1024 bytes of each output half. */
            memset(host.buffers[channel].buffers[index], 0, (size_t)host.block * 4);
        }
    }
    host.driver->table->outputReady(host.driver);
    /* The increment returns the new count, so the manual-reset event is set exactly at the tenth
       switch and stays set. */
    if (InterlockedIncrement(&host.switches) == SWITCHES_WANTED) {
        SetEvent(host.tenSwitches);
    }
}

static void BufferSwitch(long index, AsioBool processNow)
{
    (void)processNow;
    OnSwitch(index);
}

static AsioTime* BufferSwitchTimeInfo(AsioTime* time, long index, AsioBool processNow)
{
    (void)processNow;
    /* Counts only switches whose time information carries a valid sample position; CheckSwitchKind
       judges by that count. */
    if (time != NULL && (time->timeInfo.flags & kSamplePositionValid) != 0) {
        InterlockedIncrement(&host.timeInfoSwitches);
    }
    OnSwitch(index);
    return NULL;
}

static void SampleRateDidChange(double rate)
{
    fprintf(stdout, "sampleRateDidChange(%.0f)\n", rate);
}

/* Reset, resync and latency messages are printed and answered 1 but not acted on; the comparison
   yields 1 or 0 for kSelectorSupported. */
static long AsioMessage(long selector, long value, void* message, double* opt)
{
    (void)message;
    (void)opt;
    switch (selector) {
    case kSelectorSupported:
        return value == kEngineVersion || value == kResetRequest || value == kResyncRequest ||
               value == kLatenciesChanged || value == kSupportsTimeInfo;
    case kEngineVersion:
        return 2;
    case kResetRequest:
    case kResyncRequest:
    case kLatenciesChanged:
        fprintf(stdout, "asioMessage(%ld)\n", selector);
        return 1;
    case kSupportsTimeInfo:
        return host.scenario == kNoTimeInfo ? 0 : 1;
    default:
        return 0;
    }
}

/* The first entry under HKLM\SOFTWARE\ASIO, or the one called `wanted`. */
static int FindDriver(const char* wanted, CLSID* clsid, char* name, DWORD nameSize)
{
    HKEY asio;
    DWORD index;
    int found = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO", 0, KEY_READ, &asio) != ERROR_SUCCESS) {
        return 0;
    }
    /* The loop stops after the first match or when enumeration runs out, so name holds the matched
       entry's name on success. Entries that do not open, lack a REG_SZ CLSID value or hold text
       CLSIDFromString rejects are skipped. */
    for (index = 0; !found; ++index) {
        /* RegEnumKeyExA overwrites size, so it is reset for each entry. */
        DWORD size = nameSize;
        HKEY entry;
        char text[128];
        DWORD textSize = sizeof text - 1;
        DWORD type = 0;
        WCHAR wide[128];
        if (RegEnumKeyExA(asio, index, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            break;
        }
        /* wanted is matched case-insensitively against the entry's key name. */
        if ((wanted != NULL && lstrcmpiA(wanted, name) != 0) ||
            RegOpenKeyExA(asio, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) {
            continue;
        }
        /* textSize is one short of the buffer and the buffer zeroed, so the value ends in a zero
           even when it fills textSize. */
        memset(text, 0, sizeof text);
        if (RegQueryValueExA(entry, "CLSID", NULL, &type, (BYTE*)text, &textSize) == ERROR_SUCCESS &&
            type == REG_SZ && MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 128) > 0 &&
            CLSIDFromString(wide, clsid) == NOERROR) {
            found = 1;
        }
        RegCloseKey(entry);
    }
    RegCloseKey(asio);
    return found;
}

/* Creates the driver in this process; returns NULL, after printing the HRESULT, when it cannot. */
static AsioDriver* CreateDriver(const CLSID* clsid)
{
    void* object = NULL;
    /* As ASIO hosts do, the class identifier is also the interface asked for. */
    HRESULT result = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, clsid, &object);
    if (FAILED(result) || object == NULL) {
        fprintf(stderr, "asio_minimal_host: CoCreateInstance failed (0x%08lX)\n", (unsigned long)result);
        return NULL;
    }
    return (AsioDriver*)object;
}

/* Only a result of exactly 1 counts as success; on failure the driver's error text is read into a
   zeroed buffer. */
static int InitDriver(AsioDriver* driver)
{
    char text[128];
    AsioBool ok = driver->table->init(driver, GetDesktopWindow());
    Step("init", ok);
    if (ok != 1) {
        memset(text, 0, sizeof text);
        driver->table->getErrorMessage(driver, text);
        fprintf(stderr, "asio_minimal_host: init failed: %s\n", text);
    }
    return ok == 1;
}

/* Prints what the driver reports and keeps the channel counts and the preferred buffer size in
   host for CreateBuffers and the switches. */
static void Describe(AsioDriver* driver)
{
    char name[64];
    long min = 0, max = 0, preferred = 0, granularity = 0;
    double rate = 0.0;
    long channel;
    memset(name, 0, sizeof name);
    driver->table->getDriverName(driver, name);
    fprintf(stdout, "getDriverName -> \"%s\"\n", name);
    Step("getDriverVersion", driver->table->getDriverVersion(driver));
    Step("getChannels", driver->table->getChannels(driver, &host.inputs, &host.outputs));
    fprintf(stdout, "  %ld inputs, %ld outputs\n", host.inputs, host.outputs);
    /* Counts that would overrun host.buffers are reset to 0, so later loops over channels stay
       within MAX_CHANNELS. */
    if (host.inputs < 0 || host.outputs < 0 || host.inputs + host.outputs > MAX_CHANNELS) {
        Fail("getChannels gave an impossible channel count");
        host.inputs = host.outputs = 0;
    }
    Step("getBufferSize", driver->table->getBufferSize(driver, &min, &max, &preferred, &granularity));
    fprintf(stdout, "  min %ld, max %ld, preferred %ld, granularity %ld\n", min, max, preferred, granularity);
    host.block = preferred;
    Step("getSampleRate", driver->table->getSampleRate(driver, &rate));
    fprintf(stdout, "  %.0f Hz\n", rate);
    /* canSampleRate is asked for the rate the driver itself reports; its result is only printed. */
    Step("canSampleRate", driver->table->canSampleRate(driver, rate));
    for (channel = 0; channel < host.inputs + host.outputs; ++channel) {
        AsioChannelInfo info;
        AsioError result;
        memset(&info, 0, sizeof info);
        info.isInput = channel < host.inputs;
        info.channel = info.isInput ? channel : channel - host.inputs;
        result = driver->table->getChannelInfo(driver, &info);
        /* %.32s reads no more than the 32-byte name field. */
        fprintf(stdout, "getChannelInfo(%s %ld) -> %ld \"%.32s\" type %ld\n", info.isInput ? "in" : "out",
                info.channel, result, info.name, info.type);
        if (result != kAseOk) {
            Fail("getChannelInfo refused a channel that getChannels counts");
        }
    }
}

static int CreateBuffers(AsioDriver* driver, AsioCallbacks* callbacks)
{
    long channel;
    AsioError result;
    /* Same layout as Describe: inputs first, outputs numbered from 0; the halves are cleared for
       the driver to fill. */
    for (channel = 0; channel < host.inputs + host.outputs; ++channel) {
        host.buffers[channel].isInput = channel < host.inputs;
        host.buffers[channel].channelNum = channel < host.inputs ? channel : channel - host.inputs;
        host.buffers[channel].buffers[0] = host.buffers[channel].buffers[1] = NULL;
    }
    result = driver->table->createBuffers(driver, host.buffers, host.inputs + host.outputs, host.block, callbacks);
    Step("createBuffers", result);
    return result == kAseOk;
}

/* Watches for switches that should no longer come. */
static void WatchQuiet(const char* after)
{
    char message[128];
    /* Half a second for late switches to show up; any counted one fails the check. */
    Sleep(QUIET_WATCH_MS);
    if (host.switchesAfterStop > 0) {
        snprintf(message, sizeof message, "%ld buffer switches began after %s returned", (long)host.switchesAfterStop,
                 after);
        Fail(message);
    }
}

static void Stream(AsioDriver* driver)
{
    AsioError result = driver->table->start(driver);
    Step("start", result);
    if (result != kAseOk) {
        Fail("start failed");
        return;
    }
    /* The counts are printed whether or not the ten switches came. */
    if (WaitForSingleObject(host.tenSwitches, SWITCH_WAIT_MS) != WAIT_OBJECT_0) {
        Fail("ten buffer switches did not come within 5 s");
    }
    fprintf(stdout, "%ld buffer switches, %ld with time information\n", (long)host.switches,
            (long)host.timeInfoSwitches);
    /* Release-running leaves the stream running for RunScenario to Release. */
    if (host.scenario == kReleaseRunning) {
        return;
    }
    result = driver->table->stop(driver);
    /* Set only after stop returns, so switches while stop runs are still served; later ones count. */
    InterlockedExchange(&host.stopped, 1);
    Step("stop", result);
    if (result != kAseOk) {
        Fail("stop failed");
    }
    if (host.scenario == kAfterStop) {
        WatchQuiet("stop");
    }
}

/* Run after Release, when no more switches are expected: with time information on, at least one
   switch must carry it if any came; with it off, none may. */
static void CheckSwitchKind(void)
{
    if (host.badIndex > 0) {
        Fail("a buffer switch named a half other than 0 or 1");
    }
    if (host.scenario == kNoTimeInfo && host.timeInfoSwitches > 0) {
        Fail("the driver called bufferSwitchTimeInfo of a host that said it takes none");
    }
    if (host.scenario != kNoTimeInfo && host.switches > 0 && host.timeInfoSwitches == 0) {
        Fail("the driver never used bufferSwitchTimeInfo though the host takes time information");
    }
}

static int Usage(void)
{
    fputs("usage: asio_minimal_host [--driver NAME] [--no-time-info | --after-stop | --init-twice |\n"
          "                          --start-without-buffers | --release-running]\n"
          "\n"
          "The smallest ASIO host, in plain C: init, names, channels, sizes, rate, createBuffers,\n"
          "start, ten buffer switches each followed by outputReady, stop, disposeBuffers, Release.\n"
          "  --no-time-info           answer kAsioSupportsTimeInfo with 0, no bufferSwitchTimeInfo\n"
          "  --after-stop             watch 0.5 s for buffer switches after stop returned\n"
          "  --init-twice             call init twice before streaming\n"
          "  --start-without-buffers  call start before createBuffers (must be refused)\n"
          "  --release-running        Release while streaming, then load the driver again\n"
          "Exit status: 0 every check held, 1 a check failed, 2 bad command line,\n"
          "3 no driver registered, or it cannot be created or started.\n",
          stdout);
    /* Returned as the exit status for a bad command line. */
    return 2;
}

/* Returns 1 to run, 0 after --help, -1 on anything unknown. A --driver with no name after it fails
   the first test and matches nothing else, so it is unknown. */
static int ParseArguments(int argc, char** argv, const char** wanted)
{
    int i;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--driver") == 0 && i + 1 < argc) {
            *wanted = argv[++i];
        } else if (strcmp(argv[i], "--no-time-info") == 0) {
            host.scenario = kNoTimeInfo;
        } else if (strcmp(argv[i], "--after-stop") == 0) {
            host.scenario = kAfterStop;
        } else if (strcmp(argv[i], "--init-twice") == 0) {
            host.scenario = kInitTwice;
        } else if (strcmp(argv[i], "--start-without-buffers") == 0) {
            host.scenario = kStartWithoutBuffers;
        } else if (strcmp(argv[i], "--release-running") == 0) {
            host.scenario = kReleaseRunning;
        } else if (strcmp(argv[i], "--help") == 0) {
            Usage();
            return 0;
        } else {
            fprintf(stderr, "asio_minimal_host: unknown argument '%s'\n", argv[i]);
            return -1;
        }
    }
    return 1;
}

/* After a Release while running, a new object must find the card again. */
static void Reopen(const CLSID* clsid)
{
    /* CreateDriver prints its own error; here the failure is counted. */
    AsioDriver* again = CreateDriver(clsid);
    if (again == NULL) {
        Fail("the driver cannot be created again after a Release while running");
        return;
    }
    if (!InitDriver(again)) {
        Fail("init of a new object failed after a Release while running");
    }
    /* The new object is only initialised and released; it never streams. */
    Step("Release (new object)", (long)again->table->Release(again));
}

/* Order: a second init for kInitTwice, Describe, an early start for kStartWithoutBuffers,
   createBuffers and the stream, disposeBuffers unless releasing while running, Release, then the
   late checks. */
static int RunScenario(AsioDriver* driver, const CLSID* clsid, AsioCallbacks* callbacks)
{
    ULONG left;
    if (host.scenario == kInitTwice && !InitDriver(driver)) {
        Fail("the second init failed");
    }
    Describe(driver);
    if (host.scenario == kStartWithoutBuffers) {
        AsioError result = driver->table->start(driver);
        Step("start without buffers", result);
        /* A start that succeeds without buffers is a failure, and the stream is stopped again
           before createBuffers. */
        if (result == kAseOk) {
            Fail("start without createBuffers succeeded");
            driver->table->stop(driver);
        }
    }
    if (CreateBuffers(driver, callbacks)) {
        Stream(driver);
        if (host.scenario != kReleaseRunning) {
            Step("disposeBuffers", driver->table->disposeBuffers(driver));
        }
    } else {
        Fail("createBuffers failed");
    }
    left = driver->table->Release(driver);
    /* Set after Release as well, since the release-running stream was never stopped. */
    InterlockedExchange(&host.stopped, 1);
    Step("Release", (long)left);
    if (host.scenario == kReleaseRunning) {
        WatchQuiet("Release");
        Reopen(clsid);
    }
    CheckSwitchKind();
    return host.failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    const char* wanted = NULL;
    char name[128];
    CLSID clsid;
    AsioCallbacks callbacks;
    int parsed = ParseArguments(argc, argv, &wanted);
    int status;
    if (parsed <= 0) {
        /* 0 after --help; an unknown argument prints usage and exits 2. */
        return parsed == 0 ? 0 : Usage();
    }
    /* FindDriver returns the CLSID and the registry entry's name; with no --driver the first
       usable entry is taken. */
    if (!FindDriver(wanted, &clsid, name, sizeof name)) {
        fprintf(stderr, "asio_minimal_host: no ASIO driver %s%sis registered under HKLM\\SOFTWARE\\ASIO\n",
                wanted != NULL ? wanted : "", wanted != NULL ? " " : "");
        return 3;
    }
    fprintf(stdout, "driver entry: %s\n", name);
    /* Manual-reset, so once set it stays set for the wait in Stream. */
    host.tenSwitches = CreateEventA(NULL, TRUE, FALSE, NULL);
    /* COM must be up before CreateDriver; a missing event or failed CoInitialize is treated like a
       driver that cannot be created, status 3. */
    if (host.tenSwitches == NULL || FAILED(CoInitialize(NULL))) {
        fprintf(stderr, "asio_minimal_host: cannot start COM\n");
        return 3;
    }
    host.driver = CreateDriver(&clsid);
    if (host.driver == NULL) {
        CoUninitialize();
        return 3;
    }
    /* The first init happens here for every scenario; kInitTwice adds a second in RunScenario. */
    if (!InitDriver(host.driver)) {
        host.driver->table->Release(host.driver);
        CoUninitialize();
        return 3;
    }
    callbacks.bufferSwitch = BufferSwitch;
    callbacks.sampleRateDidChange = SampleRateDidChange;
    callbacks.asioMessage = AsioMessage;
    /* With no time information the host leaves this callback out, as it also answers
       kSupportsTimeInfo with 0. */
    callbacks.bufferSwitchTimeInfo = host.scenario == kNoTimeInfo ? NULL : BufferSwitchTimeInfo;
    status = RunScenario(host.driver, &clsid, &callbacks);
    /* COM is released only after every driver object has been released. */
    CoUninitialize();
    fprintf(stdout, "%s\n", status == 0 ? "ok" : "FAILED");
    return status;
}
