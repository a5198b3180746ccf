#!/usr/bin/env bash
# Instructions of the LZ5 decoder before and after the fast path, counted by callgrind (only the decoder
# function), on the shared fixtures and the generated logs. Usage: bench/lz5_callgrind.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BENCH=$BUILD/bench/bench_lz5_decode
GEN=$(mktemp -d)
trap 'rm -rf "$GEN"' EXIT
"$BENCH" --write "$GEN"
count() { # decoder file
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$2" "$BENCH" --once "$1" "$3" 2>&1 |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
printf '%-28s %14s %14s %8s\n' block before after after/before
for f in tests/fixtures/lz5/*.lz5 "$GEN"/*.lz5; do
    case "$f" in *ratio8_plus1*) continue ;; esac
    b=$(count before 'before::LZ5_decompress_safe*' "$f")
    a=$(count after 'LZ5_decompress_safe*' "$f")
    printf '%-28s %14s %14s %8.3f\n' "$(basename "$f")" "$b" "$a" "$(echo "$a / $b" | bc -l)"
done
