#!/usr/bin/env bash
# Formats our C++ with clang-format and the tree's .clang-format.
#   scripts/format.sh           rewrites every unformatted file in place
#   scripts/format.sh --check   changes nothing; names each unformatted file with a short diff and
#                               exits 1 (CI runs this)
# The files are our C++ under the folders below, as git knows them (tracked, or new and not
# ignored), so build/ and node_modules/ never come in. A file that must keep its own layout goes in
# `untouched` (a path, or a folder ending in /).
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(engine game app tests bench fuzz tools)
untouched=()

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

scripts/deps.sh
# The layout is clang-format 14's: another major version lays out some lines differently, and the
# check would fail files nobody touched.
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$clang_format" ]; then
  echo "scripts/format.sh: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi
version=$("$clang_format" --version)
if ! [[ "$version" =~ version\ 14\. ]]; then
  echo "scripts/format.sh: needs clang-format 14, found: $version" >&2
  exit 2
fi

skipped() {
  local entry
  for entry in "${untouched[@]+"${untouched[@]}"}"; do
    [[ "$1" == "$entry" || ( "$entry" == */ && "$1" == "$entry"* ) ]] && return 0
  done
  return 1
}

files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] || continue  # deleted in the work tree, still in the index
  skipped "$f" && continue
  files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard -- "${folders[@]}" |
  grep -zE '\.(cpp|cc|h|hpp|inl)$' | sort -zu)

if [ ${#files[@]} -eq 0 ]; then
  echo "scripts/format.sh: no C++ files found under ${folders[*]}" >&2
  exit 2
fi

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" "$clang_format" -i --style=file
  exit 0
fi

# Each file is compared with what clang-format makes of it; the names of the unformatted ones are
# collected in a scratch folder so the comparison can run in parallel.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export clang_format scratch
printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" bash -c '
  for f; do
    "$clang_format" --style=file "$f" >"$scratch/out.$$" || { echo "$f: clang-format failed" >&2; exit 255; }
    cmp -s "$f" "$scratch/out.$$" || echo "$f" >>"$scratch/unformatted.$$"
  done' _
bad=()
if compgen -G "$scratch/unformatted.*" >/dev/null; then
  mapfile -t bad < <(sort "$scratch"/unformatted.*)
fi
if [ ${#bad[@]} -eq 0 ]; then
  echo "format: ${#files[@]} files, all formatted"
  exit 0
fi
for f in "${bad[@]}"; do
  echo "format: $f is not formatted:"
  "$clang_format" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - | head -n 20 || true
done
echo "format: ${#bad[@]} of ${#files[@]} files are not formatted; run scripts/format.sh to fix them" >&2
exit 1
