#!/usr/bin/env bash
# Fails when a C++ file git tracks differs from .clang-format, and shows how; clang-format -i
# on the file mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror
