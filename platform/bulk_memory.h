// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <memory>

// A block of at least bytes bytes for data that is written whole right away
// (frames read from a file, sound being made), with its pages set up in one go
// rather than one fault at a time as they are first touched: for a project of
// tens of megabytes that setting up is most of the time its loading takes.
// The contents are unspecified; throws std::bad_alloc when there is no memory.
std::shared_ptr<void> AllocateBulk(std::size_t bytes);

// Many blocks made one after another and written whole at once (a project's
// fragments as it is read), carved from one reserved mapping of capacity
// bytes. Its pages are set up in large units (transparent huge pages where the
// system offers them), which on a machine whose page faults are dear is most
// of what loading a large project costs. Each block gives its own pages back
// when it goes, so deleting one fragment frees its memory; the mapping goes
// with the last block and the arena. Blocks past the capacity, or when no
// mapping could be reserved, come from AllocateBulk.
class CBulkArena {
public:
    explicit CBulkArena(std::size_t capacity);
    CBulkArena(const CBulkArena&) = delete;
    CBulkArena& operator=(const CBulkArena&) = delete;

    // As AllocateBulk: contents unspecified, std::bad_alloc when none.
    std::shared_ptr<void> Allocate(std::size_t bytes);

private:
    struct CMapping;
    std::shared_ptr<CMapping> mapping; // null when none could be reserved
    std::size_t used = 0;
    std::size_t populated = 0; // bytes from the start whose pages are set up
};

// A block of bytes bytes for one piece of work at a time that fills it over
// and over (a render's frames on their way to the file), set up as CBulkArena
// sets up its pages. When the work lets go of it, the block is kept and handed
// to the next piece of work asking for as many bytes, so that a program
// rendering again and again sets up those pages once. Contents unspecified;
// std::bad_alloc when there is no memory.
std::shared_ptr<void> ReusableBlock(std::size_t bytes);
