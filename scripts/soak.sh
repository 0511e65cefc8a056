#!/usr/bin/env bash
# The soak: many levels played by the bots in one process, headless, in a release build with
# LeakSanitizer. Each level's figure is left in build/soak/<loop>-memory.txt. Fails on a crash, a leak report at exit, a run that ends before its levels, or
# memory that keeps growing after the first levels. Prints the resident memory after the first
# levels and after the last, for each loop.
#   scripts/soak.sh                       200 levels of the strength runner, 50 of the glove runner
#   SOAK_MAIN=20 SOAK_GLOVES=5 scripts/soak.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

main_levels="${SOAK_MAIN:-200}"
glove_levels="${SOAK_GLOVES:-50}"
# Memory may grow by this much after the first levels (allocator pools settling, the longest
# level's buffers) before it counts as growing with the number of levels played.
allowed_growth_kb="${SOAK_ALLOWED_GROWTH_KB:-8192}"

dir=build/soak
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBD_LEAK_CHECK=ON -DBD_TESTS=OFF -DBD_BENCH=OFF >/dev/null
cmake --build "$dir" --target brawn-dash
bin="$dir/app/brawn-dash"
work="$(mktemp -d "$PWD/$dir/run.XXXXXX")"
trap 'rm -rf "$work"' EXIT

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# soak NAME LEVELS LINE-PATTERN ARGS...: plays LEVELS levels; LINE-PATTERN is the trace line of a
# level won. Memory is read off the process each time one is won.
soak() {
  local name="$1" levels="$2" pattern="$3"
  shift 3
  local fifo="$work/$name.trace" log="$work/$name.log"
  mkfifo "$fifo"
  LSAN_OPTIONS="exitcode=23" "$bin" --headless --autoplay --levels "$levels" --seed 1 --prefs "$work/$name.json" \
    --trace "$fifo" "$@" 2>"$log" &
  local pid=$!
  local won=0 first=0 last=0 peak=0 settle=$((levels / 10 > 0 ? levels / 10 : 1))
  local start=$SECONDS figures="$dir/$name-memory.txt"
  echo "# level won, resident KB, seconds since start" >"$figures"
  while read -r _; do
    won=$((won + 1))
    last="$(rss_kb "$pid")"
    echo "$won $last $((SECONDS - start))" >>"$figures"
    [ "$won" -eq "$settle" ] && first="$last"
    [ "$last" -gt "$peak" ] && [ "$won" -gt "$settle" ] && peak="$last"
  done < <(grep --line-buffered -F "$pattern" "$fifo")
  local status=0
  wait "$pid" || status=$?
  printf '%s: %d levels in %d s; resident memory %d KB after level %d, %d KB after level %d (highest after it %d KB); exit status %d\n' \
    "$name" "$won" $((SECONDS - start)) "$first" "$settle" "$last" "$won" "$peak" "$status"
  local failed=0
  if [ "$status" -ne 0 ]; then
    echo "soak: $name: the program ended with status $status; its messages:" >&2
    cat "$log" >&2
    failed=1
  fi
  if [ "$won" -lt "$levels" ]; then
    echo "soak: $name: only $won of $levels levels were won before the program stopped" >&2
    failed=1
  fi
  if [ "$peak" -gt $((first + allowed_growth_kb)) ]; then
    echo "soak: $name: memory grew from $first KB to $peak KB after level $settle (more than $allowed_growth_kb KB)" >&2
    failed=1
  fi
  return "$failed"
}

status=0
soak strength-runner "$main_levels" '"kind":"raise","name":"NextLevel"' || status=1
soak glove-runner "$glove_levels" '"kind":"prefs","op":"set","key":"CurrentLevel"' --loop gloves || status=1
exit "$status"
