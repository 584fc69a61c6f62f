#!/usr/bin/env zsh
# SPDX-License-Identifier: MIT
# The zsh completion of tamborillo-cli, run by zsh's own completion system in
# an interactive zsh on a pseudo-terminal: each line typed so far and the words
# offered for it.
#   zsh -f zsh_completion_test.zsh COMPLETION_FOLDER
zmodload zsh/zpty
folder=$1
dir=$(mktemp -d)
trap 'rm -rf $dir' EXIT
touch $dir/{song.Tamborillo,loop.wav,take.mp3,song.json,notes.txt}
mkdir $dir/takes

# One interactive zsh for every line: every match that the completion adds is
# also printed, and a key bound to a widget marks the end of one completion.
zpty z zsh -f -i
zpty -w z "PROMPT= ; RPROMPT= ; fpath=($folder \$fpath); autoload -U compinit; compinit -u -D; cd $dir"
zpty -w z 'compadd () {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits
  builtin compadd -A hits "$@"
  builtin compadd "$@"
  local h; for h in $hits; do print -r -- "OFFERED:$h"; done
}'
zpty -w z 'offered-end () { print -r -- "END-OF-OFFERS" }; zle -N offered-end; bindkey "^X" offered-end'
zpty -w z "bindkey '^I' complete-word; bindkey '^U' kill-whole-line; print READY"
while zpty -r z line; do [[ $line == READY* ]] && break; done

offered() {
  # Typed, completed, the end marked; then the line is cleared for the next.
  zpty -n -w z $'\x15'"$1"$'\t'$'\x18'
  local line
  local -a words
  while zpty -r z line; do # the end mark always comes; the test's time limit is the bound
    [[ $line == *END-OF-OFFERS* ]] && break
    [[ $line == *OFFERED:* ]] && words+=("${${line##*OFFERED:}%%$'\r'*}")
  done
  print -r -- ${(j: :)${(ou)words}}
}

failures=0
expect() {
  local got=$(offered $1)
  if [[ $got != $2 ]]; then
    print -r -- "'$1': offered '$got', expected '$2'"
    (( failures++ ))
  fi
}

expect 'tamborillo-cli ' 'build collect detect devices export info play play-midi render retime'
expect 'tamborillo-cli --v' '--version'
expect 'tamborillo-cli render ' '- song.Tamborillo takes'
expect 'tamborillo-cli render song.Tamborillo ' '- loop.wav takes'
expect 'tamborillo-cli render - ' '- loop.wav takes'
expect 'tamborillo-cli render song.Tamborillo out.wav --' '--amp --format --group --help --loop-chunk --pattern --rate'
expect 'tamborillo-cli play --amp ' '0 1 2 3 4 auto'
expect 'tamborillo-cli play --group ' '1 2 3 4 5 6 7 8 9'
expect 'tamborillo-cli play --group 2 --' '--amp --audio --help'
expect 'tamborillo-cli play --audio ' 'alsa auto jack pulse'
expect 'tamborillo-cli play-midi song.Tamborillo --' '--amp --audio --help'
expect 'tamborillo-cli info song.Tamborillo --' '--frames --help --json'
expect 'tamborillo-cli info song.Tamborillo --frames ' 'takes'
expect 'tamborillo-cli retime ' 'loop.wav take.mp3 takes'
expect 'tamborillo-cli retime loop.wav --' '--beat-length --beats --help --keep-pitch --marks'
expect 'tamborillo-cli build ' '- song.json takes'
expect 'tamborillo-cli build song.json ' '- song.Tamborillo takes'
expect 'tamborillo-cli info ' '- song.Tamborillo takes'
expect 'tamborillo-cli export ' 'song.Tamborillo takes'

zpty -d z
if (( failures )); then
  print "$failures of the completions differ"
  exit 1
fi
print "every completion as expected"
