#!/bin/sh
# Real input for a Windows program under Wine: X input through the X server,
# as x_input.cpp sends it on Linux, with xdotool (XTest). The Windows side
# cannot wait for a Linux process, so this one writes xdotool's exit status
# into MARKER once the server has the input.
# Usage: x_send.sh MARKER XDOTOOL-COMMAND...
marker=$1
shift
xdotool "$@"
echo $? >"$marker.part" && mv "$marker.part" "$marker"
