#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Gives the tests a sound sink to play into and record from. When no sound
# server runs, starts a private PulseAudio server with a null sink; when one
# runs, adds a null sink to it. Either way only what was started here is
# stopped again (tamborillo_sound_server_stop). Sourced by ./test.

tamborillo_sound_server_started=""
tamborillo_sound_module=""

tamborillo_sound_server_start() {
  export TAMBORILLO_TEST_SINK=tamborillo_test
  # norewinds: without it the monitor loses the first frames of a stream that
  # starts on an idle sink.
  local sink_args="sink_name=$TAMBORILLO_TEST_SINK rate=44100 format=s16le channels=2 norewinds=1"
  if ! command -v pactl >/dev/null 2>&1 || ! command -v pulseaudio >/dev/null 2>&1; then
    echo "No PulseAudio: the tests that play through a real sound server will be skipped." >&2
    return 0
  fi
  if pactl info >/dev/null 2>&1; then
    tamborillo_sound_module=$(pactl load-module module-null-sink $sink_args 2>/dev/null) || {
      echo "Could not add a test sink to the running sound server; those tests will be skipped." >&2
      unset TAMBORILLO_TEST_SINK
      return 0
    }
    export PULSE_SINK=$TAMBORILLO_TEST_SINK
    export TAMBORILLO_SOUND_REQUIRED=1
    return 0
  fi
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tamborillo-pulse.XXXXXX")
  export PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir" PULSE_SERVER="unix:$dir/native"
  # No CPU limit: on a machine loaded by the parallel tests the daemon's own
  # watchdog would otherwise abort it in the middle of a run.
  HOME="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --no-cpu-limit=true --realtime=no --high-priority=no --log-target=file:"$dir/log" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load="module-null-sink $sink_args" </dev/null >/dev/null 2>&1 &
  tamborillo_sound_server_started=$!
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "The private sound server did not start; the tests that need one will be skipped." >&2
    tamborillo_sound_server_stop
    unset PULSE_SERVER TAMBORILLO_TEST_SINK
    return 0
  fi
  pactl set-default-sink "$TAMBORILLO_TEST_SINK" >/dev/null 2>&1 || true
  # From here on a missing server is a failure of the tests, not a reason to skip.
  export TAMBORILLO_SOUND_REQUIRED=1
}

tamborillo_sound_server_stop() {
  if [ -n "$tamborillo_sound_module" ]; then
    pactl unload-module "$tamborillo_sound_module" >/dev/null 2>&1 || true
    tamborillo_sound_module=""
  fi
  if [ -n "$tamborillo_sound_server_started" ]; then
    kill "$tamborillo_sound_server_started" 2>/dev/null || true
    wait "$tamborillo_sound_server_started" 2>/dev/null || true
    # Kept for a look when a test that plays has failed.
    [ -n "${tamborillo_sound_log:-}" ] && cp "$PULSE_RUNTIME_PATH/log" "$tamborillo_sound_log" 2>/dev/null
    rm -rf "${PULSE_RUNTIME_PATH:?}"
    tamborillo_sound_server_started=""
  fi
}
