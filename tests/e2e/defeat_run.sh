#!/usr/bin/env bash
# A lost wave on the real game scene, headless. From a save at wave 1 whose first barracks trains
# nobody and whose hero has 3 health, the first wave's enemies kill the hero: the lose window
# shows over a frozen game. Tapped through recorded input at the frame the window stands: the
# advert button revives the hero with its saved health when adverts play and does nothing when
# they fail; the other button restarts the wave, one attempt later. The built-in player revives
# once a wave and restarts at the next defeat.
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_lib.sh"

new_save "$work/start.db" NumberWave=1 AllAttempts=1 PrivacyPolicy=1 BuildBarracks0=1 FirstOpenBarracksBuilding0=1 \
    CapacityMeleeSoldier=0 CapacityMeleeSoldierAD=0 CostMeleeSoldier=40 Health=3
# run NAME ARGS...: the game on a copy of the start, output in $work/NAME.out.
run() {
    local name=$1
    shift
    cp "$work/start.db" "$work/$name.db"
    "$game" --headless --save "$work/$name.db" "$@" >"$work/$name.out" 2>&1 ||
        fail "the $name run exited $?: $(tail -3 "$work/$name.out")"
}
has() { summary "$work/$1.out" | grep -q "$2"; }

run lost --seconds 90
has lost ', wave 1, ' || fail "the defeat is not in wave 1: $(summary "$work/lost.out")"
has lost ', lose window, time scale 0,' || fail "no lose window over a frozen game: $(summary "$work/lost.out")"
has lost ', hero down' || fail "the hero stands: $(summary "$work/lost.out")"
at=$(number "$work/lost.out" "s,")  # the frame of play the window stands at, where the taps go
loading=$(loading_frames "$work/lost.out")
attempts=$(key "$work/lost.db" AllAttempts)

# tap NAME X Y: a recording that taps (X, Y) of a 540 x 960 screen at that frame.
tap() {
    printf '%s\n' "stackfort-pointer-events 1" "screen 540 960" "$at 1 $2 $3 down" \
        "$((at + 2)) 1 $2 $3 up" >"$work/$1.txt"
}
tap revive 270 415
tap restart 270 330
# Just after the tap: the hero stands again where the enemies are.
run revived --input "$work/revive.txt" --ads instant --frames $((loading + at + 4))
has revived ', lose window' && fail "the revive left the lose window up: $(summary "$work/revived.out")"
has revived ', time scale' && fail "the revive left the game frozen: $(summary "$work/revived.out")"
has revived ", hero health $(key "$work/revived.db" Health)[,;]" ||
    fail "the hero is not back with its saved health: $(summary "$work/revived.out")"
has revived 'countdown [0-9]' || fail "no countdown sends the armies again: $(summary "$work/revived.out")"

run refused --input "$work/revive.txt" --ads fail --frames $((loading + at + 60))
has refused ', lose window, time scale 0,' || fail "a failed advert closed the window: $(summary "$work/refused.out")"
has refused ', hero down' || fail "a failed advert revived the hero: $(summary "$work/refused.out")"

run restarted --input "$work/restart.txt" --frames $((loading + at + 60))
has restarted ', lose window' && fail "the restart left the lose window up"
has restarted ', wave 1, countdown 2[0-9.]* s,' || fail "the wave did not start again: $(summary "$work/restarted.out")"
has restarted ', hero health 3[,;]' || fail "the restarted hero: $(summary "$work/restarted.out")"
[ "$(key "$work/restarted.db" NumberWave)" = 1 ] || fail "the restart moved the wave on"
[ "$(key "$work/restarted.db" AllAttempts)" = $((attempts + 1)) ] ||
    fail "AllAttempts after the restart is $(key "$work/restarted.db" AllAttempts), not $((attempts + 1))"
events "$work/restarted.db" | grep -q " wave 1 level_finish .*\"level_count\":$attempts,.*\"result\":\"Lose\"" ||
    fail "no level-finish event for the lost wave: $(events "$work/restarted.db" | grep level_)"

# The built-in player: one revive (a rewarded advert) before the first restart, none after it.
run player --autoplay --seconds 300
outcomes=$(events "$work/player.db" | sed -n 's/.*"sim-rewarded.*/advert/p; s/.*"result":"\(Lose\)".*/\1/p' | paste -sd ' ')
echo "$outcomes" | grep -Eq '^advert Lose( Lose)+$' ||
    fail "the player's adverts and defeats: '$outcomes', expected one advert, then defeats only"
[ "$(key "$work/player.db" AllAttempts)" -ge $((attempts + 2)) ] 2>/dev/null ||
    fail "the player did not restart twice: AllAttempts $(key "$work/player.db" AllAttempts)"

echo "defeat e2e: the window stands at frame $at of play; $failures failure(s)"
[ $failures -eq 0 ]
