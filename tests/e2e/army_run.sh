#!/usr/bin/env bash
# The armies on the real game scene, headless. From a save whose first barracks the built-in
# player has built, two minutes with the hero left alone train the barracks' units, start a
# wave after the countdown and see enemy units fall. The same checks on a save without the
# barracks fail, every one.
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_lib.sh"

# army_checks SAVE OUT: prints what the run from SAVE did not show; returns how many.
army_checks() {
    local save=$1 out=$2 missing=0
    [ "$(number "$out" army)" -gt 0 ] 2>/dev/null || { echo "no unit trained"; missing=$((missing + 1)); }
    [ "$(key "$save" IsActiveWave)" = 1 ] || { echo "no countdown ran (IsActiveWave '$(key "$save" IsActiveWave)')"; missing=$((missing + 1)); }
    # A wave is on, or one was won already.
    summary "$out" | grep -q ', battle' || [ "$(number "$out" wave)" -ge 2 ] ||
        { echo "no wave started"; missing=$((missing + 1)); }
    [ "$(number "$out" "fallen player [0-9]* enemy")" -gt 0 ] 2>/dev/null ||
        { echo "no enemy unit fell"; missing=$((missing + 1)); }
    return $missing
}

# The first barracks is the third site of the build order; the player has built it well before.
"$game" --headless --autoplay --save "$work/built.db" --seconds 50 >"$work/prepare" 2>&1 ||
    fail "the preparing run exited $?: $(tail -3 "$work/prepare")"
[ "$(key "$work/built.db" BuildBarracks0)" = 1 ] ||
    fail "the built-in player did not build the first barracks in 50 s: $(summary "$work/prepare")"

"$game" --headless --save "$work/built.db" --seconds 120 >"$work/army" 2>&1 ||
    fail "the run exited $?: $(tail -3 "$work/army")"
army_checks "$work/built.db" "$work/army" >"$work/missing" ||
    fail "with the first barracks: $(paste -sd ';' "$work/missing") in: $(summary "$work/army")"

# Without the barracks nothing trains, no countdown comes and no wave is fought.
new_save "$work/bare.db" PrivacyPolicy=1
"$game" --headless --save "$work/bare.db" --seconds 120 >"$work/bare" 2>&1 ||
    fail "the run without barracks exited $?"
army_checks "$work/bare.db" "$work/bare" >/dev/null
[ $? -eq 4 ] || fail "without the barracks every check must fail: $(summary "$work/bare")"

echo "army e2e: $failures failure(s)"
[ $failures -eq 0 ]
