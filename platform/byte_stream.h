// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/refusal.h"

// Little-endian fields read one after another from a block of bytes or straight
// from a file. Every read checks first that the bytes are there and refuses
// with the text given at construction, so a damaged file can never make a
// reader look past its end, and counts can be checked against Remaining before
// anything is allocated for them.
class CByteStream {
public:
    CByteStream(std::string refusalText, RefusalKind refusalKind)
        : refusal(std::move(refusalText)), kind(refusalKind)
    {
    }
    virtual ~CByteStream() = default;
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    virtual std::uint64_t Remaining() const = 0;

    [[noreturn]] void Refuse() const { throw CRefusal(refusal, kind); }
    void Need(std::uint64_t count) const
    {
        if (count > Remaining()) Refuse();
    }

    // Copies count bytes into destination (large blocks straight from the file).
    void Read(void* destination, std::size_t count)
    {
        Need(count);
        if (count) ReadAvailable(destination, count);
    }
    // Passes over count bytes that nobody needs (frames that are not shown),
    // refused as a read of them would be when they are not there.
    void Skip(std::uint64_t count)
    {
        Need(count);
        if (count) SkipAvailable(count);
    }

    std::uint8_t ReadUInt8();
    std::uint16_t ReadUInt16();
    std::uint32_t ReadUInt32();
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    // An int32 character count, the characters and a NUL.
    std::string ReadString();

protected:
    // count bytes that Remaining says are there.
    virtual void ReadAvailable(void* destination, std::size_t count) = 0;
    virtual void SkipAvailable(std::uint64_t count) = 0;

private:
    std::string refusal;
    RefusalKind kind;
};

// The bytes of a block in memory.
class CSpanStream : public CByteStream {
public:
    CSpanStream(std::span<const std::uint8_t> bytes, std::string refusalText,
                RefusalKind refusalKind = RefusalKind::DamagedFile)
        : CByteStream(std::move(refusalText), refusalKind), data(bytes)
    {
    }
    std::uint64_t Remaining() const override { return data.size() - position; }

protected:
    void ReadAvailable(void* destination, std::size_t count) override;
    void SkipAvailable(std::uint64_t count) override { position += std::size_t(count); }

private:
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// The bytes of an open file from its current start, as large as the file was
// when the stream was made; small fields come through a buffer, large blocks
// straight into their destination, and skipped bytes are not read at all. A
// file that cannot be read, or that ends before a read (it shrank), refuses.
class CFileStream : public CByteStream {
public:
    CFileStream(CFile& file, std::string refusalText, RefusalKind refusalKind = RefusalKind::DamagedFile);
    std::uint64_t Remaining() const override { return size - position; }

protected:
    void ReadAvailable(void* destination, std::size_t count) override;
    void SkipAvailable(std::uint64_t count) override;

private:
    void Refill(std::size_t atLeast);

    static constexpr std::size_t kBufferSize = 64 * 1024;
    // What the buffer takes in after a block or a skip: there the next fields
    // are usually a record's few before the next block, and a whole buffer
    // would be read only to be read again straight into that block.
    static constexpr std::size_t kSmallRefill = 512;
    // Reads from this size on go straight into their destination.
    static constexpr std::size_t kDirectFrom = 16 * 1024;

    CFile& file;
    std::uint64_t size = 0;
    std::uint64_t position = 0; // of the next byte handed out
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint64_t bufferStart = 0;
    std::size_t bufferBytes = 0;
    std::size_t nextRefill = kBufferSize; // grows back while fields follow one another
};
