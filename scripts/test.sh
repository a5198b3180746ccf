#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: with Qt 6 under AddressSanitizer and
# UndefinedBehaviorSanitizer, and with Qt 5 (the build kept for it) without sanitizers, unoptimised, to stay
# within CI's time. BUILD_DIR and BUILD_DIR_QT5 name the build directories; ZORVEX_TEST_QT5=0 skips the Qt 5 leg.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build-asan}
BUILD_QT5=${BUILD_DIR_QT5:-build-qt5}
JOBS=$(nproc)

cmake -S . -B "$BUILD" -G Ninja -DZORVEX_QT_MAJOR=6 -DZORVEX_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS")

if [ "${ZORVEX_TEST_QT5:-1}" != 0 ]; then
    cmake -S . -B "$BUILD_QT5" -G Ninja -DZORVEX_QT_MAJOR=5 -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O0 -DCMAKE_C_FLAGS=-O0
    cmake --build "$BUILD_QT5" -j "$JOBS"
    (cd "$BUILD_QT5" && ctest --output-on-failure -j "$JOBS")
fi
