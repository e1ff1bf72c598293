#!/usr/bin/env bash
# The Debian package that `make deb` made: lintian finds neither an error
# nor a warning in it; apt installs it on this machine; the installed game,
# started from an empty directory, shows its splash and ends with exit code 0;
# and apt removes it again with nothing left behind.
#
# Installing needs root, or sudo without a password; without either the test
# is skipped (exit code 77). A machine that has the package installed already
# is left as it is, and the test fails.
#
# usage: e2e_package.sh PACKAGE_DIR
set -uo pipefail

package_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
package=escadrille
game_binary=/usr/games/escadrille
play_dir=""
keep_loaded=""

debs=("$package_dir"/${package}_*.deb)
if [[ ! -f "${debs[0]}" || ${#debs[@]} -ne 1 ]]; then
  echo "FAIL: not one ${package}_*.deb in $package_dir (make deb makes it)"
  exit 1
fi
deb=$(readlink -f "${debs[0]}")

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIP: installing a package needs root or sudo without a password"
    exit 77
  fi
  as_root=(sudo -n)
fi
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}
installed() {
  [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == "install ok installed" ]]
}

source "$here/e2e_lib.sh"

step "lintian: no error and no warning"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || fail "$(cat "$work/lintian.log")"

step "the package's own fields: its dependencies read from the binary"
fields=$(dpkg-deb -f "$deb" Package Section Depends)
for want in "Package: $package" "Section: games" "libsdl2-2.0-0" "libpng16-16" "libc6"; do
  grep -qF "$want" <<<"$fields" || fail "no '$want' in the control fields: $fields"
done

step "apt-get install ./$(basename "$deb")"
installed && fail "$package is installed on this machine already; remove it first"
trap 'installed && apt_get purge "$package" >/dev/null 2>&1; cleanup' EXIT
# apt takes a local file only by a path with a slash in it.
apt_get install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || fail "$(cat "$work/apt.log")"
installed || fail "apt did not install $package"
dpkg-query -L "$package" >"$work/files"
for file in "$game_binary" /usr/share/escadrille/vq.pcx /usr/share/man/man6/escadrille.6.gz \
  /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz \
  /usr/share/applications/org.escadrille.Escadrille.desktop \
  /usr/share/metainfo/org.escadrille.Escadrille.metainfo.xml \
  /usr/share/icons/hicolor/128x128/apps/org.escadrille.Escadrille.png; do
  grep -qxF "$file" "$work/files" || fail "$file is not in the package"
  [[ -s "$file" ]] || fail "$file is not installed"
done
man -l /usr/share/man/man6/escadrille.6.gz >/dev/null 2>&1 || fail "the manual page"
"$game_binary" --version >"$work/version.log" 2>&1 || fail "--version: $(cat "$work/version.log")"

step "the installed game starts from anywhere, shows its splash and ends"
start_display
mkdir -p "$run_dir" "$work/home"
export HOME=$work/home
unset XDG_DATA_HOME
start_game
splash=$(screenshot)
"$python" - "$splash" <<'PY' || fail "the splash is not shown"
import sys
from PIL import Image
picture = Image.open(sys.argv[1])
assert len(set(picture.getdata())) > 8, "a blank screen"
PY
# The splash and the title see Escape held; the setup screen starts no game
# without names and the closing picture waits for Escape released and pressed.
hold 0.5 Escape
sleep 3
hold 0.3 Escape
sleep 0.3
hold 0.3 Escape
sleep 0.3
xdo key Escape
wait_for_end 10
((exit_code == 0)) || fail "exit code $exit_code"

step "apt-get purge: nothing of the package is left"
apt_get purge "$package" >"$work/apt.log" 2>&1 || fail "$(cat "$work/apt.log")"
installed && fail "$package is still installed"
while read -r file; do
  # Directories that other packages share stay, as they should.
  [[ -d "$file" ]] && continue
  [[ ! -e "$file" ]] || fail "$file is left after removal"
done <"$work/files"
[[ ! -d /usr/share/escadrille ]] || fail "/usr/share/escadrille is left after removal"
echo "PASS"
