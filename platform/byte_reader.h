// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/refusal.h"

// Reads little-endian fields from a block of file bytes. Every read checks the
// bounds first and throws the refusal text given at construction, so a damaged
// file can never make a reader look past its end.
class CByteReader {
public:
    // The bytes are not copied: they must outlive the reader and the spans it hands out.
    CByteReader(std::span<const std::uint8_t> bytes, std::string refusalText = "The file is damaged.",
                RefusalKind refusalKind = RefusalKind::DamagedFile)
        : data(bytes), refusal(std::move(refusalText)), kind(refusalKind)
    {
    }

    // Cannot wrap below zero, because each move of position is checked first and so never passes
    // the end.
    std::size_t Remaining() const { return data.size() - position; }
    std::size_t Size() const { return data.size(); }

    [[noreturn]] void Refuse() const { throw CRefusal(refusal, kind); }

    void Need(std::size_t count) const
    {
        // Compared with what is left rather than by adding to position, since that sum could
        // overflow for a huge count.
        if (count > Remaining()) Refuse();
    }

    void Seek(std::size_t to)
    {
        // Seeking to exactly the end is allowed; nothing remains there and the next read of a byte
        // refuses.
        if (to > data.size()) Refuse();
        position = to;
    }

    void Skip(std::size_t count)
    {
        Need(count);
        position += count;
    }

    std::uint8_t ReadUInt8()
    {
        Need(1);
        return data[position++];
    }

    std::uint16_t ReadUInt16()
    {
        Need(2);
        // Low byte first: the bytes 0x34 0x12 give 0x1234.
        const std::uint16_t v = std::uint16_t(data[position] | data[position + 1] << 8);
        position += 2;
        return v;
    }

    std::uint32_t ReadUInt32()
    {
        Need(4);
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        const std::uint32_t v = std::uint32_t(data[position]) | std::uint32_t(data[position + 1]) << 8 |
                                std::uint32_t(data[position + 2]) << 16 |
                                std::uint32_t(data[position + 3]) << 24;
        position += 4;
        return v;
    }

    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

    // An int32 character count, the characters and a NUL.
    std::string ReadString()
    {
        const std::int32_t length = ReadInt32();
        // Must come before the conversion to size_t: a length of -1 would become the largest
        // value, and adding 1 would wrap to 0 and pass the check below.
        if (length < 0) Refuse();
        // Covers the NUL too, so the test of the terminator stays in bounds. For "abc" the count
        // of 3 asks for 4 bytes, and the whole field takes 8.
        Need(std::size_t(length) + 1);
        std::string text(reinterpret_cast<const char*>(data.data() + position), std::size_t(length));
        if (data[position + std::size_t(length)] != 0) Refuse();
        position += std::size_t(length) + 1;
        return text;
    }

    // Copies count bytes into destination.
    void ReadBytes(void* destination, std::size_t count)
    {
        Need(count);
        // An empty read may come with a null pointer, which memcpy does not allow even for no
        // bytes.
        if (count) std::memcpy(destination, data.data() + position, count);
        position += count;
    }

    // Returns a view of the next count bytes without copying them, and moves past them.
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        Need(count);
        auto part = data.subspan(position, count);
        position += count;
        return part;
    }

private:
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    std::string refusal;
    RefusalKind kind;
};

// Builds the same little-endian fields into a growing block.
class CByteWriter {
public:
    void WriteUInt16(std::uint16_t v)
    {
        bytes.push_back(std::uint8_t(v));
        bytes.push_back(std::uint8_t(v >> 8));
    }
    void WriteUInt32(std::uint32_t v)
    {
        // Low byte first, as the reader expects: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void WriteInt32(std::int32_t v) { WriteUInt32(static_cast<std::uint32_t>(v)); }
    void WriteString(const std::string& text)
    {
        // The count leaves out the NUL, matching ReadString. The size must fit an int32, or the
        // stored count no longer describes the text.
        WriteInt32(std::int32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    void WriteBytes(const void* source, std::size_t count)
    {
        const auto* p = static_cast<const std::uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + count);
    }

    std::vector<std::uint8_t> bytes;
};
