# The settings Emscripten's tools run with here: scripts/build-web.sh and the
# programs built against its prefix (tests/web/prefix_check.sh) source it.
#
# Emscripten runs its JavaScript tools, and CMake the programs of its checks,
# with the node its configuration names, which may be newer than Debian's
# (another vendor's package in its place). Since node 18, its fetch takes a
# .wasm's path for a URL and fails ("Failed to parse URL"): it is turned off.
# The optimizer of -O2 links loads acorn, Debian's package in /usr/share/nodejs,
# where only Debian's own node looks: the folder is added to node's.
# emscripten_node is that node, for the programs CMake's checks run: emcmake's
# own choice adds an option that node 20 refuses (--experimental-wasm-threads).
# shellcheck shell=bash
emscripten_node_environment() {
  # em-config prints the setting as Python's list, or as a plain path.
  emscripten_node=$(em-config NODE_JS | sed "s/^\['\([^']*\)'.*/\1/")
  if "$emscripten_node" --no-experimental-fetch -e '' 2>/dev/null; then
    case " ${NODE_OPTIONS:-} " in
    *" --no-experimental-fetch "*) ;;
    *) export NODE_OPTIONS="--no-experimental-fetch${NODE_OPTIONS:+ $NODE_OPTIONS}" ;;
    esac
  fi
  if ! "$emscripten_node" -e 'require("acorn")' 2>/dev/null && [ -d /usr/share/nodejs ]; then
    export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  fi
}
emscripten_node_environment
