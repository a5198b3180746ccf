#!/usr/bin/env bash
# Builds the printer-log tests (decoder, log database, encoder of the simulated printer, log page with its
# fetch) with ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-tsan}
cmake -S . -B "$BUILD" -G Ninja -DZORVEX_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "${JOBS:-2}" --target tst_audit_lz5 tst_audit_auditlog tst_sim_lz5encoder \
    tst_audit_auditform_usb
cd "$BUILD"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest --output-on-failure -R '^(audit_lz5|audit_auditlog|sim_lz5encoder|audit_auditform_usb)$'
