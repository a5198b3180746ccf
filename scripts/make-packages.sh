#!/usr/bin/env bash
# Builds the two Debian packages (printer-toolbox-t520 and printer-toolbox-t530) into build-pkg/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_BUILD_TESTS=OFF
cmake --build build-pkg -j "$(nproc)"
(cd build-pkg && cpack -G DEB)
ls -1 build-pkg/*.deb
