// SPDX-License-Identifier: MIT
// The project reader on arbitrary bytes: every input is either loaded or
// refused with the invalid-file text, never a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"

namespace {

struct CFatal {};

// A fatal report (a sample data file named by the input that cannot be read)
// unwinds instead of ending the process.
class CFuzzServices : public CAppServices {
public:
    void Warning(const char*, const char*) override {}
    void Fatal(const char*, const char*) override { throw CFatal{}; }
    bool Confirm(const char*, const char*) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzServices services;
    InstallAppServices(&services);
    static CProject project;
    try {
        project.Load(std::span<const std::uint8_t>(data, size));
        // A loaded project writes back what it read (the reader ignores bytes
        // after the patterns and raises a low counter), and that reads back
        // to the same bytes again.
        const auto saved = project.Save();
        if (saved.size() > size || !std::equal(saved.begin() + 4, saved.end(), data + 4)) __builtin_trap();
        static CProject again;
        again.Load(saved);
        if (again.Save() != saved) __builtin_trap();
    } catch (const CRefusal&) {
    } catch (const CFatal&) {
    }
    return 0;
}
