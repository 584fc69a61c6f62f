// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to WAV import as the editor would meet them: as a file
// chosen for an empty slot. A refusal is the expected answer to most inputs;
// an import that succeeds must point at frames that can really be read, and a
// converted one leaves its side file only until the sample leaves the slot.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "model/project.h"
#include "platform/refusal.h"

// libsndfile 1.2.0 keeps the Vorbis state of an Ogg file that it refuses as
// malformed: the library's leak, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

namespace {

// One input file per process, so that parallel fuzzing jobs do not share it;
// removed when the process ends.
class CInputFile {
public:
    CInputFile()
    {
        std::random_device random;
        path = (std::filesystem::temp_directory_path() /
                ("tamborillo-wav-fuzz-" + std::to_string(random()) + std::to_string(random()) + ".wav"))
                   .string();
    }
    ~CInputFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::string path;
};

const std::string& InputPath()
{
    static const CInputFile file;
    return file.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    CProject project;
    try {
        project.slots.ImportWav(0, InputPath());
    } catch (const CRefusal&) {
        return 0;
    }
    // Every frame import counted is in the file; a short read would end the
    // process with a fatal report, which the fuzzer reports as a crash.
    project.slots.Sample(0)->LoadFrames();
    // A converted input's side file goes with its sample.
    project.slots.RemoveSample(0);
    return 0;
}
