#!/usr/bin/env bash
# The real binary in a window on a virtual display: the screenshot of the frame at 1 s of game
# time (0.25 s after the loading scene) shows the lit scene and the user interface's label where
# the scene puts it; one at 0.4 s shows the loading scene.
set -u
game=$1
checker=$2
scene=$3
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: skipping the windowed run"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Display and sound drivers loaded at run time keep allocations the leak checker cannot
# attribute; the unit tests check our own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$game" --scene "$scene" --save "$work/save.db" --screenshot "$work/shot.png" --at 1 \
    --seconds 1.5 >"$work/out" 2>&1 || fail "the windowed run exited $?: $(cat "$work/out")"
grep -q "Screenshot $work/shot.png" "$work/out" || fail "no screenshot reported: $(cat "$work/out")"
[ -s "$work/shot.png" ] || fail "no screenshot written"

# The window is 540x960; the title label (magenta) spans x 45..495, y 110..190; the red keep
# stands in the middle of the view; the blue guard west of it (x < 0) shows on the left, as the
# camera looks along +Z with +X to the right.
if [ -s "$work/shot.png" ]; then
    "$checker" "$work/shot.png" --size 540x960 --varied 200 \
        --colour ff00ff 40 45 100 495 200 400 \
        --outside ff00ff 40 45 100 495 200 20 \
        --dominant r 60 170 330 370 630 4000 \
        --dominant b 60 0 350 220 750 1500 \
        || fail "the screenshot does not show the scene and its label"
fi

# Every run opens on the loading scene: its bar (orange, x 94..446 when full) fills over 0.75 s
# of real time over the dark backdrop, and no black window came first. The frame taken is the
# first at 0.4 s or later; on a slow machine that is later, so the bar's end is worked out from
# the time the frame reports.
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$game" --scene "$scene" --save "$work/save.db" --screenshot "$work/loading.png" --at 0.4 \
    --seconds 0.5 >"$work/loading" 2>&1 || fail "the loading run exited $?: $(cat "$work/loading")"
taken=$(sed -n 's/^Screenshot .* at \([0-9.]*\) s$/\1/p' "$work/loading")
if [ -s "$work/loading.png" ] && [ -n "$taken" ]; then
    read -r filled beyond < <(awk -v t="$taken" 'BEGIN {
        f = t / 0.75; if (f > 0.9) f = 0.9; end = 94 + 352 * f
        printf "%d %d\n", end - 25, end + 15 }')
    "$checker" "$work/loading.png" --size 540x960 \
        --colour 1d2b3a 12 0 0 540 200 50000 \
        --colour f29a2e 40 95 548 "$filled" 572 2000 \
        --outside f29a2e 40 90 540 "$beyond" 580 20 \
        || fail "the frame at $taken s does not show the loading scene with its bar under way"
else
    fail "no loading screenshot written: $(cat "$work/loading")"
fi

echo "screenshot e2e: $failures failure(s)"
[ $failures -eq 0 ]
