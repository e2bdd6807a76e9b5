#!/usr/bin/env bash
# The main job: builds the module and its suite, and runs the report window
# through the menu host against the embedded sample database.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
# Arguments go on to scripts/run-main.sh: a sample user, then a script.
exec scripts/run-main.sh "$@"
