#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes the seed inputs of the project reader's fuzz target: the bytes after
# the magic of a few small, valid projects.
import os
import struct
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus", "project")
os.makedirs(out, exist_ok=True)


def i32(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def string(text):
    data = text.encode()
    return i32(len(data)) + data + b"\0"


def pattern(group, beats, shown=None, flags=None, loops=None):
    n = len(beats)
    shown = shown or [0] * n
    flags = flags or [[0] * n for _ in range(4)]
    loops = loops or [[0] * n for _ in range(4)]
    body = i32(group, n) + i32(*beats) + i32(*shown)
    for t in range(4):
        body += i32(*flags[t]) + i32(*loops[t])
    return body


def project(counter, beat_length, slots, fragments, bar, current, patterns):
    body = i32(counter, beat_length)
    for slot in slots:
        body += i32(0) if slot is None else i32(1) + slot
    body += i32(len(fragments)) + b"".join(fragments)
    return body + i32(bar, current, len(patterns)) + b"".join(patterns)


def inline(fragment_id, beats, beat_length, value):
    return i32(fragment_id, beats, -1) + struct.pack("<h", value) * (2 * beats * beat_length)


seeds = {
    "empty": project(0, -1, [None] * 4, [], 4, 0, [pattern(1, [])]),
    "inline-loops": project(
        3, 4, [None] * 4, [inline(1, 2, 4, 100), inline(3, 1, 4, -7)], 3, 1,
        [pattern(1, [1, -1, 3], shown=[0, 0, 2], flags=[[1, 0, 0], [0] * 3, [0] * 3, [0, 1, 0]],
                 loops=[[0] * 3, [0] * 3, [0, 0, 4], [0] * 3]),
         pattern(9, [0, 3])]),
    "sample-without-grid": project(
        0, -1, [None, string("/nonexistent/loop.wav") + string("") + i32(46, -1, 0, 0, 1000, 0x9c7000, 0),
                None, None], [], 5, 0, [pattern(2, [0, 0])]),
    "sample-with-grid-and-cut": project(
        1, 400, [string("/nonexistent/beat.wav") + string("/nonexistent/orig.wav")
                 + i32(46, 0, 400, 2, 800, 0x2c9c, 1), None, None, None],
        [i32(1, 1, 1) + string("/nonexistent/beat.wav")], 4, 0, [pattern(1, [1])]),
}
# The fuzz targets write /tmp/tamborillo-fuzz/sample.wav (8 beats of 400
# frames, 46-byte header), so these reach the sample data reads and the mixing
# of fragments cut from it.
SAMPLE = "/tmp/tamborillo-fuzz/sample.wav"
sample = string(SAMPLE) + string("") + i32(46, 0, 400, 8, 3200, 0x9c7000, 0)
seeds["real-sample-cuts-and-loops"] = project(
    5, 400, [sample, None, None, None],
    [i32(1, 2, 0) + string(SAMPLE), i32(2, 1, 5) + string(SAMPLE), inline(5, 1, 400, 300)],
    4, 0,
    [pattern(1, [1, -1, 2, 5], flags=[[1, 0, 0, 0], [0] * 4, [0, 0, 1, 0], [0] * 4],
             loops=[[0, 0, 0, 2], [0] * 4, [0, 0, 0, 3], [0] * 4], shown=[0, 0, 0, 2]),
     pattern(1, [5, 2]), pattern(3, [0, 0, 1, -1])])
seeds["real-sample-retimed"] = project(
    1, 400, [string(SAMPLE) + string("original.wav") + i32(46, 0, 400, 8, 3200, 0x2c9c, 1), None,
             None, None],
    [i32(1, 8, 0) + string(SAMPLE)], 2, 0, [pattern(9, [1, -1, -1, -1, -1, -1, -1, -1])])
# The shapes whose look-ups once grew with the square of the file, small: every
# beat naming the last of many fragments, every beat ending a loop that no flag
# starts, one fragment as long as its pattern.
MANY = 64
seeds["every-beat-names-the-last-fragment"] = project(
    MANY, 1, [None] * 4, [inline(i, 1, 1, i) for i in range(1, MANY + 1)], 4, 0, [pattern(1, [MANY] * MANY)])
seeds["every-beat-ends-a-loop"] = project(
    1, 1, [None] * 4, [inline(1, 1, 1, 5)], 4, 0,
    [pattern(1, [1] * MANY, loops=[[2] * MANY, [0] * MANY, [3] * MANY, [0] * MANY])])
seeds["one-fragment-as-long-as-its-pattern"] = project(
    1, 1, [None] * 4, [inline(1, MANY, 1, 9)], 4, 0, [pattern(1, [1] + [-1] * (MANY - 1))])

for name, body in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(body)
