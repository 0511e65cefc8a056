#!/usr/bin/env bash
# Regenerates content/ with every generator in tools/ and fails when the result differs from what
# is committed: the generated files are never edited by hand, so a difference means a generator
# and its output went apart. Run in a clean checkout (CI's is); it rewrites content/ in place.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "$(git status --porcelain -- content)" ]; then
  echo "check-content: content/ has uncommitted changes; commit or stash them first" >&2
  exit 2
fi
for generator in tools/make_*.py; do
  python3 "$generator" >/dev/null
done
drift=$(git status --porcelain -- content)
if [ -n "$drift" ]; then
  echo "check-content: the generators in tools/ do not reproduce the committed content:" >&2
  echo "$drift" >&2
  git diff --stat -- content >&2
  exit 1
fi
echo "check-content: the generators reproduce content/ exactly"
