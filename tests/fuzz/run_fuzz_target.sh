#!/usr/bin/env bash
# Runs one libFuzzer target as a test: every committed seed first, then fuzzing for a few seconds.
# Usage: run_fuzz_target.sh <target> <seed folder> <writable corpus folder> <seconds>
set -euo pipefail
target="$1" seeds="$2" corpus="$3" seconds="$4"
mkdir -p "$corpus"
dirs=("$corpus")
[ -d "$seeds" ] && dirs+=("$seeds")
exec "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "${dirs[@]}"
