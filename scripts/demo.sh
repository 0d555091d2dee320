#!/usr/bin/env bash
# Sets up, builds and runs brumovis on its built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DBRUMOVIS_WERROR=ON
exec ./build/app/brumovis demo "$@"
