#!/usr/bin/env bash
# Installs what is missing, builds the editor into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/configure.sh editor
exec ./build/flipvane
