/* SPDX-License-Identifier: MIT */
/*
 * The Tamborillo player library (libQuorvantixPlayer): plays the music of a
 * project file saved by the Tamborillo editor, for games and other programs.
 *
 * Building against it:
 *   pkg-config:  cc host.c $(pkg-config --cflags --libs tamborillo-player)
 *   CMake:       find_package(TamborilloPlayer 1 REQUIRED)
 *                target_link_libraries(host PRIVATE Tamborillo::Player)
 * A host may instead load the library at run time, with
 * dlopen("libQuorvantixPlayer.so.1") (or "libQuorvantixPlayer.so" where the
 * development files are installed) and dlsym of the names below.
 *
 * The names. The four functions are C++ functions, and the library exports
 * exactly them, under the names a C++ compiler gives these signatures:
 *
 *   int  qvLoad(char* path)                   _Z6qvLoadPc
 *   void qvPlay(int group)                    _Z6qvPlayi
 *   void qvSetAmp(int automatic, int level)   _Z8qvSetAmpii
 *   void qvStop()                             _Z6qvStopv
 *
 * From C++ this header declares them as they are (not extern "C"). From C it
 * binds each C declaration to its C++ name with an asm label, which GCC and
 * Clang understand; with another C compiler, bind them through dlsym.
 *
 * Threads. The library plays on threads of its own, so a host needs no event
 * loop. Each call is finished when it returns. Make the calls from one thread
 * at a time.
 *
 * Reports. Failures are written on standard error, one report each, naming the
 * file they concern; the library never changes the host's standard error or
 * environment, and never ends the host. After a failure the library cannot
 * survive (no sound device at all, no memory while mixing) it is disabled:
 * qvLoad returns 0 at once and qvPlay and qvStop do nothing, until the
 * library is unloaded.
 */
#ifndef TAMBORILLO_PLAYER_H
#define TAMBORILLO_PLAYER_H

#if defined(__cplusplus)
#define TAMBORILLO_PLAYER_NAME(name)
#elif defined(__GNUC__) || defined(__clang__)
/* The platform's prefix for C names (an underscore on some systems, none on
   Linux) goes before the C++ name, as the C++ compiler puts it there too. */
#define TAMBORILLO_PLAYER_NAME_TEXT(x) #x
#define TAMBORILLO_PLAYER_NAME_PREFIX(x) TAMBORILLO_PLAYER_NAME_TEXT(x)
#define TAMBORILLO_PLAYER_NAME(name) __asm__(TAMBORILLO_PLAYER_NAME_PREFIX(__USER_LABEL_PREFIX__) name)
#else
#error "tamborillo/player.h binds C declarations with asm labels (GCC, Clang); elsewhere use C++ or dlsym"
#endif

/*
 * Loads the project file at path, replacing the project loaded before; the
 * music stops first. Returns 1 when the project was loaded and 0 when it was
 * not: the file is missing or cannot be read, is no project file, is damaged,
 * names a recording that cannot be read, or memory ran out (each reported). A
 * failed load keeps the project loaded before it. path is a NUL-terminated
 * file name in the system's encoding; the library never writes through it.
 * A null path loads nothing and returns 0. Before any load the project is
 * empty: qvPlay plays nothing.
 */
int qvLoad(char* path) TAMBORILLO_PLAYER_NAME("_Z6qvLoadPc");

/*
 * Plays together, from their beginning, every pattern of the loaded project
 * whose group number is group (1 to 9), replacing whatever was playing. A
 * group with no pattern stops the music and plays nothing. The music ends by
 * itself when every pattern of the group has ended.
 */
void qvPlay(int group) TAMBORILLO_PLAYER_NAME("_Z6qvPlayi");

/*
 * How loud the music is mixed, heard from the next beat on, also while
 * playing; it works while the library is disabled too. automatic nonzero:
 * the mix is divided by the number of patterns in it rounded up to a power of
 * two (one plays unchanged, two are halved, three or four quartered), and
 * level is ignored.
 * automatic zero: every sample is shifted right by level bits (0 to 16; other
 * levels are held to the nearest of these), so 0 is full scale, where sums
 * that do not fit wrap around. The start is automatic.
 */
void qvSetAmp(int automatic, int level) TAMBORILLO_PLAYER_NAME("_Z8qvSetAmpii");

/* Stops the music at once. Nothing happens when nothing plays. */
void qvStop(void) TAMBORILLO_PLAYER_NAME("_Z6qvStopv");

#undef TAMBORILLO_PLAYER_NAME

#endif
