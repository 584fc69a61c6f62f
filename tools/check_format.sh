#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a C++ file of the project is not formatted as .clang-format says.
# To format them all: tools/check_format.sh --fix
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(find platform sound model graphics app player editor startup cli include tests bench fuzz examples tools \
  -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort)
if [ "${1:-}" = "--fix" ]; then
  "${CLANG_FORMAT:-clang-format}" -i "${files[@]}"
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "${CLANG_FORMAT:-clang-format}" --dry-run --Werror "${files[@]}" 2>"$log"; then
  grep -E '^[^ ].*: (error|warning):' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  echo "Run tools/check_format.sh --fix to format them." >&2
  exit 1
fi
