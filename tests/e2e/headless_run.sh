#!/usr/bin/env bash
# The real binary, headless: a run leaves its keys in the save, bad input exits 2 and loses
# nothing, a save that is not one is moved aside, and a save held by a running game is refused
# by any name.
set -u
game=$1
scenes=$2
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
key() { sqlite3 "$work/save.db" "SELECT value FROM prefs WHERE key = '$1'"; }

"$game" --headless --scene "$scenes/demo.json" --save "$work/save.db" --seconds 3 >"$work/out" 2>&1 \
    || fail "headless run exited $?"
[ "$(key DemoTicks)" = "2" ] || fail "DemoTicks after 3 s is '$(key DemoTicks)', expected 2"
grep -q "Stopped after 180 frames" "$work/out" || fail "no summary line: $(cat "$work/out")"

"$game" --headless --scene "$scenes/demo.json" --save "$work/save.db" --seconds 2 >/dev/null 2>&1
[ "$(key DemoTicks)" = "3" ] || fail "a second run did not continue from the save"

# The default scene is the game: a fresh save after 5 s holds its first keys.
"$game" --headless --save "$work/game.db" --seconds 5 >/dev/null 2>&1 || fail "game scene run exited $?"
game_key() { sqlite3 "$work/game.db" "SELECT value || ':' || typeof(value) FROM prefs WHERE key = '$1'"; }
for expected in NumberWave=1:integer AllAttempts=1:integer NoInter=1:integer \
                DamageResistance=1.0:real CurrentBuild=0:integer; do
    name=${expected%%=*}
    [ "$(game_key "$name")" = "${expected#*=}" ] || fail "$name is '$(game_key "$name")', expected ${expected#*=}"
done

# By touch on a 540 x 960 screen: the first start's Accept, the pause button, then the pause
# window's Quit. The game ends there, with status 0 and the acceptance saved.
printf '%s\n' "stackfort-pointer-events 1" "screen 540 960" \
    "30 1 270 335 down" "32 1 270 335 up" "90 1 502 872 down" "92 1 502 872 up" \
    "150 1 270 387 down" "152 1 270 387 up" >"$work/quit.txt"
"$game" --headless --input "$work/quit.txt" --save "$work/quit.db" --seconds 60 >"$work/quit" 2>&1 \
    || fail "quitting from the pause window exited $?: $(tail -3 "$work/quit")"
quit_frames=$(sed -n 's/^Stopped after \([0-9]*\) frames.*/\1/p' "$work/quit")
[ "${quit_frames:-3600}" -lt 600 ] || fail "Quit did not end the game: $(tail -1 "$work/quit")"
[ "$(sqlite3 "$work/quit.db" "SELECT value FROM prefs WHERE key = 'PrivacyPolicy'")" = "1" ] \
    || fail "the accepted terms were not saved by the time the game quit"

for bad in "--frames nope" "--frames -3" "--seed -1" "--seconds nan" "--seconds inf" "--at 2"; do
    "$game" --headless $bad >"$work/bad" 2>&1
    [ $? -eq 2 ] || fail "'$bad' must exit 2"
    [ -s "$work/bad" ] || fail "'$bad' must say what is wrong"
done
"$game" --version >"$work/version" 2>&1 || fail "--version exited $?"
grep -Eq '^stackfort [0-9]+\.[0-9]+\.[0-9]+$' "$work/version" || fail "--version printed: $(cat "$work/version")"

# An installed program finds the scenes of its prefix first: here a prefix whose game scene is
# the demo.
mkdir -p "$work/prefix/bin" "$work/prefix/share/stackfort/scenes"
cp "$game" "$work/prefix/bin/"
cp "$scenes/loading.json" "$work/prefix/share/stackfort/scenes/"
cp "$scenes/demo.json" "$work/prefix/share/stackfort/scenes/game.json"
"$work/prefix/bin/$(basename "$game")" --headless --save "$work/installed.db" --seconds 3 \
    >"$work/installed" 2>&1 || fail "the installed program exited $?: $(tail -3 "$work/installed")"
[ -n "$(sqlite3 "$work/installed.db" "SELECT value FROM prefs WHERE key = 'DemoTicks'")" ] \
    || fail "the installed program did not play its prefix's scenes"

# With no display and no limit, the program shows a bounded demonstration and ends by itself.
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 120 "$game" --save "$work/demo.db" \
    >"$work/demo" 2>&1 || fail "the run with no display exited $?: $(tail -3 "$work/demo")"
grep -q "No display found" "$work/demo" || fail "the run with no display did not say so"
grep -q "Stopped after 7200 frames" "$work/demo" || fail "no demonstration summary: $(tail -3 "$work/demo")"
[ "$(grep -c '^\[' "$work/demo")" -le 130 ] || fail "more progress lines than wall-clock seconds"

