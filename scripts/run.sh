#!/usr/bin/env bash
# Installs what is missing, builds and starts Tabulift.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh" >&2
if [ -x "$here/build/src/wizard/tabulift" ]; then
  exec "$here/build/src/wizard/tabulift" "$@"
fi
exec "$here/build/src/cli/tabulift-cli" "${@:---help}"
