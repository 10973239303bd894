#!/usr/bin/env bash
# The real binary, headless: a run leaves its keys in the save, bad input exits 2 and loses
# nothing, and a save held by a running game is refused.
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

"$game" --headless --scene "$scenes/demo.json" --save "$work/save.db" >/dev/null 2>&1 &
holder=$!
for _ in $(seq 50); do [ -e "$work/save.db.lock" ] && break; sleep 0.1; done
sleep 0.5
"$game" --headless --scene "$scenes/demo.json" --save "$work/save.db" --seconds 1 >"$work/busy" 2>&1
[ $? -eq 2 ] || fail "a save in use must exit 2"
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
