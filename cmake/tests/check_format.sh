#!/bin/sh
# Every C++ file of the tree as the repository's .clang-format lays it out:
#   check_format.sh <source folder> <clang-format>
# Lists each file that differs, with the lines clang-format would change.
set -eu
source=$1
clang_format=$2
cd "$source"
files=$(find src bench cmake packaging tools examples deploy docs \
  -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ -n "$files" ] || { echo "no C++ files found under $source" >&2; exit 1; }
# shellcheck disable=SC2086 # one word per file; no file name holds a space
"$clang_format" --dry-run -Werror $files
echo "$(echo "$files" | wc -l) files formatted"
