#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Plays an exported MIDI file on the exported SFZ instrument's sound files as
a one-shot sampler does, with mido reading the MIDI file, and compares what it
plays with a render, sample for sample: a second reading of the export that
shares no code with the program's own.

Usage: midi_render_check.py FOLDER INSTRUMENT.sfz SONG.mid RENDER.wav [SHIFT]
Exits 0 when they are the same, 1 when not (saying where), 77 without mido.
"""

import os
import re
import sys
import wave

try:
    import mido
except ImportError:
    print("mido is not installed")
    sys.exit(77)


def frames_of(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2 or w.getframerate() != 44100:
            raise SystemExit(f"{path}: not 16-bit stereo at 44100 Hz")
        data = w.readframes(w.getnframes())
    return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2)]


def regions_of(sfz_path):
    """The regions as (lokey, hikey, sample), with the control's default path."""
    default_path, regions = "", []
    with open(sfz_path, encoding="utf-8") as f:
        for line in f:
            line = line.split("//", 1)[0]
            for header, body in re.findall(r"<(\w+)>([^<]*)", line):
                opcodes = dict(re.findall(r"(\w+)=(.*?)(?=\s+\w+=|\s*$)", body.strip()))
                if header == "control":
                    default_path = opcodes.get("default_path", default_path)
                if header == "region":
                    regions.append((int(opcodes["lokey"]), int(opcodes["hikey"]), opcodes["sample"],
                                    opcodes.get("loop_mode")))
            if "default_path=" in line and "<" not in line:
                default_path = line.split("=", 1)[1].strip()
    return default_path, regions


def main():
    folder, sfz, song, render = sys.argv[1:5]
    shift = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    default_path, regions = regions_of(os.path.join(folder, sfz))
    midi = mido.MidiFile(os.path.join(folder, song))
    tempo = None
    for track in midi.tracks:
        for message in track:
            if message.type == "set_tempo":
                tempo = message.tempo
    if tempo is None:
        raise SystemExit("no tempo")
    per_beat = tempo * 44100
    if per_beat % 1000000:
        raise SystemExit("the tempo is not a whole number of frames per beat")
    beat = per_beat // 1000000
    sounds, sums, length = {}, [], 0
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "end_of_track":
                length = max(length, tick * beat // midi.ticks_per_beat)
            if message.type != "note_on" or message.velocity == 0:
                continue
            if message.velocity != 127:
                raise SystemExit("a note below full velocity does not sound as the render does")
            region = next((r for r in regions if r[0] <= message.note <= r[1]), None)
            if region is None or region[3] != "one_shot":
                raise SystemExit(f"no one-shot region for key {message.note}")
            if region[2] not in sounds:
                sounds[region[2]] = frames_of(os.path.join(folder, default_path, region[2]))
            sound = sounds[region[2]]
            start = tick * beat // midi.ticks_per_beat * 2
            if len(sums) < start + len(sound):
                sums.extend([0] * (start + len(sound) - len(sums)))
            for i, v in enumerate(sound):
                sums[start + i] += v
    sums = sums[:length * 2] + [0] * max(0, length * 2 - len(sums))
    played = [(((s >> shift) + 32768) & 0xFFFF) - 32768 for s in sums]
    rendered = frames_of(render)
    if played != rendered:
        first = next((i for i, (a, b) in enumerate(zip(played, rendered)) if a != b), min(len(played), len(rendered)))
        print(f"differs from the render at sample {first}: {len(played)} samples played, {len(rendered)} rendered")
        return 1
    print(f"the same {len(played) // 2} frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
