#!/usr/bin/env bash
# The built-in player for a long game from a fresh save, headless (2 hours of game time unless
# the second argument says otherwise): it reaches wave 3 at least, and the run's watchdog never
# finds the game standing still (no countdown, no battle and no window for the player) for more
# than a few seconds, nor a battle in which nobody falls for more than a minute; on the way it has
# spent on every kind of upgrade (each level key above its first level). The same checks on a
# run without the player fail.
set -u
game=$1
seconds=${2:-7200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_lib.sh"

# long_checks SAVE OUT: prints what the run from SAVE did not show; returns how many.
long_checks() {
    local save=$1 out=$2 missing=0
    [ "$(key "$save" NumberWave)" -ge 3 ] 2>/dev/null ||
        { echo "wave $(key "$save" NumberWave) reached, not 3"; missing=$((missing + 1)); }
    local stall lull
    stall=$(number "$out" "longest stall")
    lull=$(number "$out" "longest battle lull")
    awk -v s="$stall" 'BEGIN { exit !(s != "" && s <= 5) }' ||
        { echo "the game stood still for '$stall' s"; missing=$((missing + 1)); }
    awk -v l="$lull" 'BEGIN { exit !(l != "" && l <= 60) }' ||
        { echo "a battle stood still for '$lull' s"; missing=$((missing + 1)); }
    local level
    for level in LevelMine LevelHospital LevelMainBuild LevelDamage LevelArmour \
        LevelTurretBuildingWest; do
        [ "$(key "$save" $level)" -ge 2 ] 2>/dev/null ||
            { echo "$level at '$(key "$save" $level)'"; missing=$((missing + 1)); }
    done
    [ "$(key "$save" CapacityMeleeSoldier)" -ge 4 ] 2>/dev/null ||
        { echo "no barracks place bought"; missing=$((missing + 1)); }
    return $missing
}

"$game" --headless --autoplay --seed 1 --save "$work/long.db" --seconds "$seconds" >"$work/long" 2>&1 ||
    fail "the long run exited $?: $(tail -3 "$work/long")"
long_checks "$work/long.db" "$work/long" >"$work/missing" ||
    fail "$(paste -sd ';' "$work/missing") in: $(summary "$work/long")"

# Left alone, a fresh game never starts a countdown: nothing to watch, no wave reached.
"$game" --headless --save "$work/alone.db" --seconds 120 >"$work/alone" 2>&1 || fail "the run alone exited $?"
long_checks "$work/alone.db" "$work/alone" >/dev/null
[ $? -eq 10 ] || fail "a game left alone must fail every check: $(summary "$work/alone")"

echo "long e2e: $(summary "$work/long" | sed 's/^Stopped after [0-9]* frames (//; s/,.*wave/: wave/; s/,.*;/;/'); $failures failure(s)"
[ $failures -eq 0 ]
