#!/usr/bin/env bash
# The built-in player on the real game scene, headless: it builds the first sites of the build
# order through the touch stick, and a second run on the same save goes on from there.
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
key() { sqlite3 "$work/save.db" "SELECT value FROM prefs WHERE key = '$1'"; }

"$game" --headless --autoplay --save "$work/save.db" --seconds 20 >"$work/first" 2>&1 \
    || fail "first run exited $?: $(tail -3 "$work/first")"
[ "$(key BuildMine)" = "1" ] || fail "the first site is not built after 20 s (state '$(key BuildMine)')"
first_cursor=$(key CurrentBuild)
[ "${first_cursor:-0}" -ge 1 ] || fail "the build order did not move on (CurrentBuild '$first_cursor')"

"$game" --headless --autoplay --save "$work/save.db" --seconds 240 >"$work/second" 2>&1 \
    || fail "second run exited $?: $(tail -3 "$work/second")"
[ "$(key BuildMine)" = "1" ] || fail "the first site was lost by the second run"
[ "$(key currentResourceBuildMine)" = "10" ] || fail "the first site was filled again"
[ "$(key BuildExchanger)" = "1" ] || fail "the second site is not built after 260 s in all"
[ "$(key CurrentBuild)" -gt "$first_cursor" ] || fail "the second run did not continue the build order"
# The last site of the build order is the town hall, whose guidance leads to the mine's pile: the
# player collects there, which starts the exchange tutorial, and follows the tutorial's finger in
# the exchanger's window to its seven-fold exchange (which ends it: 2).
[ "$(key BuildTownHall)" = "1" ] || fail "the upgrade buildings are not all built after 260 s"
[ "$(key MainBuildActivate)" = "0" ] || fail "the guidance did not take the hero to the mine's pile"
[ "$(key TutorialFinger)" = "2" ] ||
    fail "the exchange tutorial was not started and followed (TutorialFinger '$(key TutorialFinger)')"
"$game" --events --save "$work/save.db" | grep -q '"step_name":"exchange_resource_x7"' ||
    fail "no seven-fold exchange in the event log"

# What the built-in player touched, recorded and replayed on a fresh save, plays the same game.
"$game" --headless --autoplay --record "$work/touches.txt" --save "$work/recorded.db" --seconds 30 \
    >/dev/null 2>&1 || fail "recording run exited $?"
"$game" --headless --input "$work/touches.txt" --save "$work/replayed.db" --seconds 30 \
    >/dev/null 2>&1 || fail "replay run exited $?"
dump() { sqlite3 "$1" "SELECT key, value FROM prefs ORDER BY key"; }
[ "$(wc -l <"$work/touches.txt")" -gt 10 ] || fail "nothing was recorded"
[ "$(dump "$work/recorded.db")" = "$(dump "$work/replayed.db")" ] \
    || fail "the replay ended elsewhere: $(diff <(dump "$work/recorded.db") <(dump "$work/replayed.db") | head -5)"

echo "autoplay e2e: $failures failure(s)"
[ $failures -eq 0 ]
