// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

// Where a file goes that is written front to back and never gone back over:
// a pipe, standard output. Write throws a CFileError (platform/file.h) when
// the bytes cannot be written, as when the program reading them has gone.
class CByteOutput {
public:
    virtual ~CByteOutput() = default;
    virtual void Write(const void* bytes, std::size_t count) = 0;
    // What messages call it: "standard output", or a pipe's path.
    virtual const std::string& Name() const = 0;
};
