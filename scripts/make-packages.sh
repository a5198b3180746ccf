#!/usr/bin/env bash
# Builds the two Debian packages (printer-toolbox-t520 and printer-toolbox-t530) into build-pkg/ with Debian's
# optimisation and hardening flags, and checks them with lintian when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVEX_BUILD_TESTS=OFF
cmake --build build-pkg -j "$(nproc)"
(cd build-pkg && cpack -G DEB)
ls -1 build-pkg/*.deb
if command -v lintian >/dev/null 2>&1; then
    lintian --allow-root build-pkg/*.deb
fi
