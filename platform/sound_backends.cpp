// SPDX-License-Identifier: MIT
#include "platform/sound_backends.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/app_services.h"

#ifndef TAMBORILLO_MODULE_DIR
// Decides which sound system plays, loads its module on demand and passes the sound calls on to
// the device that module makes. A stored choice, possibly overridden by the environment, becomes
// an ordered list of backends, and opening walks that list until a device accepts the format.
// Modules are looked for beside the running code and loaded at most once per process, with the
// outcome shared by later callers. The opened device then receives the buffers and voices until
// the next opening replaces it.
#define TAMBORILLO_MODULE_DIR ""
#endif

namespace {

// What a musician is told when the sound goes elsewhere than chosen; the
// choice itself is kept for the next start.
constexpr const char* kDeviceGoneFormat =
    "The sound device \"%s\" (%s) cannot be opened now, so the sound goes to that system's default device.";
constexpr const char* kBackendFailedFormat = "%s cannot play now, so the sound goes through %s.";

// The text is cut at 1023 characters, so a very long device name shortens the message instead of
// overrunning the buffer.
std::string Formatted(const char* format, const char* a, const char* b)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

const char* ModuleFile(CAudioBackend backend)
{
    switch (backend) {
    case CAudioBackend::Jack:
        return "libtamborillo-jack.so";
    case CAudioBackend::Pulse:
        return "libtamborillo-pulse.so";
    case CAudioBackend::Alsa:
        return "libtamborillo-alsa.so";
    }
    return "";
}

// The folder of the program or library this code is part of: the modules sit
// beside it in the build, and in <libdir>/tamborillo once installed.
std::string OwnFolder()
{
    Dl_info info{};
    std::string path;
    // The address of this very function tells the loader which binary is meant, so a library finds
    // its own folder and not that of the program that loaded it.
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) && info.dli_fname) path = info.dli_fname;
    // A name without a slash gives no folder, so the path of the running executable is used
    // instead.
    if (path.find('/') == std::string::npos) {
        char exe[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        // readlink writes no terminating zero; the length it returns bounds the text.
        if (n > 0) path.assign(exe, std::size_t(n));
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// One backend's load outcome. The reason is kept with it because the load runs once, yet later
// callers may ask why it failed.
struct CLoaded {
    std::once_flag once;
    const CSoundBackendModule* module = nullptr;
    std::string why;
};

// Indexed by the backend's enum value, so those values must stay within 0 to 2; a further backend
// needs a larger array.
std::array<CLoaded, 3>& Loaded()
{
    static std::array<CLoaded, 3> loaded;
    return loaded;
}

} // namespace

const char* BackendName(CAudioBackend backend)
{
    switch (backend) {
    case CAudioBackend::Jack:
        return "jack";
    case CAudioBackend::Pulse:
        return "pulse";
    case CAudioBackend::Alsa:
        return "alsa";
    }
    return "";
}

const char* BackendTitle(CAudioBackend backend)
{
    switch (backend) {
    case CAudioBackend::Jack:
        return "JACK";
    case CAudioBackend::Pulse:
        return "PulseAudio (or PipeWire)";
    case CAudioBackend::Alsa:
        return "ALSA";
    }
    return "";
}

// Matches exactly the spellings BackendName gives, so what WriteAudioChoice stores reads back.
// Anything else, "auto" included, yields no backend, which means automatic.
std::optional<CAudioBackend> BackendNamed(std::string_view name)
{
    for (CAudioBackend backend : kAllBackends)
        if (name == BackendName(backend)) return backend;
    return std::nullopt;
}

CAudioChoice ReadAudioChoice(const CSettingsStore& store)
{
    CAudioChoice choice;
    if (const auto backend = store.Read(kAudioSection, kBackendEntry))
        choice.backend = BackendNamed(*backend);
    // A device name means something only within its backend, so without a recognised backend it is
    // ignored.
    if (choice.backend)
        if (const auto device = store.Read(kAudioSection, kDeviceEntry)) choice.device = *device;
    return choice;
}

void WriteAudioChoice(CSettingsStore& store, const CAudioChoice& choice)
{
    store.Write(kAudioSection, kBackendEntry, choice.backend ? BackendName(*choice.backend) : "auto");
    // Written even for the automatic choice, so that an earlier device name does not linger in the
    // store.
    store.Write(kAudioSection, kDeviceEntry, choice.backend ? choice.device : "");
}

CAudioChoice WithEnvironment(CAudioChoice choice)
{
    const char* named = std::getenv(kAudioEnvironment);
    const auto backend = named ? BackendNamed(named) : std::nullopt;
    // An unknown name changes nothing, and naming the backend already chosen keeps its device.
    // With pulse and a sink stored, "pulse" keeps the sink, while "alsa" gives ALSA's default
    // device.
    if (!backend || backend == choice.backend) return choice;
    return {backend, ""};
}

// Looks only for the socket file and does not connect. For user 1000 and no server named, that is
// /dev/shm/jack_default_1000_0.
bool JackServerRuns()
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const std::string name = server && *server ? server : "default";
    // jackd's request socket; a server that crashed may leave it behind, and
    // then opening simply fails and the next backend plays.
    const std::string socket = "/dev/shm/jack_" + name + "_" + std::to_string(getuid()) + "_0";
    struct stat st {};
    return stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

namespace {

// Where a module of the programs is: beside the program or library in the
// build, in <libdir>/tamborillo once installed; empty when it is in neither.
std::string ModulePath(const char* moduleFile)
{
    std::vector<std::string> folders = {OwnFolder(), OwnFolder() + "/tamborillo"};
    if (*TAMBORILLO_MODULE_DIR) folders.push_back(TAMBORILLO_MODULE_DIR);
    // The first folder with a readable file wins, so a module beside the code is preferred to an
    // installed one.
    for (const std::string& folder : folders) {
        std::string file = folder + "/" + moduleFile;
        if (access(file.c_str(), R_OK) == 0) return file;
    }
    return {};
}

} // namespace

bool ModuleInstalled(const char* moduleFile)
{
    return !ModulePath(moduleFile).empty();
}

// Returns the entry's address, or null with the reason in why; on success why is left untouched.
// RTLD_NOW makes unresolved functions fail here, not later in the middle of playing.
void* LoadModuleEntry(const char* moduleFile, const char* entryName, std::string& why)
{
    const std::string file = ModulePath(moduleFile);
    if (file.empty()) {
        why = std::string(moduleFile) + " is not installed beside the program";
        return nullptr;
    }
    // Never unloaded: a device's threads may run its code until the process
    // ends.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : file;
        return nullptr;
    }
    void* entry = dlsym(handle, entryName);
    if (!entry) why = file + " has no " + entryName;
    return entry;
}

