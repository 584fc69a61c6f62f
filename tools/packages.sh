#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing need, when they are
# missing. Sourced by ./run and ./test.

tamborillo_packages=(
  cmake g++ clang clang-format pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  portaudio19-dev libasound2-dev libasound2-plugins
  libpulse-dev libjack-jackd2-dev libsoxr-dev
  pulseaudio pulseaudio-utils jackd2
  pipewire pipewire-pulse wireplumber dbus
  libcli11-dev nlohmann-json3-dev
  libaubio-dev librubberband-dev
  libxcb1-dev libxcb-randr0-dev xvfb
  libsndfile1-dev libsoxr-dev python3-mido
  # The checks of the desktop's and the packager's files: icons, metainfo,
  # desktop entry, manual pages, shell completions.
  librsvg2-bin imagemagick appstream desktop-file-utils man-db bash-completion zsh
  # The Debian package and its checks (tools/check_package.sh).
  dpkg-dev lintian
)

tamborillo_install_packages() {
  local missing=()
  local p
  for p in "${tamborillo_packages[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "Tamborillo needs these Debian packages: ${missing[*]}" >&2
      echo "Install them with:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      return 1
    fi
  fi
  echo "Installing ${missing[*]}" >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2 || return 1
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
