/* SPDX-License-Identifier: MIT */
/* The host of host.cpp in C: the header binds the C declarations to the
 * library's C++ names.
 *
 *   player-host-c path/to/song.Tamborillo [group]
 */
#include <tamborillo/player.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    int group;
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PROJECT [GROUP]\n", argv[0]);
        return 2;
    }
    group = argc > 2 ? atoi(argv[2]) : 1;
    if (!qvLoad(argv[1])) return 1; /* the library has said why */
    qvSetAmp(1, 0);                 /* automatic */
    qvPlay(group);
    printf("Playing group %d of %s. Press Enter to stop.\n", group, argv[1]);
    fflush(stdout);
    getchar();
    qvStop();
    return 0;
}
