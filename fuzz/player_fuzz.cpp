// SPDX-License-Identifier: MIT
// The player library's load and play on arbitrary project files (the input is
// what follows the magic), as a host reaches them: a file given to qvLoad, then qvPlay of every group into a
// device that hands each buffer straight back, for a bounded number of
// buffers. A load is refused or succeeds; nothing crashes, hangs or disables
// the library.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "model/project.h"
#include "player/player.h"

namespace {

// Returns each buffer as soon as it is queued, until it has returned a fixed
// number; after that it keeps them until the next reset, so that music with
// endless loops cannot keep the player busy for ever.
class CNullDevice : public CSoundDevice {
public:
    DeviceResult Open(const CWaveFormat&, BufferDoneTarget done, DeviceLostTarget) override
    {
        target = std::move(done);
        open = true;
        return DeviceResult::Ok;
    }
    DeviceResult Close() override
    {
        Reset();
        open = false;
        return DeviceResult::Ok;
    }
    bool IsOpen() const override { return open; }
    DeviceResult Write(CWaveHeader& header) override
    {
        if (!header.prepared) return DeviceResult::NotPrepared;
        header.queued = true;
        if (returnsLeft > 0) {
            --returnsLeft;
            target(&header);
        } else {
            held.push_back(&header);
        }
        return DeviceResult::Ok;
    }
    DeviceResult Reset() override
    {
        for (CWaveHeader* header : held)
            target(header);
        held.clear();
        returnsLeft = kReturnsPerPlay;
        return DeviceResult::Ok;
    }

private:
    static constexpr int kReturnsPerPlay = 48;
    BufferDoneTarget target;
    bool open = false;
    int returnsLeft = kReturnsPerPlay;
    std::vector<CWaveHeader*> held;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SeedSamplePath();
    static const CFuzzFolder folder;
    static CPlayer player([] { return std::make_unique<CNullDevice>(); }, [](const char*, const char*) {});
    // The inputs are the bytes after the magic, as the project reader's seeds
    // are: a file without it is refused at once, which tests nothing.
    std::vector<std::uint8_t> file(kProjectMagic, kProjectMagic + sizeof kProjectMagic);
    file.insert(file.end(), data, data + size);
    folder.Write("input.Tamborillo", file.data(), file.size());
    std::string path = folder.File("input.Tamborillo");
    if (player.Load(path.data())) {
        for (int group = 1; group <= 9; ++group) {
            player.Play(group);
            player.Run([] {}); // the returned buffers' notices have been handled
            player.Stop();
            player.Run([] {});
        }
    }
    if (player.Disabled()) __builtin_trap(); // only a lost device or memory may disable it
    return 0;
}
