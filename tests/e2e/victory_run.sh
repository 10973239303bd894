#!/usr/bin/env bash
# The built-in player wins the first wave from a fresh save (seed 1, headless, adverts at once)
# within 15 minutes of game time. The runs are deterministic, so the frame of the win is found by
# halving and those of the win window frame by frame; the saved keys, the event log and the
# summary are read just before and just after each.
set -u
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/game_lib.sh"

# play N: a fresh save played for N frames; the save is $work/N.db, the output $work/N.out.
play() {
    rm -f "$work/$1.db"*
    "$game" --headless --autoplay --seed 1 --save "$work/$1.db" --frames "$1" >"$work/$1.out" 2>&1 ||
        fail "the run of $1 frames exited $?: $(tail -3 "$work/$1.out")"
}
won() { play "$1" && [ "$(key "$work/$1.db" NumberWave)" -ge 2 ] 2>/dev/null; }
window_up() { play "$1" && summary "$work/$1.out" | grep -q ', win window'; }
# first LOW HIGH TEST: the first frame after LOW, up to HIGH, at which TEST holds (it holds from
# there on).
first() {
    local low=$1 high=$2 middle
    while [ $((high - low)) -gt 1 ]; do
        middle=$(((low + high) / 2))
        if $3 $middle; then high=$middle; else low=$middle; fi
    done
    echo $high
}

limit=$((15 * 60 * 60))
won $limit || { fail "wave 1 is not won within 15 minutes: $(summary "$work/$limit.out")"; exit 1; }
won=$(first 0 $limit won)
low=$((won - 1))

level_events() { events "$1" | grep -E ' level_(start|finish) ' | sed 's/^[^ ]* //'; }
[ -z "$(level_events "$work/$low.db" | grep level_finish)" ] ||
    fail "a level finished before the win: $(level_events "$work/$low.db")"
[ "$(key "$work/$low.db" NumberWave)" = 1 ] || fail "the wave moved on before the win"
expected='wave 1 level_start {"level_number":1,"level_name":"01_name","level_count":0,"level_loop":1}
wave 1 level_finish {"level_number":1,"level_name":"01_name","level_count":0,"level_loop":1,"result":"Win"}
wave 2 level_start {"level_number":2,"level_name":"01_name","level_count":1,"level_loop":1}'
[ "$(level_events "$work/$won.db")" = "$expected" ] ||
    fail "the level events of the win: $(level_events "$work/$won.db")"
[ "$(key "$work/$won.db" NumberWave)" = 2 ] || fail "NumberWave after the win: $(key "$work/$won.db" NumberWave)"
# A first start saves attempt 1 but counts from 0 (the events' level_count): the win makes it 1.
[ "$(key "$work/$won.db" AllAttempts)" = 1 ] || fail "AllAttempts after the win: $(key "$work/$won.db" AllAttempts)"

# The win window opens 3 s after the win and the player claims at once with the advert button:
# three times 50 coins, paid as the window closes. Frame by frame from just before 3 s.
opened=$((won + 175))
while ! window_up $opened && [ $opened -lt $((won + 200)) ]; do opened=$((opened + 1)); done
[ $((opened - won)) -ge 179 ] && [ $((opened - won)) -le 181 ] ||
    fail "the win window opened $((opened - won)) frames after the win, not 3 s"
claimed=$opened
while window_up $claimed && [ $claimed -lt $((opened + 10)) ]; do claimed=$((claimed + 1)); done
[ $claimed -lt $((opened + 10)) ] || fail "the player left the win window up"
paid=$(($(key "$work/$claimed.db" Money) - $(key "$work/$((claimed - 1)).db" Money)))
[ $paid -eq 150 ] || fail "the claim paid $paid coins, not 150: $(summary "$work/$claimed.out")"

echo "victory e2e: won at frame $won, claimed at $claimed; $failures failure(s)"
[ $failures -eq 0 ]
