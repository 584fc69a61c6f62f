// SPDX-License-Identifier: MIT
// A host program as a game would write it: load the player library, bind its
// four functions by their decorated names, load a project and play a group
// until Enter is pressed.
//
//   build/bin/player-host path/to/song.Tamborillo [group]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROJECT [GROUP]\n", argv[0]);
        return 2;
    }
    const int group = argc > 2 ? std::atoi(argv[2]) : 1;

    // Beside this program, or wherever the loader finds it.
    std::string self = argv[0];
    const std::string folder = self.find('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    void* library = dlopen((folder + "/libQuorvantixPlayer.so").c_str(), RTLD_NOW);
    if (!library) library = dlopen("libQuorvantixPlayer.so", RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "Cannot load the player library: %s\n", dlerror());
        return 1;
    }
    using Load = int (*)(char*);
    using Play = void (*)(int);
    using SetAmp = void (*)(int, int);
    using Stop = void (*)();
    const auto qvLoad = reinterpret_cast<Load>(dlsym(library, "_Z6qvLoadPc"));
    const auto qvPlay = reinterpret_cast<Play>(dlsym(library, "_Z6qvPlayi"));
    const auto qvSetAmp = reinterpret_cast<SetAmp>(dlsym(library, "_Z8qvSetAmpii"));
    const auto qvStop = reinterpret_cast<Stop>(dlsym(library, "_Z6qvStopv"));
    if (!qvLoad || !qvPlay || !qvSetAmp || !qvStop) {
        std::fprintf(stderr, "The player library lacks one of its functions.\n");
        return 1;
    }

    if (!qvLoad(argv[1])) return 1; // the library has said why
    qvSetAmp(1, 0);                 // automatic
    qvPlay(group);
    std::printf("Playing group %d of %s. Press Enter to stop.\n", group, argv[1]);
    std::getchar();
    qvStop();
    dlclose(library);
    return 0;
}
