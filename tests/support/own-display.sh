#!/usr/bin/env bash
# Runs a command on an X server of its own. Tests that follow the keyboard focus or read the screen need one:
# without a window manager the focus follows the pointer, so windows of other tests running beside them on a
# shared server would take the keys meant for theirs, or cover the window whose pixels they read.
set -euo pipefail
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
read -r -t 30 number <&3
DISPLAY=":$number" "$@"
