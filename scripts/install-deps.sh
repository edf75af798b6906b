#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# Idempotent and quiet: does nothing when all of them are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # fuzzing (libFuzzer)
  clang
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # OpenGL ES 2.0 through EGL on Mesa (headless)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglfw3-dev libxxhash-dev
  # JSON; editor node files (FlatBuffers: runtime headers, the schema compiler,
  # and Python's module for the fixture scripts); SQLite for lsqlite3
  rapidjson-dev libflatbuffers-dev flatbuffers-compiler python3-flatbuffers libsqlite3-dev
  # system-font text
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # Lua 5.1 and the C modules preloaded for scripts; luac5.1 for test chunks
  liblua5.1-0-dev lua5.1 lua-cjson-dev lua-zlib-dev lua-filesystem-dev lua-socket-dev
  # audio (OpenAL Soft, libsndfile); sox decodes the audio tests' references
  libopenal-dev libsndfile1-dev sox libsox-fmt-mp3
  # physics
  libchipmunk-dev
  # networking; the tests' servers run on Debian's python3 (TLS certificates
  # from openssl, WebSocket echo on python3-websockets)
  libcurl4-openssl-dev libwebsockets-dev libssl-dev ca-certificates openssl python3-websockets
  # 3-D: Wavefront models
  libtinyobjloader-dev
  # compression, XML, images
  zlib1g-dev libminizip-dev libtinyxml2-dev libpng-dev libjpeg-dev libtiff-dev libwebp-dev
  # tools the tests use to make their own inputs
  zip unzip gzip python3 imagemagick webp libjpeg-turbo-progs etc1tool xvfb xdotool
  # the test games compare their frames under Debian's python3 (numpy blends,
  # FreeType ink boxes)
  python3-numpy python3-freetype
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
