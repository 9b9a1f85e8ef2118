#!/usr/bin/env bash
# The style every change keeps: C++ as .clang-format lays it out, and shell
# scripts that shellcheck finds nothing in. Checks the files git tracks and
# changes nothing; .ci/run runs it before the test command.
# Usage: scripts/check-style.sh
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
git ls-files -z '*.cpp' '*.h' '*.inc' | xargs -0 clang-format --dry-run --Werror || status=1
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck -x || status=1
if [ $status -ne 0 ]; then
  echo "Style: see above. clang-format -i FILE lays a C++ file out; shellcheck names each finding." >&2
fi
exit $status
