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
# clang-format 14 misreads the lambda with a template head and a requires clause in while_alive.h
# (it takes the header for Objective-C, and as C++ it spaces the capture list like a message send).
untouched=(game/core/while_alive.h)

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
  echo "format: clang-format is not installed (scripts/deps.sh installs it)" >&2
  exit 2
fi
version=$("$clang_format" --version)
if ! [[ "$version" =~ version\ 14\. ]]; then
  echo "format: needs clang-format 14, found: $version" >&2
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
  echo "format: no C++ files found under ${folders[*]}" >&2
  exit 2
fi

# Each file is compared with what clang-format makes of it, in parallel; only a file that differs
# is rewritten (so a formatted file keeps its time stamp), and its name is collected in a scratch
# folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export clang_format scratch check
printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "$(nproc)" bash -c '
  for f; do
    if ! "$clang_format" --style=file "$f" >"$scratch/out.$$" 2>"$scratch/err.$$"; then
      echo "format: clang-format cannot read $f: $(head -n 1 "$scratch/err.$$")" >>"$scratch/failed.$$"
      continue
    fi
    cmp -s "$f" "$scratch/out.$$" && continue
    echo "$f" >>"$scratch/unformatted.$$"
    [ "$check" = 1 ] || "$clang_format" -i --style=file "$f"
  done' _
if compgen -G "$scratch/failed.*" >/dev/null; then
  sort "$scratch"/failed.* >&2
  echo "format: a file clang-format cannot read can go in \`untouched\` in scripts/format.sh" >&2
  exit 2
fi
changed=()
if compgen -G "$scratch/unformatted.*" >/dev/null; then
  mapfile -t changed < <(sort "$scratch"/unformatted.*)
fi

if [ $check -eq 0 ]; then
  for f in "${changed[@]+"${changed[@]}"}"; do echo "format: formatted $f"; done
  echo "format: ${#changed[@]} of ${#files[@]} files needed formatting"
  exit 0
fi
if [ ${#changed[@]} -eq 0 ]; then
  echo "format: ${#files[@]} files, all formatted"
  exit 0
fi
for f in "${changed[@]}"; do
  echo "format: $f is not formatted:"
  "$clang_format" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - | head -n 20 || true
done
echo "format: ${#changed[@]} of ${#files[@]} files are not formatted; run scripts/format.sh to fix them" >&2
exit 1
