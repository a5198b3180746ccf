#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer and runs them: the printer log (decoder, log database, encoder
# of the simulated printer, the log flows, the log page with its fetch and page loads on pool workers, fetch
# faults), the watermark page with its preview worker and the renderer's shared font lookup, and the printer
# flows with the pages that run them on pool workers behind the waiting box (network, wireless, network
# security, cleaning and alignment). A race report fails the test (exit code 66).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-tsan}
tests=(audit_lz5 audit_auditlog sim_lz5encoder audit_auditform_usb flows_logflow_usb faults_logs_usb watermark_page
       watermark_renderer flows_netflow_usb flows_wififlow_usb flows_netsecflow_usb
       pages_netform_usb pages_wificonfform_usb pages_netsecurityform_usb
       pages_maintpages_usb)
targets=()
for t in "${tests[@]}"; do targets+=("tst_$t"); done
cmake -S . -B "$BUILD" -G Ninja -DZORVEX_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "${JOBS:-2}" --target "${targets[@]}"
cd "$BUILD"
pattern=$(IFS='|'; echo "${tests[*]}")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest --output-on-failure -R "^($pattern)\$"
