#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layer check against small trees that each break one rule, and one
that breaks none: a check that stopped seeing a breach would pass the real
tree for ever."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_layers.py")

# Each case: the files of a tree, and a part of the line the check must print
# (None: the tree is clean).
CASES = [
    ("clean", {"platform/file.h": "#include <unistd.h>\n", "model/a.h": '#include "platform/file.h"\n#include <vector>\n',
               "editor/w.cpp": '#include <QWidget>\n#include "model/a.h"\n', "cli/m.cpp": "#include <sys/stat.h>\n",
               "include/tamborillo/p.h": "", "player/x.cpp": '#include "include/tamborillo/p.h"\n',
               "sound/d.cpp": "#include <aubio/aubio.h>\n#include <rubberband/RubberBandStretcher.h>\n"}, None),
    ("upward include", {"model/a.h": '#include "app/b.h"\n', "app/b.h": ""}, "model/ may not include app/"),
    ("system header in sound", {"sound/s.cpp": "#include <unistd.h>\n"}, "sound/ includes only the C++ standard library"),
    ("system header in the player", {"player/p.cpp": "#include <dlfcn.h>\n"}, "player/ includes only"),
    ("system header in the editor", {"editor/e.cpp": "#include <sys/mman.h>\n"}, "editor/ includes only the C++ standard library and Qt"),
    ("Qt in the model", {"model/m.cpp": "#include <QString>\n"}, "Qt outside editor/ and startup/"),
    ("PortAudio in the CLI", {"cli/c.cpp": "#include <portaudio.h>\n"}, "the sound system outside platform/"),
    ("ALSA in the editor", {"editor/e.cpp": "#include <alsa/asoundlib.h>\n"}, "the sound system outside platform/"),
    ("PulseAudio in the CLI", {"cli/c.cpp": "#include <pulse/pulseaudio.h>\n"}, "the sound system outside platform/"),
    ("JACK in the player", {"player/p.cpp": "#include <jack/jack.h>\n"}, "the sound system outside platform/"),
    ("soxr in the platform", {"platform/p.cpp": "#include <soxr.h>\n"}, "a signal library outside sound/"),
    ("libsndfile in the model", {"model/m.cpp": "#include <sndfile.h>\n"}, "a signal library outside sound/"),
    ("aubio in the model", {"model/m.cpp": "#include <aubio/aubio.h>\n"}, "a signal library outside sound/"),
    ("Rubber Band in the CLI", {"cli/c.cpp": "#include <rubberband/RubberBandStretcher.h>\n"},
     "a signal library outside sound/"),
    ("libsndfile in sound", {"sound/f.cpp": "#include <sndfile.h>\n#include <soxr.h>\n"}, None),
    ("libsndfile in app", {"app/f.cpp": "#include <sndfile.h>\n"}, "a signal library outside sound/"),
    ("soxr in the CLI", {"cli/f.cpp": "#include <soxr.h>\n"}, "a signal library outside sound/"),
    ("the public header on the project", {"include/tamborillo/p.h": '#include "platform/file.h"\n', "platform/file.h": ""},
     "include/ may not include platform/"),
    ("a file that is not there", {"app/a.cpp": '#include "app/gone.h"\n'}, "no such file in the tree"),
    ("a circle", {"model/a.h": '#include "model/b.h"\n', "model/b.h": '#include "model/a.h"\n'}, "in a circle"),
]


class CheckLayersTest(unittest.TestCase):
    def test_each_tree(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for path, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w") as f:
                        f.write(text)
                result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
                if expected is None:
                    self.assertEqual((result.returncode, result.stdout), (0, ""))
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(expected, result.stdout)


if __name__ == "__main__":
    unittest.main()
