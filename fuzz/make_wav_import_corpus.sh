#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the seed inputs of the WAV import fuzz target: a few tiny files, valid
# and broken, each a step away from one of import's checks.
set -euo pipefail
out="$(dirname "$0")/corpus/wav_import"
mkdir -p "$out"

u16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
u32() { u16 $(($1 & 65535)); u16 $(($1 >> 16 & 65535)); }
# fmt contents: tag channels rate bits [16: without the extra-size field]
fmt() {
  u16 "$1"; u16 "$2"; u32 "$3"; u32 $(($3 * $2 * $4 / 8)); u16 $(($2 * $4 / 8)); u16 "$4"
  [ "${5:-18}" = 16 ] || u16 0
}
chunk() { printf '%s' "$1"; u32 "$2"; }          # tag and size; contents follow
frames() { head -c "$1" /dev/urandom; }           # any sound will do
riff() { local body; body=$(mktemp); cat >"$body"; printf RIFF; u32 "${1:-$(stat -c %s "$body")}"; cat "$body"; rm "$body"; }

{ printf WAVE; chunk "fmt " 18; fmt 1 2 44100 16; chunk data 8; frames 8; } | riff >"$out/plain.wav"
{ printf WAVE; chunk LIST 3; printf 'ab\0\0'; chunk "fmt " 16; fmt 1 2 22050 16 16; chunk data 12; frames 12; } |
  riff >"$out/list-short-fmt.wav"
{ printf WAVE; chunk "fmt " 18; fmt 1 2 44100 16; chunk data 1000; frames 9; } | riff >"$out/data-cut-off.wav"
{ printf WAVE; chunk "fmt " 18; fmt 1 1 8000 8; chunk data 8; frames 8; } | riff >"$out/mono-8bit.wav"
{ printf WAVE; chunk "fmt " 18; fmt 2 2 44100 4; chunk data 8; frames 8; } | riff >"$out/adpcm.wav"
{ printf WAVE; chunk "fmt " 18; fmt 1 2 44100 16; chunk fact 4; u32 2; } | riff >"$out/no-data.wav"
{ printf WAVE; chunk "fmt " 16; fmt 1 2 44100 16 16; } | riff >"$out/fmt-at-end.wav"
{ printf WAVE; chunk "fmt " 18; fmt 1 2 44100 16; chunk data 4; frames 4; } | riff 4 >"$out/riff-too-short.wav"
