// SPDX-License-Identifier: MIT
#include "sound/wav_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "model/model_view.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/byte_reader.h"
#include "platform/refusal.h"
#include "sound/rendered_data_file.h"

namespace {

constexpr const char* kOutOfMemoryText = "Out of memory in a critical state.";

const CWavFileTexts kSideFileTexts = {
    "Couldn't create a required sample data file.",
    "Problem in creating sample data file. Check disk space.",
    "Problem in writing sample data file. Check disk space.",
    "Problem in writing sample data file. Check disk space.", // closing counts as writing
};

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kFormatSize = 18;

// A file open for reading; only regular files are taken, so that a pipe or a
// device can neither block the import nor feed it without end. Reads go through
// a window of the file, so that walking many small chunks stays cheap.
class CFileSource : public CByteSource {
public:
    explicit CFileSource(const std::string& path)
    {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) size = std::uint64_t(status.st_size);
    }
    ~CFileSource() override
    {
        if (fd >= 0) close(fd);
    }
    CFileSource(const CFileSource&) = delete;
    CFileSource& operator=(const CFileSource&) = delete;

    bool IsOpen() const { return fd >= 0; }
    std::uint64_t Size() const override { return size; }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override
    {
        if (into.size() > window.size()) return ReadThrough(offset, into);
        if (offset < windowStart || offset + into.size() > windowStart + windowSize) {
            windowStart = offset;
            windowSize = ReadThrough(offset, window);
        }
        const std::size_t n = std::size_t(std::min<std::uint64_t>(into.size(), windowStart + windowSize - offset));
        std::memcpy(into.data(), window.data() + (offset - windowStart), n);
        return n;
    }

private:
    std::size_t ReadThrough(std::uint64_t offset, std::span<std::uint8_t> into)
    {
        std::size_t got = 0;
        while (got < into.size() && offset + got < size) {
            const ssize_t n = pread(fd, into.data() + got, into.size() - got, off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += std::size_t(n);
        }
        return got;
    }

    int fd = -1;
    std::uint64_t size = 0;
    std::array<std::uint8_t, 64 * 1024> window{};
    std::uint64_t windowStart = 0;
    std::size_t windowSize = 0;
};

struct CChunk {
    std::uint64_t dataOffset = 0; // first content byte
    std::uint32_t size = 0;
};

[[noreturn]] void RefuseCorrupt()
{
    throw CRefusal(kCorruptWavText);
}

bool TagIs(const std::uint8_t* bytes, const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

// Searches the chunks that follow one another from `from` for the first one
// with this id (and, when given, this form type in its first 4 content bytes).
// A search inside a parent must begin inside it; from there it runs on to the
// end of the file. Each step moves on by at least a chunk header, so the walk
// ends within the file.
std::optional<CChunk> FindChunk(CByteSource& file, std::uint64_t from, const CChunk* parent, const char* id,
                                const char* formType = nullptr)
{
    if (parent && (from < parent->dataOffset || from >= parent->dataOffset + parent->size)) return std::nullopt;
    std::uint64_t at = from;
    for (;;) {
        std::array<std::uint8_t, kChunkHeaderSize + 4> raw{};
        const std::size_t got = file.ReadAt(at, raw);
        if (got < kChunkHeaderSize) return std::nullopt;
        const CChunk chunk{at + kChunkHeaderSize, std::uint32_t(raw[4]) | std::uint32_t(raw[5]) << 8 |
                                                      std::uint32_t(raw[6]) << 16 | std::uint32_t(raw[7]) << 24};
        if (TagIs(raw.data(), id) && (!formType || (got == raw.size() && TagIs(raw.data() + 8, formType))))
            return chunk;
        // Chunks are padded to even sizes.
        at = chunk.dataOffset + ((std::uint64_t(chunk.size) + 1) & ~std::uint64_t(1));
    }
}

} // namespace

CWavHeader ReadWavHeader(CByteSource& file)
{
    const auto riff = FindChunk(file, 0, nullptr, "RIFF", "WAVE");
    if (!riff) RefuseCorrupt();
    const auto fmt = FindChunk(file, riff->dataOffset + 4, &*riff, "fmt ");
    if (!fmt) RefuseCorrupt();

    // Always 18 bytes: what follows a 16-byte `fmt ` fills the last two, unused.
    std::array<std::uint8_t, kFormatSize> format{};
    if (file.ReadAt(fmt->dataOffset, format) < kFormatSize) RefuseCorrupt();
    CByteReader in(format, kCorruptWavText);
    CWavHeader header;
    header.formatTag = in.ReadUInt16();
    header.channels = in.ReadUInt16();
    header.samplesPerSec = in.ReadUInt32();
    header.avgBytesPerSec = in.ReadUInt32();
    header.blockAlign = in.ReadUInt16();
    header.bitsPerSample = in.ReadUInt16();
    header.extraFormatSize = in.ReadUInt16();

    const std::uint64_t afterFormat = fmt->dataOffset + ((std::uint64_t(fmt->size) + 1) & ~std::uint64_t(1));
    const auto data = FindChunk(file, afterFormat, &*riff, "data");
    if (!data) RefuseCorrupt();
    header.dataOffset = data->dataOffset;
    header.dataSize = data->size;
    return header;
}

CSampleDescriptor DescribeWav(const CWavHeader& header, std::uint64_t fileSize, const std::string& path,
                              std::int32_t colour)
{
    if (header.formatTag != 1) throw CRefusal(kCompressedWavText);
    if (header.channels != 2 || header.bitsPerSample != 16) throw CRefusal(kNotStereoWavText);
    // A data chunk that claims more than the file holds (a cut-off recording)
    // gives only the whole frames that are there; reading on would fail later.
    const std::uint64_t present = fileSize > header.dataOffset ? fileSize - header.dataOffset : 0;
    const std::uint64_t frames = std::min<std::uint64_t>(header.dataSize, present) / 4;
    // Fewer than 2 frames leave nothing to mark or divide by; an offset past
    // what a sample record can hold cannot be a file we can use either.
    if (frames < 2 || header.dataOffset > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        RefuseCorrupt();
    CSampleDescriptor d;
    d.dataPath = path;
    d.dataOffset = std::int32_t(header.dataOffset);
    d.frameCount = std::int32_t(frames);
    d.colour = colour;
    return d;
}

void CSampleSlots::ImportWav(int slot, const std::string& path)
{
    const std::size_t index = std::size_t(slot);
    if (FindSlotByPath(path) != -1) throw CRefusal(kSameFileText);
    CWavHeader header;
    std::uint64_t fileSize = 0;
    {
        // Others may go on reading the file; POSIX has no share modes to deny
        // them writing, and import reads only the header anyway. The file is
        // closed before any check of the format is reported.
        CFileSource file(path);
        if (!file.IsOpen()) throw CRefusal(kCannotOpenWavText);
        header = ReadWavHeader(file);
        fileSize = file.Size();
    }
    const CSampleDescriptor descriptor = DescribeWav(header, fileSize, path, kSlotColours.at(index));
    slots.at(index) = std::make_unique<CSample>(descriptor);
    project.view->SlotChanged(slot);
}

std::string SideFileName(const std::string& dataPath)
{
    const std::string base = dataPath.substr(0, dataPath.size() >= 4 ? dataPath.size() - 4 : 0);
    for (int i = 0; i < std::numeric_limits<int>::max(); ++i) {
        std::string name = base + ".resampled" + std::to_string(i) + ".wav";
        struct stat status {};
        // A folder or anything else that is not a regular file keeps the name taken.
        if (stat(name.c_str(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0)) return name;
    }
    return base + ".resampled" + std::to_string(std::numeric_limits<int>::max()) + ".wav";
}

bool IsOwnSideFile(const std::string& path)
{
    static constexpr std::string_view kStem = ".resampled", kExtension = ".wav";
    if (path.size() < kStem.size() + 1 + kExtension.size() || !path.ends_with(kExtension)) return false;
    const std::size_t digitsEnd = path.size() - kExtension.size();
    std::size_t digitsBegin = digitsEnd;
    while (digitsBegin > 0 && path[digitsBegin - 1] >= '0' && path[digitsBegin - 1] <= '9') --digitsBegin;
    if (digitsBegin == digitsEnd || digitsBegin < kStem.size() ||
        path.compare(digitsBegin - kStem.size(), kStem.size(), kStem) != 0)
        return false;

    CFileSource file(path);
    if (!file.IsOpen() || file.Size() < kOwnWavHeaderSize) return false;
    const std::uint64_t dataSize = file.Size() - kOwnWavHeaderSize;
    if (dataSize % 4 != 0 || dataSize / 4 > kOwnWavMaxFrames) return false;
    std::array<std::uint8_t, kOwnWavHeaderSize> header{};
    if (file.ReadAt(0, header) != header.size()) return false;
    return header == OwnWavHeader(std::uint32_t(dataSize / 4));
}

void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out)
{
    const std::int64_t lastFrame = std::int64_t(source.size() / 2) - 1;
    if (lastFrame < 0) {
        std::fill(out.begin(), out.end(), std::int16_t(0));
        return;
    }
    // The low 16 bits of the value truncated toward zero.
    const auto store = [](double v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::int64_t(v))); };
    const float step = float(double(framesPerBeat) / double(n));
    float p = 0.0f;
    const std::size_t outFrames = out.size() / 2;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const std::int64_t k = std::int64_t(p);
        const std::int64_t a = std::min(std::int64_t(firstFrame) + k, lastFrame);
        const std::int64_t b = std::min(std::int64_t(firstFrame) + k + 1, lastFrame);
        const float f = p - float(k);
        const float g = 1.0f - f;
        const double df = f, dg = g;
        out[2 * i] = store(df * source[std::size_t(2 * b)] + dg * source[std::size_t(2 * a)]);
        out[2 * i + 1] = store(df * source[std::size_t(2 * b + 1)] + dg * source[std::size_t(2 * a + 1)]);
        p = float(p + step);
    }
}

