#!/usr/bin/env bash
# The game in a window at rest, measured under Xvfb (no GPU: OpenGL on the software
# rasteriser, as on a plain desktop without drivers):
#   - the time from the start of the process to the first map of a window, and the number of
#     windows created and mapped during start-up (one of each is right);
#   - the CPU seconds spent until the process goes idle, and when that was (idle: less than
#     IDLE_PERCENT of a core over one second);
#   - the CPU seconds of STILL seconds of the screen left alone (the main menu, or the scene
#     named with --scene), after SETTLE seconds.
# Usage: bench/window_idle.sh [path/to/professions] [extra program options...]
#   e.g. bench/window_idle.sh build/dev/app/professions --scene SchoolRoom
# Environment: SETTLE (default 8), STILL (default 10), IDLE_PERCENT (default 2).
# Needs Xvfb and xev (packages xvfb and x11-utils).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$here/build/dev/app/professions}
[ $# -gt 0 ] && shift
settle=${SETTLE:-8}
still=${STILL:-10}
idle_percent=${IDLE_PERCENT:-2}

for tool in Xvfb xev; do
  command -v "$tool" >/dev/null || { echo "window_idle: $tool is missing (apt-get install xvfb x11-utils)" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "window_idle: no program at $binary" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
xev_pid=""
game_pid=""
cleanup() {
  for pid in $game_pid $xev_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${KEEP_EVENTS:-}" ] && trap 'cp "$work/events" "$KEEP_EVENTS"; cleanup' EXIT

# Xvfb picks a free display and writes its number on descriptor 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "window_idle: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

now() { date +%s.%N; }

# Every window created, mapped or destroyed on the root, stamped as it is read.
stdbuf -oL xev -root -event substructure 2>/dev/null |
  while IFS= read -r line; do
    case "$line" in
      CreateNotify* | MapNotify* | DestroyNotify*) echo "$(now) ${line%% event*}" ;;
    esac
  done >"$work/events" &
xev_pid=$!
sleep 0.5  # xev is listening

ticks=$(getconf CLK_TCK)
start=$(now)
"$binary" --data-dir "$work/data" "$@" >"$work/game.log" 2>&1 &
game_pid=$!

cpu_seconds() {  # utime + stime of the game, in seconds
  awk -v t="$ticks" '{ sub(/^.*\) /, ""); print ($12 + $13) / t }' "/proc/$game_pid/stat"
}

# CPU samples every 50 ms until the still period is over.
end=$(awk -v a="$start" -v b="$settle" -v c="$still" 'BEGIN { printf "%.3f", a + b + c }')
: >"$work/samples"
while kill -0 "$game_pid" 2>/dev/null; do
  t=$(now)
  awk -v t="$t" -v s="$start" -v c="$(cpu_seconds)" 'BEGIN { printf "%.3f %s\n", t - s, c }' >>"$work/samples"
  awk -v t="$t" -v e="$end" 'BEGIN { exit !(t >= e) }' && break
  sleep 0.05
done
kill -0 "$game_pid" 2>/dev/null || { echo "window_idle: the game ended early:" >&2; tail "$work/game.log" >&2; exit 1; }
kill -TERM "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""
sleep 0.2

awk -v start="$start" '
  $2 == "CreateNotify" { created++ }
  $2 == "MapNotify" { mapped++; if (!first) first = $1; last = $1 }
  $2 == "DestroyNotify" { destroyed++ }
  END {
    if (first) printf "first window mapped:      %.0f ms after start\n", (first - start) * 1000
    else print "first window mapped:      never"
    if (mapped > 1) printf "last window mapped:       %.0f ms after start\n", (last - start) * 1000
    printf "windows created / mapped: %d / %d (destroyed by the end: %d)\n", created, mapped, destroyed
  }' "$work/events"

awk -v settle="$settle" -v still="$still" -v pct="$idle_percent" '
  { t[NR] = $1; c[NR] = $2; n = NR }
  END {
    # Idle: the first sample from which the next second costs less than pct% of a core.
    for (i = 1; i <= n && !idleAt; i++)
      for (j = i; j <= n; j++)
        if (t[j] - t[i] >= 1) {
          if ((c[j] - c[i]) / (t[j] - t[i]) < pct / 100) { idleAt = t[i]; idleCpu = c[i] }
          break
        }
    if (idleAt) printf "CPU to idle:              %.2f s of CPU, idle %.2f s after start\n", idleCpu, idleAt
    else printf "CPU to idle:              never idle (under %s%% of a core for 1 s)\n", pct
    for (i = 1; i <= n; i++) if (t[i] >= settle) { a = i; break }
    if (a && t[n] > t[a]) {
      printf "screen left alone:        %.3f s of CPU over %.1f s (%.2f%% of a core)\n",
             c[n] - c[a], t[n] - t[a], 100 * (c[n] - c[a]) / (t[n] - t[a])
    }
    printf "total:                    %.2f s of CPU in %.1f s\n", c[n], t[n]
  }' "$work/samples"
