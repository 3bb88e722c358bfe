#!/bin/bash
# Counts the places that name a recorder model outside the model table (core/LoggerType.*) and the
# family files (recorder/families/): per file, then the total. Usage: scripts/model-comparisons.sh [src]
set -euo pipefail
root=${1:-$(dirname "$0")/../src}
names=$(sed -n '/^enum TLoggerType/,/^};/p' "$root/core/LoggerType.h" | grep -oE '^\s+[A-Za-z0-9]+' | tr -d ' ' | paste -sd'|')
grep -rnoE "\b($names)\b" "$root" --include=*.cpp --include=*.h |
    grep -vE "/core/LoggerType\.(h|cpp):|/recorder/families/" |
    cut -d: -f1 | sort | uniq -c | sort -nr | awk '{print; total += $1} END {print total, "total"}'
