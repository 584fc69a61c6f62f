// SPDX-License-Identifier: MIT
#include "platform/byte_stream.h"

#include <algorithm>
#include <cstring>

// Decodes little-endian fields and strings on top of Read, which checks that the bytes are there
// before it calls a source's ReadAvailable; the overrides here rely on that check. The memory
// source simply copies. The file source serves small reads from a buffer whose refills grow while
// reads follow one another and shrink after a large block or a skip, and turns file errors during
// a read into the stream's refusal.
std::uint8_t CByteStream::ReadUInt8()
{
    std::uint8_t b = 0;
    Read(&b, 1);
    return b;
}

std::uint16_t CByteStream::ReadUInt16()
{
    std::uint8_t b[2];
    Read(b, 2);
    return std::uint16_t(b[0] | b[1] << 8);
}

std::uint32_t CByteStream::ReadUInt32()
{
    std::uint8_t b[4];
    Read(b, 4);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::string CByteStream::ReadString()
{
    const std::int32_t length = ReadInt32();
    if (length < 0) Refuse();
    // Checked before the string is allocated, so a damaged count cannot ask for gigabytes that are
    // not there.
    Need(std::uint64_t(length) + 1);
    std::string text(std::size_t(length), '\0');
    Read(text.data(), text.size());
    if (ReadUInt8() != 0) Refuse();
    return text;
}

void CSpanStream::ReadAvailable(void* destination, std::size_t count)
{
    std::memcpy(destination, data.data() + position, count);
    position += count;
}

CFileStream::CFileStream(CFile& openFile, std::string refusalText, RefusalKind refusalKind)
    : CByteStream(std::move(refusalText), refusalKind), file(openFile), size(openFile.Size()),
      buffer(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize))
{
}

void CFileStream::ReadAvailable(void* destination, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(destination);
    try {
        // What the buffer still holds first.
        if (position >= bufferStart && position < bufferStart + bufferBytes) {
            const std::size_t n = std::min<std::size_t>(count, bufferStart + bufferBytes - position);
            std::memcpy(out, buffer.get() + (position - bufferStart), n);
            out += n, position += n, count -= n;
        }
        if (count == 0) return;
        if (count >= kDirectFrom) {
            file.ReadExactlyAt(position, out, count); // a block of frames: no copy through the buffer
            position += count;
            nextRefill = kSmallRefill;
            return;
        }
        // The buffer is used up here and position is the first byte still wanted. The count is
        // below kDirectFrom, so it fits the buffer.
        Refill(count);
        std::memcpy(out, buffer.get(), count);
        position += count;
    } catch (const CFileError&) {
        Refuse();
    }
}

void CFileStream::SkipAvailable(std::uint64_t count)
{
    position += count;
    // A skip that ends inside the buffer keeps the refill size, since the next fields are already
    // held.
    if (position >= bufferStart + bufferBytes) nextRefill = kSmallRefill;
}

void CFileStream::Refill(std::size_t atLeast)
{
    // After a skip, a read of 600 bytes takes in 600 rather than 512, and the refill after it at
    // least 1024, doubling up to 65536.
    const std::size_t want = std::max(atLeast, nextRefill);
    bufferStart = position;
    bufferBytes =
        file.ReadAt(position, buffer.get(), std::size_t(std::min<std::uint64_t>(want, size - position)));
    if (bufferBytes < atLeast) Refuse(); // the file shrank while it was read
    nextRefill = std::min(kBufferSize, nextRefill * 2);
}
