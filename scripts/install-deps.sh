#!/usr/bin/env bash
# Installs the Debian 12 packages Tavo needs to build, run and test, when any is missing.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # JUCE and the system libraries Debian's JUCE build leaves out
  juce-modules-source libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev libflac-dev libvorbis-dev libogg-dev
  libpng-dev libjpeg-dev zlib1g-dev lv2-dev
  # video, JSON, tests, benchmarks
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev nlohmann-json3-dev
  libgtest-dev libbenchmark-dev
  # what the tests run against: a headless display, a JACK server, real LV2 plug-ins, media tools
  xvfb xauth jackd2 mda-lv2 ffmpeg
  # the interface fonts: Inter, and DejaVu Sans Mono where digits must not move
  fonts-inter fonts-dejavu-core
  # software OpenGL for the projection's GPU path under Xvfb
  libgl1-mesa-dri
  # xprop describes the displays of the two-display test server; xdotool drives the real program in tests;
  # xclip copies text as another application would
  x11-utils xdotool xclip
  # the window manager of the tests that need one (keyboard focus between windows, popups)
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; run this as root (or with sudo)." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