// A failed load is remembered too: later calls return null with the same reason and do not search
// again. Concurrent first calls wait for the one that loads.
const CSoundBackendModule* LoadSoundBackend(CAudioBackend backend, std::string* why)
{
    CLoaded& slot = Loaded()[std::size_t(backend)];
    std::call_once(slot.once, [&] {
        slot.module = LoadModuleTable<CSoundBackendModule>(ModuleFile(backend), kSoundBackendEntry,
                                                           kSoundBackendModuleVersion, slot.why);
    });
    if (!slot.module && why) *why = slot.why;
    return slot.module;
}

// The list is never empty, and the chosen backend comes first. With ALSA chosen and a JACK server
// running, the candidates alsa, jack, pulse, alsa become alsa, jack, pulse.
std::vector<CAudioBackend> BackendOrder(const CAudioChoice& choice)
{
    std::vector<CAudioBackend> order;
    if (choice.backend) order.push_back(*choice.backend);
    // A JACK server is there on purpose: a musician who runs one wants it.
    // PulseAudio (and PipeWire through it) next, ALSA last.
    if (JackServerRuns()) order.push_back(CAudioBackend::Jack);
    order.push_back(CAudioBackend::Pulse);
    order.push_back(CAudioBackend::Alsa);
    std::vector<CAudioBackend> unique;
    for (CAudioBackend b : order)
        if (std::find(unique.begin(), unique.end(), b) == unique.end()) unique.push_back(b);
    // Keeping the first occurrence is what preserves the chosen backend's place at the front.
    return unique;
}

CChosenSoundDevice::CChosenSoundDevice(CAudioChoice initial, CProcessKind kind)
    : choice(std::move(initial)), process(kind)
{
}

CChosenSoundDevice::~CChosenSoundDevice()
{
    if (IsOpen()) (void)Close();
}

