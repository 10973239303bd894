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

"$game" --headless --frames nope >/dev/null 2>&1
[ $? -eq 2 ] || fail "bad arguments must exit 2"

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

echo "headless e2e: $failures failure(s)"
[ $failures -eq 0 ]
