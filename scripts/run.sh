#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program talking to the
# simulated board.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
exec bash scripts/run-demo.sh "$@"
