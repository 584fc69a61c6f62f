// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"
#include "platform/sound_device.h"

// The sound systems the programs can play through, and the choice among them.
// Each backend lives in a small module of its own that is loaded only when it
// is chosen, so that a program that never plays (a render, an info) loads no
// sound library at all, and one that plays loads only the one it uses.
enum class CAudioBackend { Jack, Pulse, Alsa };

inline constexpr CAudioBackend kAllBackends[] = {CAudioBackend::Jack, CAudioBackend::Pulse,
                                                 CAudioBackend::Alsa};

// "jack", "pulse", "alsa": the names of the settings, the environment and the
// command line.
const char* BackendName(CAudioBackend backend);
// What the user reads: "JACK", "PulseAudio (or PipeWire)", "ALSA".
const char* BackendTitle(CAudioBackend backend);
std::optional<CAudioBackend> BackendNamed(std::string_view name);

// A backend, or none (the first that answers: a running JACK server, else a
// PulseAudio or PipeWire server, else ALSA); and one of its devices, or none
// (its default).
struct CAudioChoice {
    std::optional<CAudioBackend> backend;
    std::string device;
    bool operator==(const CAudioChoice&) const = default;
};

inline constexpr const char* kAudioSection = "Audio";
inline constexpr const char* kBackendEntry = "Backend";
inline constexpr const char* kDeviceEntry = "Device";
inline constexpr const char* kAudioEnvironment = "TAMBORILLO_AUDIO";

// A backend the settings do not name (or name wrongly) is the automatic choice.
CAudioChoice ReadAudioChoice(const CSettingsStore& store);
void WriteAudioChoice(CSettingsStore& store, const CAudioChoice& choice);
// TAMBORILLO_AUDIO=jack|pulse|alsa, when set to one of them, overrides the
// backend of the choice (and then the device, which belongs to another one).
CAudioChoice WithEnvironment(CAudioChoice choice);

// Whether a JACK server of the name that JACK_DEFAULT_SERVER gives (or
// "default") runs, seen from its socket, without loading JACK.
bool JackServerRuns();

// One output device of a backend: its name (what the settings keep) and what
// the user reads.
struct CDeviceName {
    std::string name, description;
};

// What a backend module offers. Loaded once and kept for the life of the
// process (its code must stay while any of its devices may be closing).
struct CSoundBackendModule {
    int version;
    // Whether the backend's server answers now (cheap, and silent), for a
    // listing; opening asks it by itself.
    bool (*answers)();
    // Its output devices now, the default first; empty when it has none.
    std::vector<CDeviceName> (*devices)();
    // A device of the backend (not yet open); an empty name is its default.
    std::unique_ptr<CSoundDevice> (*make)(const std::string& device, CProcessKind process);
};
// 2: devices have live voices (CSoundDevice::StartVoice).
inline constexpr int kSoundBackendModuleVersion = 2;
inline constexpr const char* kSoundBackendEntry = "TamborilloSoundBackend";

// The backend's module, loaded on first use; null (with the reason in why)
// when it cannot be loaded, or while a test holds every module back.
const CSoundBackendModule* LoadSoundBackend(CAudioBackend backend, std::string* why = nullptr);
// An entry of one of the programs' modules, found where the backends' are and
// loaded for good; null, with the reason, when there is none.
void* LoadModuleEntry(const char* moduleFile, const char* entryName, std::string& why);
// Whether such a module is there, without loading it.
bool ModuleInstalled(const char* moduleFile);
// The table a module's entry hands out (a struct whose first member is its
// int version), when the module loads and the table is of the version asked;
// null otherwise, with the reason in why.
template <typename Table>
const Table* LoadModuleTable(const char* moduleFile, const char* entryName, int version, std::string& why)
{
    using Entry = const Table* (*)();
    const auto entry = reinterpret_cast<Entry>(LoadModuleEntry(moduleFile, entryName, why));
    if (!entry) return nullptr;
    const Table* table = entry();
    if (!table || table->version != version) {
        why = std::string(moduleFile) + " is of another version";
        return nullptr;
    }
    return table;
}

// The order in which backends are tried for a choice: the chosen one first
// (or, automatically, a running JACK server, then PulseAudio, then ALSA).
std::vector<CAudioBackend> BackendOrder(const CAudioChoice& choice);

// The sound device the programs open: the backend and device of the choice,
// loaded and made when it opens. A device that is gone plays through its
// backend's default instead, and a backend that cannot play through the next
// one in order, each with one warning; the choice itself is kept.
class CChosenSoundDevice : public CSoundDevice {
public:
    explicit CChosenSoundDevice(CAudioChoice choice = {}, CProcessKind process = CProcessKind::Own);
    ~CChosenSoundDevice() override;

    // Takes effect at the next Open (close the device first).
    void Choose(const CAudioChoice& newChoice);
    const CAudioChoice& Choice() const { return choice; }
    // The backend and device playing now (while open).
    std::optional<CAudioBackend> OpenBackend() const { return openBackend; }
    const std::string& OpenDeviceName() const { return openDevice; }
    // The backend's own device while open (tests look at it).
    CSoundDevice* Inner() const { return inner.get(); }

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget lost = {}) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return inner && inner->IsOpen(); }
    [[nodiscard]] DeviceResult Prepare(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Unprepare(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;
    [[nodiscard]] DeviceResult Recall() override;
    std::uint32_t LatencyFrames() const override;
    std::uint32_t QueueAheadFrames() const override;
    bool StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) override;
    void StopVoices() override;

private:
    CAudioChoice choice;
    CProcessKind process;
    std::unique_ptr<CSoundDevice> inner;
    std::optional<CAudioBackend> openBackend;
    std::string openDevice;
    // The choice last warned about, so that each is told once.
    std::optional<CAudioChoice> warned;
};
