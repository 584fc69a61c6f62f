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
