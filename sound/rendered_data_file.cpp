// SPDX-License-Identifier: MIT
#include "sound/rendered_data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

#include "platform/app_services.h"
#include "sound/wav_import.h"

const CWavFileTexts kRenderedDataFileTexts = {
    "Couldn't create the rendered data file.",
    "Problem in creating rendered data file. Check disk space.",
    "Problem in writing rendered data file. Check disk space.",
    "Problem in closing rendered data file. Check disk space.",
};

namespace {

// The RIFF form header is the first 12 bytes; the rest of the 46 is `fmt ` and
// the `data` chunk header.
constexpr std::size_t kRiffHeaderSize = 12;

bool WriteAt(int fd, const void* bytes, std::size_t count, off_t offset)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t put = pwrite(fd, p, count, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        offset += put;
        count -= std::size_t(put);
    }
    return true;
}

} // namespace

CWavFileWriter::CWavFileWriter(const std::string& path, const CWavFileTexts& fileTexts) : texts(fileTexts)
{
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ShowFatalError(texts.create);
    const auto header = OwnWavHeader(0);
    WriteAll(header.data(), kRiffHeaderSize, texts.riff);
    WriteAll(header.data() + kRiffHeaderSize, header.size() - kRiffHeaderSize, texts.write);
}

CWavFileWriter::~CWavFileWriter()
{
    if (fd >= 0) close(fd);
}

void CWavFileWriter::WriteAll(const void* bytes, std::size_t count, const char* failure)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t put = write(fd, p, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ShowFatalError(failure);
        p += put;
        count -= std::size_t(put);
    }
}

void CWavFileWriter::Append(const std::int16_t* frames, std::uint64_t frameCount)
{
    // A WAV file cannot count more bytes than its 32-bit RIFF size holds.
    if (frameCount > kOwnWavMaxFrames - framesWritten) ShowFatalError(texts.write);
    framesWritten += frameCount;
    if constexpr (std::endian::native == std::endian::little) {
        WriteAll(frames, std::size_t(frameCount) * 4, texts.write);
    } else {
        // Frames in the file are little-endian; swap through a small buffer so
        // that writing never allocates.
        std::uint8_t chunk[4096];
        std::size_t samples = std::size_t(frameCount) * 2;
        while (samples > 0) {
            const std::size_t n = std::min(samples, sizeof chunk / 2);
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint16_t>(frames[i]);
                chunk[2 * i] = std::uint8_t(v);
                chunk[2 * i + 1] = std::uint8_t(v >> 8);
            }
            WriteAll(chunk, n * 2, texts.write);
            frames += n;
            samples -= n;
        }
    }
}

void CWavFileWriter::Finish()
{
    const auto header = OwnWavHeader(std::uint32_t(framesWritten));
    if (!WriteAt(fd, header.data() + kOwnWavDataSizeOffset, 4, off_t(kOwnWavDataSizeOffset)) ||
        !WriteAt(fd, header.data() + kOwnWavRiffSizeOffset, 4, off_t(kOwnWavRiffSizeOffset)))
        ShowFatalError(texts.write);
    const int closing = fd;
    fd = -1;
    if (close(closing) != 0) ShowFatalError(texts.close);
}

CRenderedDataFile::CRenderedDataFile(const std::string& path) : file(path, kRenderedDataFileTexts) {}

CRenderedDataFile::~CRenderedDataFile()
{
    file.Finish();
}

void CRenderedDataFile::WriteFrames(int frameCount, const std::int16_t* frames)
{
    if (frameCount > 0) file.Append(frames, std::uint64_t(frameCount));
}
