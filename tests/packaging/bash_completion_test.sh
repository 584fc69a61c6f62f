#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of tamborillo-cli, as bash-completion runs it: each line
# typed so far (a trailing blank: a new word) and the words offered.
#   bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
touch song.Tamborillo loop.wav LOUD.WAV take.mp3 song.json notes.txt
mkdir takes

offered() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tamborillo_cli tamborillo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
expect() {
  local got
  got=$(offered "$1")
  if [[ $got != "$2" ]]; then
    echo "'$1': offered '$got', expected '$2'"
    ((failures++))
  fi
}

expect "tamborillo-cli " "--help --version build collect detect devices export info play play-midi render retime"
expect "tamborillo-cli re" "render retime"
expect "tamborillo-cli render " "- song.Tamborillo takes"
expect "tamborillo-cli render s" "song.Tamborillo"
expect "tamborillo-cli render -" "- --amp --format --group --help --loop-chunk --pattern --rate"
expect "tamborillo-cli render song.Tamborillo " "- LOUD.WAV loop.wav takes"
expect "tamborillo-cli render - " "- LOUD.WAV loop.wav takes"
expect "tamborillo-cli render song.Tamborillo out.wav " ""
expect "tamborillo-cli render song.Tamborillo --amp " "0 1 2 3 4 auto"
expect "tamborillo-cli render song.Tamborillo --amp 2 " "- LOUD.WAV loop.wav takes"
expect "tamborillo-cli export " "song.Tamborillo takes"
expect "tamborillo-cli export -" "--force --format --fragments --help --midi --rate --sfz"
expect "tamborillo-cli play --group " "1 2 3 4 5 6 7 8 9"
expect "tamborillo-cli play --" "--amp --audio --group --help --pattern"
expect "tamborillo-cli play --audio " "alsa auto jack pulse"
expect "tamborillo-cli play-midi --" "--amp --audio --help"
expect "tamborillo-cli play-midi " "song.Tamborillo takes"
expect "tamborillo-cli info --" "--frames --help --json"
expect "tamborillo-cli info song.Tamborillo --json --frames " "takes"
expect "tamborillo-cli retime " "LOUD.WAV loop.wav take.mp3 takes"
expect "tamborillo-cli retime --marks " ""
expect "tamborillo-cli retime --marks 0 " ""
expect "tamborillo-cli retime --marks 0 88200 " "LOUD.WAV loop.wav take.mp3 takes"
expect "tamborillo-cli retime loop.wav --beat-length " ""
expect "tamborillo-cli build " "- song.json takes"
expect "tamborillo-cli build song.json " "- song.Tamborillo takes"
expect "tamborillo-cli info " "- song.Tamborillo takes"
expect "tamborillo-cli collect " "song.Tamborillo takes"

if ((failures)); then
  echo "$failures of the completions differ"
  exit 1
fi
echo "every completion as expected"
