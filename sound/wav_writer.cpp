// SPDX-License-Identifier: MIT
#include "sound/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/bulk_memory.h"
#include "platform/refusal.h"

namespace {

// The RIFF form header is the first 12 bytes; the rest of the 46 is `fmt ` and
// the `data` chunk header.
constexpr std::size_t kRiffHeaderSize = 12;

constexpr std::size_t kWriteBlock = 1 << 20;

// Hands the frames to write as little-endian bytes, as a file holds them:
// straight where the machine's order is that, else swapped through a small buffer.
template <typename Write>
void WriteLittleEndian(const std::int16_t* frames, std::uint64_t frameCount, Write&& write)
{
    if constexpr (std::endian::native == std::endian::little) {
        write(frames, std::size_t(frameCount) * 4);
    } else {
        std::uint8_t chunk[4096];
        std::size_t samples = std::size_t(frameCount) * 2;
        while (samples > 0) {
            const std::size_t n = std::min(samples, sizeof chunk / 2);
            for (std::size_t i = 0; i < n; ++i) {
                const auto v = static_cast<std::uint16_t>(frames[i]);
                chunk[2 * i] = std::uint8_t(v);
                chunk[2 * i + 1] = std::uint8_t(v >> 8);
            }
            write(chunk, n * 2);
            frames += n;
            samples -= n;
        }
    }
}

constexpr std::size_t kStreamBlock = 1 << 16;

} // namespace

bool HasOwnWavLayout(const std::string& path)
{
    try {
        CFile file = CFile::OpenRead(path);
        const CFileStatus status = file.Status();
        if (!status.regular || status.size < kOwnWavHeaderSize) return false;
        const std::uint64_t dataSize = status.size - kOwnWavHeaderSize;
        if (dataSize % 4 != 0 || dataSize / 4 > kOwnWavMaxFrames) return false;
        std::array<std::uint8_t, kOwnWavHeaderSize> header{};
        if (file.ReadAt(0, header.data(), header.size()) != header.size()) return false;
        return header == OwnWavHeader(std::uint32_t(dataSize / 4));
    } catch (const CFileError&) {
        return false;
    }
}

void FailWriting(const char* text, const std::string& path, const std::string& reason, bool replacing)
{
    throw CRefusal(text, RefusalKind::WriteFailed,
                   path + ": " + reason +
                       (replacing ? "; the file there is unchanged." : "; nothing was written."));
}

std::unique_ptr<CReplacingFile> CreateReplacing(const std::string& path, const char* createText,
                                                bool& replacing)
{
    const CFileStatus there = FileStatus(path);
    replacing = there.exists;
    // A folder (or a device) of that name cannot become our file, nor can a
    // name the file system refuses.
    if (there.exists && !there.regular) FailWriting(createText, path, "it is not a file", replacing);
    if (!there.exists && !there.Free()) FailWriting(createText, path, SystemReason(there.error), replacing);
    try {
        return std::make_unique<CReplacingFile>(path);
    } catch (const CFileError& error) {
        FailWriting(createText, path, error.Reason(), replacing);
    }
}

void PutInPlace(std::unique_ptr<CReplacingFile> file, CReplacingFile::Durability durability,
                const char* closeText, const std::string& path, bool replacing)
{
    try {
        file->Commit(durability);
    } catch (const CFileError& error) {
        file.reset();
        FailWriting(closeText, path, error.Reason(), replacing);
    }
}

CWavFileWriter::CWavFileWriter(const std::string& filePath, const CWavFileTexts& fileTexts,
                               CReplacingFile::Durability whenFinished)
    : texts(fileTexts), path(filePath), durability(whenFinished)
{
    block = ReusableBlock(kWriteBlock);
    out = CreateReplacing(path, texts.create, replacing);
    const auto header = OwnWavHeader(0);
    const char* failure = texts.riff;
    try {
        out->File().WriteAll(header.data(), kRiffHeaderSize);
        failure = texts.write;
        out->File().WriteAll(header.data() + kRiffHeaderSize, header.size() - kRiffHeaderSize);
    } catch (const CFileError& error) {
        Fail(failure, error.Reason());
    }
}

void CWavFileWriter::Fail(const char* text, const std::string& reason)
{
    // The unfinished file goes at once, so that the disk it filled has room again.
    out.reset();
    FailWriting(text, path, reason, replacing);
}

void CWavFileWriter::Write(const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (pendingBytes == 0 && count >= kWriteBlock) {
        out->File().WriteAll(p, count); // already a large block
        Written(count);
        return;
    }
    auto* pending = static_cast<std::uint8_t*>(block.get());
    while (count > 0) {
        const std::size_t n = std::min(count, kWriteBlock - pendingBytes);
        std::memcpy(pending + pendingBytes, p, n);
        pendingBytes += n;
        p += n;
        count -= n;
        if (pendingBytes == kWriteBlock) Flush();
    }
}

