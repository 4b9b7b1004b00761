#!/usr/bin/env bash
# Runs a command on an X server of its own. Tests that follow the keyboard focus or read the screen need one:
# without a window manager the focus follows the pointer, so windows of other tests running beside them on a
# shared server would take the keys meant for theirs, or cover the window whose pixels they read.
# With --window-manager, openbox manages the server's windows first, as a desktop's window manager would.
# Each step of the set-up says on standard error when it is done, so a run stopped by its time limit shows how
# far it came.
set -euo pipefail
window_manager=false
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=true
  shift
fi
started=$SECONDS
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
server=$!
manager=
trap 'kill $manager "$server" 2>/dev/null || true' EXIT
read -r -t 30 number <&3 || { echo "own-display: no X server after $((SECONDS - started)) s" >&2; exit 1; }
echo "own-display: X server :$number after $((SECONDS - started)) s" >&2
if $window_manager; then
  said=$(mktemp)
  trap 'kill $manager "$server" 2>/dev/null || true; rm -f "$said"' EXIT
  # It manages the screen once it has announced itself on the root window. Each look has a time limit of its
  # own (a client of a server that has stopped answering would wait for ever), and so has each start: an
  # openbox that ended or hangs before it manages the screen is started again, and what it said is shown.
  managed=false
  for start in 1 2 3; do
    DISPLAY=":$number" openbox --sm-disable >"$said" 2>&1 &
    manager=$!
    give_up=$((SECONDS + 40))
    while [ $SECONDS -lt $give_up ] && kill -0 "$manager" 2>/dev/null; do
      if DISPLAY=":$number" timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        managed=true
        break 2
      fi
      sleep 0.1
    done
    state=$(kill -0 "$manager" 2>/dev/null && echo "still running" || echo "ended")
    xstate=$(kill -0 "$server" 2>/dev/null && echo "running" || echo "ended")
    echo "own-display: openbox start $start did not manage :$number ($state; X server $xstate); it said: $(head -c 2000 "$said")" >&2
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
  done
  echo "own-display: openbox manages :$number: $managed, after $((SECONDS - started)) s" >&2
fi
DISPLAY=":$number" "$@"
