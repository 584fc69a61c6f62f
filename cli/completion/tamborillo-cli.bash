# SPDX-License-Identifier: MIT
# bash completion for tamborillo-cli.
#
# A new command is one entry in each table below (tests/packaging checks that
# every command and option of tamborillo-cli --help is here).

# The options of each command; those that take a value are in _tamborillo_cli_values.
declare -A _tamborillo_cli_options=(
  [render]="--pattern --group --amp --format --rate --loop-chunk --help"
  [export]="--fragments --sfz --midi --format --rate --force --help"
  [info]="--json --frames --help"
  [retime]="--marks --beats --beat-length --keep-pitch --help"
  [play]="--pattern --group --amp --audio --help"
  [play-midi]="--amp --audio --help"
  [build]="--help"
  [collect]="--help"
  [detect]="--json --help"
  [devices]="--help"
)
# What each positional argument is, in order: a project, a WAV file, another
# sound file, a folder, a JSON description; "|-" after it: or - for standard
# input or output.
declare -A _tamborillo_cli_positionals=(
  [render]="project|- sound|-"
  [export]="project folder"
  [info]="project|-"
  [retime]="recording"
  [play]="project|-"
  [play-midi]="project"
  [build]="json|- project|-"
  [collect]="project folder"
  [detect]="wav"
  [devices]=""
)
# The options that take a value, and what the value is: words to offer, a
# folder, or a number (nothing to offer).
declare -A _tamborillo_cli_values=(
  [--amp]="auto 0 1 2 3 4"
  [--frames]=":folder"
  [--pattern]=":number"
  [--group]="1 2 3 4 5 6 7 8 9"
  [--marks]=":number"
  [--beats]=":number"
  [--beat-length]=":number"
  [--format]="wav16 wav24 float flac16 flac24 ogg"
  [--rate]="44100 48000 96000"
  [--audio]="auto jack pulse alsa"
)

_tamborillo_cli_files() {
  [[ $1 == *"|-" && -z $cur ]] && COMPREPLY+=(-)
  case ${1%"|-"} in
    project) _filedir Tamborillo ;;
    wav) _filedir '@(wav|WAV)' ;;
    recording) _filedir '@(wav|WAV|aif|AIF|aiff|AIFF|flac|FLAC|ogg|OGG|opus|OPUS|mp3|MP3)' ;;
    sound) _filedir '@(wav|WAV|flac|FLAC|ogg|OGG)' ;;
    folder) _filedir -d ;;
    json) _filedir json ;;
  esac
}

_tamborillo_cli() {
  local cur prev words cword
  _init_completion || return

  local command="" i positional=0
  for ((i = 1; i < cword; i++)); do
    local word=${words[i]}
    if [[ -z $command ]]; then
      [[ -n $word && -n ${_tamborillo_cli_options[$word]+set} ]] && command=$word
    elif [[ $word == -?* ]]; then # an option; - alone is a file, standard input or output
      # --marks takes two numbers, the other value options one.
      if [[ $word == --marks ]]; then
        ((i += 2))
      elif [[ -n ${_tamborillo_cli_values[$word]+set} ]]; then
        ((i++))
      fi
    else
      ((positional++))
    fi
  done

  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "${!_tamborillo_cli_options[*]} --help --version" -- "$cur"))
    return
  fi
  if [[ ${words[cword - 2]} == --marks && $prev != -* ]] || [[ $prev == --marks ]]; then
    return # frame numbers
  fi
  if [[ -n ${_tamborillo_cli_values[$prev]+set} ]]; then
    case ${_tamborillo_cli_values[$prev]} in
      :folder) _filedir -d ;;
      :number) ;;
      *) COMPREPLY=($(compgen -W "${_tamborillo_cli_values[$prev]}" -- "$cur")) ;;
    esac
    return
  fi
  local kinds=(${_tamborillo_cli_positionals[$command]})
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${_tamborillo_cli_options[$command]}" -- "$cur"))
    # - itself, where the argument due takes standard input or output.
    [[ $cur == - && ${kinds[positional]} == *"|-" ]] && COMPREPLY+=(-)
    return
  fi
  ((positional < ${#kinds[@]})) && _tamborillo_cli_files "${kinds[positional]}"
}
complete -F _tamborillo_cli tamborillo-cli
