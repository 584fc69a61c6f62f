#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the #include lines of the program's folders against the layers.

The line is platform -> sound -> model -> graphics -> app -> (editor, cli,
player); startup stands on graphics and platform; the player library's public
header in include/ stands on nothing, and the player includes it. A file may include only its
own folder and the folders its layer stands on; only platform and cli include
system headers beyond the C++ standard library; only editor and startup
include Qt; only platform includes PortAudio, ALSA, PulseAudio or JACK; only
sound includes the signal libraries (libsndfile, soxr, aubio, Rubber Band),
behind interfaces of its own. No two files include each other in a circle.
Prints every breach and exits 1 if there is one.

Usage: check_layers.py [ROOT]
"""

import os
import re
import sys

LAYERS = {
    "platform": {"platform"},
    "sound": {"sound", "platform"},
    "model": {"model", "sound", "platform"},
    "graphics": {"graphics", "model", "platform"},
    "app": {"app", "graphics", "model", "sound", "platform"},
    "player": {"player", "include", "app", "graphics", "model", "sound", "platform"},
    "editor": {"editor", "app", "graphics", "model", "sound", "platform"},
    "cli": {"cli", "app", "graphics", "model", "sound", "platform"},
    "startup": {"startup", "graphics", "platform"},
    # The public header of the player library, for hosts: it stands on nothing.
    "include": {"include"},
}
# Folders whose files see only the C++ standard library besides the project
# (and Qt, where it is allowed): system headers belong to platform/ and cli/.
STANDARD_ONLY = {"sound", "model", "graphics", "app", "player", "editor", "startup", "include"}
QT_ALLOWED = {"editor", "startup"}
SOUND_SYSTEM_ALLOWED = {"platform"}
# The signal libraries, behind interfaces of sound/'s own.
SIGNAL_ALLOWED = {"sound"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STANDARD_HEADER = re.compile(r"^[a-z_0-9]+$")  # <vector>, <cstdint>: no slash, no .h
QT_HEADER = re.compile(r"^Q")
SOUND_SYSTEM_HEADER = re.compile(r"^(portaudio|pa_[a-z_]+\.h$|alsa/|pulse/|jack/)")
SIGNAL_HEADER = re.compile(r"^(sndfile\.hh?|soxr(-lsr)?\.h|aubio/.*|rubberband/.*)$")
SOURCE = re.compile(r"\.(h|hpp|cpp|inc)$")


def project_files(root):
    for layer in LAYERS:
        folder = os.path.join(root, layer)
        for directory, _, names in os.walk(folder):
            for name in sorted(names):
                if SOURCE.search(name):
                    path = os.path.join(directory, name)
                    yield layer, os.path.relpath(path, root).replace(os.sep, "/")


def includes_of(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1) == "<", match.group(2)


def resolve(root, relative, name):
    """The project file a quoted include names, or None."""
    for candidate in (name, os.path.join(os.path.dirname(relative), name)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def find_cycle(graph):
    """One circle of includes as a list of files, or None."""
    state = {}  # absent: not seen; 1: on the current path; 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for target in graph.get(node, ()):
            if state.get(target) == 1:
                return path[path.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    breaches = []
    graph = {}
    for layer, relative in project_files(root):
        edges = graph.setdefault(relative, [])
        for number, angled, name in includes_of(root, relative):
            where = f"{relative}:{number}: <{name}>" if angled else f'{relative}:{number}: "{name}"'
            if angled:
                if QT_HEADER.match(name) and layer not in QT_ALLOWED:
                    breaches.append(f"{where}: Qt outside editor/ and startup/")
                elif SOUND_SYSTEM_HEADER.match(name) and layer not in SOUND_SYSTEM_ALLOWED:
                    breaches.append(f"{where}: the sound system outside platform/")
                elif SIGNAL_HEADER.match(name):
                    if layer not in SIGNAL_ALLOWED:
                        breaches.append(f"{where}: a signal library outside sound/")
                elif QT_HEADER.match(name):
                    pass
                elif layer in STANDARD_ONLY and not STANDARD_HEADER.match(name):
                    breaches.append(f"{where}: {layer}/ includes only the C++ standard library"
                                    f"{' and Qt' if layer in QT_ALLOWED else ''} (files go through platform/file.h)")
                continue
            target = resolve(root, relative, name)
            if target is None:
                breaches.append(f"{where}: no such file in the tree")
                continue
            edges.append(target)
            folder = target.split("/", 1)[0]
            if folder in LAYERS and folder not in LAYERS[layer]:
                breaches.append(f"{where}: {layer}/ may not include {folder}/ "
                                f"(it stands on {', '.join(sorted(LAYERS[layer] - {layer})) or 'nothing'})")
            elif folder not in LAYERS:
                breaches.append(f"{where}: {layer}/ may not include {folder}/")
    cycle = find_cycle(graph)
    if cycle:
        breaches.append("files include each other in a circle: " + " -> ".join(cycle))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
