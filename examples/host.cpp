// SPDX-License-Identifier: MIT
// A host program as a game would write it: load a project, play a group until
// Enter is pressed (or standard input ends), stop.
//
//   player-host path/to/song.Tamborillo [group]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tamborillo/player.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PROJECT [GROUP]\n", argv[0]);
        return 2;
    }
    const int group = argc > 2 ? std::atoi(argv[2]) : 1;
    std::string project = argv[1];
    if (!qvLoad(project.data())) return 1; // the library has said why
    qvSetAmp(1, 0);                        // automatic
    qvPlay(group);
    std::printf("Playing group %d of %s. Press Enter to stop.\n", group, argv[1]);
    std::fflush(stdout);
    std::getchar();
    qvStop();
    return 0;
}
