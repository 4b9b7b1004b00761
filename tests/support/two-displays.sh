#!/usr/bin/env bash
# Runs a command on an X server of its own that JUCE sees as two displays side by side: the main one,
# 1280x720 at the origin, and a second one, 1024x768 to its right.
# Xvfb cannot lay screens side by side (with Xinerama every screen starts at the origin), so the displays are
# described the way a window manager describes them: by the _NET_WORKAREA of each X screen's root window,
# which JUCE reads when the server offers neither RandR outputs nor Xinerama. Windows live on the first X
# screen, which is made wide enough to hold both displays, so everything drawn on either is really drawn.
# -noreset keeps those properties when their setter disconnects.
set -euo pipefail
exec 3< <(exec Xvfb -displayfd 1 -screen 0 2304x768x24 -screen 1 1024x768x24 -extension RANDR -noreset -nolisten tcp \
          2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
read -r -t 30 number <&3
xprop -display ":$number.0" -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1280, 720"
xprop -display ":$number.1" -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "1280, 0, 1024, 768"
DISPLAY=":$number" "$@"
