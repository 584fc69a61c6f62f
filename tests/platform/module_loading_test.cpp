// SPDX-License-Identifier: MIT
// The programs' modules are found beside them (here, in the build) and a
// module or entry that is not there is a reason, never a crash.
#include <string>

#include <gtest/gtest.h>

#include "platform/sound_backends.h"

namespace {

struct ModuleCase {
    const char* file;
    const char* entry;
    bool installed, found;
    const char* reasonHas; // a part of the reason when not found
};

const ModuleCase kCases[] = {
    {"libtamborillo-pulse.so", kSoundBackendEntry, true, true, ""},
    {"libtamborillo-pulse.so", "NoSuchEntry", true, false, "has no NoSuchEntry"},
    {"libtamborillo-none.so", kSoundBackendEntry, false, false, "libtamborillo-none.so is not installed"},
};

TEST(ModuleLoading, FindsWhatIsThereAndSaysWhyNot)
{
    for (const ModuleCase& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        EXPECT_EQ(ModuleInstalled(c.file), c.installed);
        std::string why;
        void* entry = LoadModuleEntry(c.file, c.entry, why);
        EXPECT_EQ(entry != nullptr, c.found);
        if (!c.found) {
            EXPECT_NE(why.find(c.reasonHas), std::string::npos) << why;
        }
    }
}

} // namespace
