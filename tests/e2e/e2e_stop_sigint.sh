#!/usr/bin/env bash
# SIGINT (Ctrl-C in the terminal that started it) during a Wi-Fi join: see stop_signal.inc.sh.
STOP_SIGNAL=INT STOP_STATUS=130
. "$(dirname "$0")/stop_signal.inc.sh"
