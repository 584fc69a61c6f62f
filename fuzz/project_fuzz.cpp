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
        // A loaded project writes back exactly what it read.
        const auto saved = project.Save();
        if (saved.size() != size || !std::equal(saved.begin(), saved.end(), data)) __builtin_trap();
    } catch (const CRefusal&) {
    } catch (const CFatal&) {
    }
    return 0;
}