void CWavFileWriter::Flush()
{
    if (pendingBytes == 0) return;
    out->File().WriteAll(block.get(), pendingBytes);
    Written(pendingBytes);
    pendingBytes = 0;
}

void CWavFileWriter::Written(std::size_t count)
{
    // A file that is waited for at its end goes to the disk while the rest
    // is still being made, so that the wait is for its tail only.
    if (durability == CReplacingFile::Durability::Synced) out->File().StartWriteback(flushedBytes, count);
    flushedBytes += count;
}

std::int16_t* CWavFileWriter::Space(std::uint64_t frameCount)
{
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    if (!out || frameCount * 4 > kWriteBlock) return nullptr;
    if (pendingBytes + frameCount * 4 > kWriteBlock) {
        try {
            Flush();
        } catch (const CFileError& error) {
            Fail(texts.write, error.Reason());
        }
    }
    return Frames() + pendingBytes / 2;
}

void CWavFileWriter::Append(const std::int16_t* frames, std::uint64_t frameCount)
{
    // A WAV file cannot count more bytes than its 32-bit RIFF size holds.
    if (frameCount > kOwnWavMaxFrames - framesWritten) Fail(texts.write, "more than a WAV file can hold");
    framesWritten += frameCount;
    try {
        if (frames == Frames() + pendingBytes / 2) {
            // Filled in place, in the space handed out.
            pendingBytes += std::size_t(frameCount) * 4;
            if (pendingBytes == kWriteBlock) Flush();
            return;
        }
        WriteLittleEndian(frames, frameCount,
                          [&](const void* bytes, std::size_t count) { Write(bytes, count); });
    } catch (const CFileError& error) {
        Fail(texts.write, error.Reason());
    }
}

std::unique_ptr<CReplacingFile> CWavFileWriter::FinishUnplaced()
{
    const auto header = OwnWavHeader(std::uint32_t(framesWritten));
    try {
        Flush();
        out->File().WriteAt(kOwnWavDataSizeOffset, header.data() + kOwnWavDataSizeOffset, 4);
        out->File().WriteAt(kOwnWavRiffSizeOffset, header.data() + kOwnWavRiffSizeOffset, 4);
    } catch (const CFileError& error) {
        Fail(texts.write, error.Reason());
    }
    try {
        out->Complete(durability);
    } catch (const CFileError& error) {
        Fail(texts.close, error.Reason());
    }
    return std::move(out);
}

void CWavFileWriter::Finish()
{
    PutInPlace(FinishUnplaced(), durability, texts.close, path, replacing);
}

CWavStreamWriter::CWavStreamWriter(CByteOutput& output, std::uint64_t frameCount,
                                   const CWavFileTexts& fileTexts)
    : out(output), texts(fileTexts), framesLeft(frameCount)
{
    if (frameCount > kOwnWavMaxFrames) Fail(texts.riff, "more than a WAV file can hold");
    const auto header = OwnWavHeader(std::uint32_t(frameCount));
    pending.reserve(kStreamBlock);
    pending.assign(header.begin(), header.end());
    // The header goes at once: a program reading the pipe learns early that
    // the sound is coming, and an output that cannot take it fails here.
    Flush(texts.riff);
}

void CWavStreamWriter::Fail(const char* text, const std::string& reason)
{
    throw CRefusal(text, RefusalKind::WriteFailed, out.Name() + ": " + reason);
}

void CWavStreamWriter::Flush(const char* text)
{
    if (pending.empty()) return;
    try {
        out.Write(pending.data(), pending.size());
    } catch (const CFileError& error) {
        Fail(text, error.Reason());
    }
    pending.clear();
}

void CWavStreamWriter::Append(const std::int16_t* frames, std::uint64_t frameCount)
{
    // The header has said how long the sound is; more would make a file
    // whose sizes lie.
    if (frameCount > framesLeft) Fail(texts.write, "more frames than its header announced");
    framesLeft -= frameCount;
    WriteLittleEndian(frames, frameCount, [&](const void* bytes, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        while (count > 0) {
            const std::size_t n = std::min(count, kStreamBlock - pending.size());
            pending.insert(pending.end(), p, p + n);
            p += n;
            count -= n;
            if (pending.size() == kStreamBlock) Flush(texts.write);
        }
    });
}

void CWavStreamWriter::Finish()
{
    if (framesLeft != 0) Fail(texts.write, "fewer frames than its header announced");
    Flush(texts.close);
}
