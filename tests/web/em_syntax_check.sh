#!/usr/bin/env bash
# Every source of the game through emscripten's compiler and its libc++ 13,
# as the browser build takes them: a library feature newer than that (a
# ranges algorithm, std::bit_cast, <=> on std types) fails here, in the
# native test run, before anyone builds for the browser. The desktop backend
# (SDL), the desktop's libpng writer and its UDP transport (ENet) are not
# part of the browser build.
#
# usage: em_syntax_check.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp /usr/include/cxxopts.hpp /usr/include/ini.h "$scratch/"  # single headers, seen alone

export NODE_PATH=/usr/share/nodejs
failed=0
checked=0
while IFS= read -r source; do
  case $source in
    src/platform/sdl/present.cpp) ;;  # the scaling arithmetic, shared with the browser
    src/platform/sdl/* | src/platform/screen_png_libpng.cpp) continue ;;
    src/platform/enet/*) continue ;;  # no online play in the page: web/no_network.cpp
  esac
  checked=$((checked + 1))
  if ! output=$(em++ -std=c++20 -fsyntax-only -fexceptions -DESCADRILLE_VERSION=\"check\" -I"$source_dir/src" -isystem "$scratch" \
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror \
    "$source_dir/$source" 2>&1); then
    echo "FAIL $source"
    echo "$output" | grep -E 'error|warning' | head -5
    failed=$((failed + 1))
  fi
done < <(cd "$source_dir" && git ls-files 'src/*.cpp' 2>/dev/null || (cd "$source_dir" && find src -name '*.cpp'))

echo "$checked sources checked with em++, $failed failed"
((checked > 0 && failed == 0))
