#!/usr/bin/env bash
# SIGTERM (the session ending, kill) during a Wi-Fi join: see stop_signal.inc.sh.
STOP_SIGNAL=TERM STOP_STATUS=143
. "$(dirname "$0")/stop_signal.inc.sh"
