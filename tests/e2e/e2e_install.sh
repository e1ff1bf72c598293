#!/usr/bin/env bash
# The installed game: `cmake --install` into a temporary prefix puts every
# file in its place, the desktop entry and the AppStream metadata validate,
# and the installed binary, started from an empty directory, finds its
# pictures by itself, shows its window, keeps "score.vq" in the player's
# data directory and writes the settings file into the player's
# configuration directory, relative XDG directories being ignored.
#
# usage: e2e_install.sh BUILD_DIR [KEEP_LOADED]
set -uo pipefail

build_dir=$1
keep_loaded=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
game_binary=$prefix/bin/escadrille
play_dir=""

echo "== cmake --install puts every file in its place"
# Installed first: the shared script looks at the binary as it is sourced.
if ! install_log=$(cmake --install "$build_dir" --prefix "$prefix" 2>&1); then
  echo "FAIL: install: $install_log"
  rm -rf "$prefix"
  exit 1
fi
source "$here/e2e_lib.sh"
trap 'cleanup; rm -rf "$prefix"' EXIT
app=org.escadrille.Escadrille
for file in bin/escadrille share/man/man6/escadrille.6 share/applications/$app.desktop \
  share/metainfo/$app.metainfo.xml share/icons/hicolor/128x128/apps/$app.png \
  share/escadrille/{tarvik,title,vq,image1,image2,image3,thanks}.pcx; do
  [[ -s "$prefix/$file" ]] || fail "$file is not installed"
done
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" ||
  fail "metainfo: $(cat "$work/appstream.log")"
man -l "$prefix/share/man/man6/escadrille.6" >/dev/null 2>&1 || fail "the manual page"

step "the installed game starts from anywhere and shows its splash"
start_display
mkdir -p "$run_dir" "$work/home"
export HOME=$work/home
# Relative XDG directories are to be ignored: nothing may land under the
# directory the game was started in.
export XDG_DATA_HOME=relative/data XDG_CONFIG_HOME=relative/config
start_game
wait_for_screen 10 "the splash" shows flames @
splash=$shot
"$python" - "$splash" <<'PY' || fail "the splash is not shown"
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
assert len(set(picture.getdata())) > 8, "a blank screen"
PY

step "with no names, the score table of the first game goes to the data directory"
leave_splash
wait_for_setup
# Without names the first frame is already over: the score table.
start_the_game table @
scores=$HOME/.local/share/escadrille/score.vq
wait_for 10 "score.vq in $scores" test -s "$scores"
[[ $(stat -c %s "$scores" 2>/dev/null) == 5150 ]] || fail "score.vq holds $(stat -c %s "$scores") bytes"
[[ ! -e "$run_dir/score.vq" && ! -e "$run_dir/relative" ]] ||
  fail "files were written into the current directory: $(ls -A "$run_dir" | tr '\n' ' ')"
[[ -s "$HOME/.config/escadrille/escadrille.ini" ]] || fail "no settings file in ~/.config"

step "Escape twice ends it with exit code 0"
xdo keydown Escape
wait_for_screen 10 "the closing picture" shows picture @ "$prefix/share/escadrille/thanks.pcx"
xdo keyup Escape
escape_again
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"
echo "PASS"
