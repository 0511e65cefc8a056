#!/usr/bin/env bash
# clang-tidy over every translation unit of ours, with the checks in .clang-tidy; any finding fails
# the run. CI runs it (.ci/run).
#   scripts/tidy.sh                 every file, 6 at a time (TIDY_JOBS=N for another number)
#   scripts/tidy.sh engine/scene    only the files whose path contains one of these
# It reads the compile commands of a folder of its own, build/tidy, configured (never built) with
# clang and with the fuzz targets on, so every file is checked with the flags clang would see.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

dir=build/tidy
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBD_FUZZ=ON >/dev/null

# Our sources only: the compile commands also hold nothing else today, but a vendored file added
# later must not be held to our checks.
mapfile -t files < <(python3 - "$dir/compile_commands.json" "$PWD" "$@" <<'PY'
import json, os, sys
db, root, filters = sys.argv[1], sys.argv[2], sys.argv[3:]
ours = ("engine/", "game/", "app/", "tests/", "bench/", "fuzz/")
seen = set()
for entry in json.load(open(db)):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.startswith(ours) and path not in seen and (not filters or any(f in path for f in filters)):
        seen.add(path)
        print(path)
PY
)
if [ ${#files[@]} -eq 0 ]; then
  echo "scripts/tidy.sh: no file of ours matches: $*" >&2
  exit 2
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# One output file per source, so that parallel runs do not interleave their lines. A file that
# clang-tidy could not finish (it stops with a status only on a compile error or a crash) is a
# finding of its own.
printf '%s\n' "${files[@]}" | xargs -P "${TIDY_JOBS:-6}" -I{} sh -c \
  'log="$3/$(echo "$2" | tr / _).log"
   clang-tidy-14 --quiet -p "$1" "$2" >"$log" 2>&1 || echo "$2:1:1: error: clang-tidy-14 stopped with status $? [clang-tidy]" >>"$log"' \
  _ "$dir" {} "$out"

# A header included by many files is reported once for each of them: each finding is printed once.
findings=$(cat "$out"/*.log | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' | sed "s|^$PWD/||" | sort -u || true)
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  count=$(printf '%s\n' "$findings" | wc -l)
  echo "scripts/tidy.sh: $count finding(s) in ${#files[@]} files; run clang-tidy-14 -p $dir FILE for the notes around one" >&2
  exit 1
fi
echo "scripts/tidy.sh: ${#files[@]} files, no findings"
