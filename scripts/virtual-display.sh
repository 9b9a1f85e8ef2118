#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: the screen every script's
# windows go to when no desktop is there. -noreset: a server left without
# clients resets itself, and refuses the connections that come while it does.
# Usage: scripts/virtual-display.sh COMMAND [ARGS...]
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$@"