// Does not touch an open device; the new choice counts from the next Open. A changed choice also
// lets its warning be shown again.
void CChosenSoundDevice::Choose(const CAudioChoice& newChoice)
{
    if (newChoice != choice) warned.reset();
    choice = newChoice;
}

DeviceResult CChosenSoundDevice::Open(const CWaveFormat& format, BufferDoneTarget target,
                                      DeviceLostTarget lost)
{
    if (IsOpen()) return DeviceResult::DeviceBusy;
    // The previous device is kept after Close and goes only here, before another is made.
    inner.reset();
    openBackend.reset();
    openDevice.clear();
    const std::vector<CAudioBackend> order = BackendOrder(choice);
    DeviceResult first = DeviceResult::NoDevice;
    bool tried = false;
    std::string told;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const CAudioBackend backend = order[i];
        const CSoundBackendModule* module = LoadSoundBackend(backend);
        if (!module) continue;
        const bool chosen = choice.backend == backend;
        // Opening is the question whether the server answers: a server that
        // is not there refuses at once, and a second connection only to ask
        // would cost the first sound its time.
        std::vector<std::string> devices;
        if (chosen && !choice.device.empty()) devices.push_back(choice.device);
        // The empty name stands for the backend's default device and is tried after the chosen
        // one. Other backends get only this, since the chosen name is not theirs.
        devices.emplace_back();
        for (const std::string& name : devices) {
            std::unique_ptr<CSoundDevice> device = module->make(name, process);
            if (!device) continue;
            const DeviceResult result = device->Open(format, target, lost);
            // Keeps the first attempt's result, so that when everything fails the caller learns
            // why the preferred device refused, not why the last fallback did. Without any attempt
            // it stays NoDevice.
            if (!tried) first = result;
            tried = true;
            if (result != DeviceResult::Ok) {
                if (told.empty() && chosen && !name.empty())
                    told = Formatted(kDeviceGoneFormat, name.c_str(), BackendTitle(backend));
                continue;
            }
            // Reached with told empty when the chosen backend's module did not load or its default
            // device refused; an earlier message about the named device takes precedence.
            if (choice.backend && backend != *choice.backend && told.empty())
                told = Formatted(kBackendFailedFormat, BackendTitle(*choice.backend), BackendTitle(backend));
            inner = std::move(device);
            openBackend = backend;
            openDevice = name;
            // One warning per choice: reopening with the same choice falls back silently.
            if (!told.empty() && warned != choice) {
                warned = choice;
                ShowWarning(told.c_str());
            }
            return DeviceResult::Ok;
        }
    }
    return first;
}

// The inner device is closed but not destroyed, so buffers can still be unprepared with the device
// that played them.
DeviceResult CChosenSoundDevice::Close()
{
    if (!inner) return DeviceResult::NotOpen;
    const DeviceResult result = inner->Close();
    openBackend.reset();
    return result;
}

DeviceResult CChosenSoundDevice::Prepare(CWaveHeader& header)
{
    return inner ? inner->Prepare(header) : DeviceResult::NotOpen;
}

DeviceResult CChosenSoundDevice::Unprepare(CWaveHeader& header)
{
    // Also after closing: the buffer is with no device any more.
    return inner ? inner->Unprepare(header) : CSoundDevice::Unprepare(header);
}

DeviceResult CChosenSoundDevice::Write(CWaveHeader& header)
{
    return inner ? inner->Write(header) : DeviceResult::NotOpen;
}

DeviceResult CChosenSoundDevice::Reset()
{
    return inner ? inner->Reset() : DeviceResult::NotOpen;
}

DeviceResult CChosenSoundDevice::Recall()
{
    return inner ? inner->Recall() : DeviceResult::NotOpen;
}

std::uint32_t CChosenSoundDevice::LatencyFrames() const
{
    return inner ? inner->LatencyFrames() : CSoundDevice::LatencyFrames();
}

std::uint32_t CChosenSoundDevice::QueueAheadFrames() const
{
    return inner ? inner->QueueAheadFrames() : CSoundDevice::QueueAheadFrames();
}

// Without a device the answer is false, so the caller knows that no voice was started.
bool CChosenSoundDevice::StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain)
{
    return inner && inner->StartVoice(frames, frameCount, gain);
}

void CChosenSoundDevice::StopVoices()
{
    if (inner) inner->StopVoices();
}