echo '{"objects": [{"name": "A", "components": [{"type": "Nope"}]}]}' >"$work/broken.json"
"$game" --headless --scene "$work/broken.json" --save "$work/save.db" --seconds 1 >"$work/err" 2>&1
[ $? -eq 2 ] || fail "a broken scene must exit 2"
grep -q 'A: unknown component type "Nope"' "$work/err" || fail "broken scene message: $(cat "$work/err")"
[ "$(key DemoTicks)" = "3" ] || fail "a broken scene changed the save"

timeout 20 "$game" --headless --input /dev/zero --save "$work/zero.db" --seconds 1 >"$work/zero" 2>&1
[ $? -eq 2 ] || fail "--input /dev/zero must exit 2 at once"
grep -q '/dev/zero:1: not a pointer recording' "$work/zero" || fail "--input /dev/zero said: $(head -c 300 "$work/zero")"

# An empty file holds no progress: it is no save yet, and nothing is said or moved aside.
: >"$work/empty.db"
"$game" --headless --scene "$scenes/demo.json" --save "$work/empty.db" --seconds 2 >"$work/empty" 2>&1 \
    || fail "a run on an empty save file exited $?"
grep -q "could not be used" "$work/empty" && fail "an empty save file was reported: $(cat "$work/empty")"
ls "$work" | grep -q '^empty\.db\.corrupt-' && fail "an empty save file was moved aside"
[ -n "$(sqlite3 "$work/empty.db" "SELECT value FROM prefs WHERE key = 'DemoTicks'")" ] \
    || fail "the run on an empty save file kept nothing"

# A game killed while it starts a fresh save leaves none or a whole one.
for delay in 0 0.002 0.005 0.01 0.015 0.02 0.03 0.05; do
    rm -f "$work/new.db"
    "$game" --headless --scene "$scenes/demo.json" --save "$work/new.db" >/dev/null 2>&1 &
    sleep $delay
    kill -KILL $! 2>/dev/null
    wait $! 2>/dev/null
    "$game" --headless --scene "$scenes/demo.json" --save "$work/new.db" --seconds 1 >"$work/new" 2>&1 \
        || fail "the start after a kill at $delay s exited $?"
    grep -q "could not be used" "$work/new" && fail "a kill at $delay s left a broken save: $(cat "$work/new")"
done
ls "$work" | grep -q '^new\.db\.corrupt-' && fail "a save killed while starting was moved aside"

# A prefs table of another shape is another program's: it is kept aside, not played over.
sqlite3 "$work/text.db" "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"
"$game" --headless --scene "$scenes/demo.json" --save "$work/text.db" --seconds 2 >"$work/text" 2>&1 \
    || fail "a run on a foreign prefs table exited $?"
grep -q "could not be used (its prefs table has another shape). It was moved aside to $work/text.db.corrupt-" \
    "$work/text" || fail "a foreign prefs table was not reported: $(cat "$work/text")"
[ "$(sqlite3 "$work/text.db" "SELECT typeof(value) FROM prefs WHERE key = 'DemoTicks'")" = integer ] \
    || fail "the fresh save after a foreign prefs table does not hold integers"

"$game" --headless --scene "$scenes/demo.json" --save "$work/save.db" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do [ -e "$work/save.db-wal" ] && break; sleep 0.1; done
sleep 0.5
ln -s save.db "$work/symlink.db"
ln "$work/save.db" "$work/hardlink.db"
for name in save.db symlink.db hardlink.db; do
    "$game" --headless --scene "$scenes/demo.json" --save "$work/$name" --seconds 1 >"$work/busy" 2>&1
    [ $? -eq 2 ] || fail "a save in use must exit 2 when reached as $name"
    grep -q "in use by another running Stackfort" "$work/busy" || fail "busy through $name said: $(cat "$work/busy")"
done
kill -TERM $holder
wait $holder || fail "SIGTERM must stop the game cleanly (exit $?)"
[ "$(key DemoTicks)" -gt 3 ] || fail "the stopped game did not keep its progress"

# A stop asked for while the game is still starting ends it cleanly too.
for delay in 0.1 0.2 0.3; do
    "$game" --headless --save "$work/early.db" >/dev/null 2>&1 &
    early=$!
    sleep $delay
    kill -TERM $early
    wait $early || fail "SIGTERM $delay s after the start must exit cleanly (exit $?)"
done
"$game" --headless --save '' --seconds 1 >"$work/nosave" 2>&1
[ $? -eq 2 ] || fail "an empty --save must exit 2"

echo "headless e2e: $failures failure(s)"
[ $failures -eq 0 ]
