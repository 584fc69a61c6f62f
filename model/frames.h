// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "platform/bulk_memory.h"

// A fragment's sound: interleaved stereo samples in a block that copies of it
// share. Copying is cheap, so the undo history keeps the fragments of every
// step without copying their sound. The block is copied only when a copy of
// it is changed, which happens only while a fragment is being made; large
// blocks have their memory set up in bulk (see AllocateBulk).
class CFrames {
public:
    CFrames() = default;
    // A vector of samples converts, as it stood for frames before.
    CFrames(const std::vector<std::int16_t>& samples) { assign(samples.begin(), samples.end()); }
    CFrames& operator=(const std::vector<std::int16_t>& samples)
    {
        assign(samples.begin(), samples.end());
        return *this;
    }

    // count samples in the given storage, shared from then on and copied
    // before any change while someone else holds it too.
    CFrames(std::shared_ptr<std::int16_t> storage, std::size_t samples)
        : block(std::move(storage)), count(samples)
    {
    }

    // count samples whose values the caller writes at once.
    static CFrames ForOverwrite(std::size_t count) { return CFrames(Allocate(count), count); }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }

    const std::int16_t* data() const { return block.get(); }
    const std::int16_t* begin() const { return data(); }
    const std::int16_t* end() const { return data() + count; }
    std::int16_t operator[](std::size_t i) const { return block.get()[i]; }

    // Writing access makes the block this object's own first.
    std::int16_t* data()
    {
        Own();
        return block.get();
    }
    std::int16_t* begin() { return data(); }
    std::int16_t* end() { return data() + count; }
    std::int16_t& operator[](std::size_t i) { return data()[i]; }

    // As std::vector's: new samples are value (zero) filled.
    void resize(std::size_t n, std::int16_t value = 0)
    {
        auto fresh = Allocate(n);
        const std::size_t kept = std::min(n, count);
        std::copy_n(block.get(), kept, fresh.get());
        std::fill(fresh.get() + kept, fresh.get() + n, value);
        block = std::move(fresh);
        count = n;
    }
    void assign(std::size_t n, std::int16_t value)
    {
        block = Allocate(n);
        std::fill(block.get(), block.get() + n, value);
        count = n;
    }
    template <std::input_iterator It> void assign(It first, It last)
    {
        const auto n = std::size_t(std::distance(first, last));
        block = Allocate(n);
        std::copy(first, last, block.get());
        count = n;
    }
    void clear()
    {
        block.reset();
        count = 0;
    }

    // True when both hold the very same block (for tests of sharing).
    bool SharesBlockWith(const CFrames& other) const { return block && block == other.block; }

    friend bool operator==(const CFrames& a, const CFrames& b)
    {
        return a.count == b.count && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const CFrames& a, const std::vector<std::int16_t>& b)
    {
        return a.count == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    static std::shared_ptr<std::int16_t> Allocate(std::size_t n)
    {
        // Every sample is written by the caller, so none is cleared first.
        std::shared_ptr<void> storage = AllocateBulk(n * sizeof(std::int16_t));
        return std::shared_ptr<std::int16_t>(storage, static_cast<std::int16_t*>(storage.get()));
    }
    void Own()
    {
        if (!block || block.use_count() == 1) return;
        auto fresh = Allocate(count);
        std::copy_n(block.get(), count, fresh.get());
        block = std::move(fresh);
    }

    std::shared_ptr<std::int16_t> block;
    std::size_t count = 0;
};