void CSample::ResampleTo(std::int32_t n)
{
    if (!HasGrid() || n < 1) return; // only ever asked for a gridded sample and a set beat length
    CBusyCursor busy;
    try {
        LoadFrames();
        ownsDataFile = 1;
        previousPath = dataPath;

        const std::int64_t newFrameCount = std::int64_t(beatCount) * n;
        // A block that no side file could count is one we cannot hold either.
        if (newFrameCount < 0 || std::uint64_t(newFrameCount) > kOwnWavMaxFrames) throw std::bad_alloc();
        std::vector<std::int16_t> block(std::size_t(newFrameCount) * 2);
        const std::size_t sourceSamples = std::min(cachedFrames.size(), std::size_t(std::max(frameCount, 0)) * 2);
        RetimeFrames(std::span<const std::int16_t>(cachedFrames).first(sourceSamples), firstFrame, framesPerBeat, n,
                     block);
        cachedFrames = std::move(block);
        framesPerBeat = n;
        firstFrame = 0;
        frameCount = std::int32_t(newFrameCount);

        dataPath = SideFileName(previousPath);
        namedByProjectFile = false; // no project file has named the new side file yet
        CWavFileWriter file(dataPath, kSideFileTexts);
        dataOffset = std::int32_t(kOwnWavHeaderSize);
        file.Append(cachedFrames.data(), std::uint64_t(frameCount));
        file.Finish();
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
    std::vector<std::int16_t>().swap(cachedFrames);
}
