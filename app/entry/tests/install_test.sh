#!/usr/bin/env bash
# cmake --install of the build into a scratch prefix puts the program, its desktop entry and
# its icon where a desktop looks for them. Usage: install_test.sh BUILD-DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/pontabo" || { echo "no bin/pontabo"; exit 1; }
entry=$prefix/share/applications/pontabo.desktop
grep -qx 'Exec=pontabo' "$entry" && grep -qx 'Icon=pontabo' "$entry" ||
  { echo "desktop entry without Exec=pontabo and Icon=pontabo"; exit 1; }
icon=$prefix/share/icons/hicolor/scalable/apps/pontabo.svg
grep -q '<svg' "$icon" || { echo "no scalable icon"; exit 1; }
echo "installed: bin/pontabo, share/applications/pontabo.desktop, the hicolor icon"
