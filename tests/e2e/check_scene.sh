#!/usr/bin/env bash
# --check-scene on the real binary: the game scene loads clean with no save touched, and a broken
# scene lists every error with its file, object path and field, then exits 2.
set -u
game=$1
scenes=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export XDG_DATA_HOME="$work/data"

"$game" --check-scene "$scenes/game.json" >"$work/ok" 2>&1
status=$?
[ $status -eq 0 ] || fail "the game scene must check clean (exit $status): $(head -5 "$work/ok")"
[ "$(wc -l <"$work/ok")" -eq 1 ] || fail "a clean check prints one line: $(cat "$work/ok")"
grep -q "game.json: OK" "$work/ok" || fail "no OK line: $(cat "$work/ok")"
[ ! -e "$work/data" ] || fail "a check must not open a save: $(find "$work/data")"

mkdir -p "$work/broken/templates"
cat >"$work/broken/templates/Hut.json" <<'JSON'
{"name": "Hut", "children": [{"name": "Door", "components": [{"type": "MeshRenderer"}]}]}
JSON
cat >"$work/broken/scene.json" <<'JSON'
{"objects": [
  {"name": "Camp", "children": [
    {"instance": "Hut", "name": "Hut1", "overrides": {"Door/MeshRenderer.colur": "#ff0000"}},
    {"instance": "Tent", "name": "Tent1"}]},
  {"name": "Sky", "components": [{"type": "Nope"}]}]}
JSON
"$game" --check-scene "$work/broken/scene.json" >"$work/err" 2>&1
status=$?
[ $status -eq 2 ] || fail "a broken scene must exit 2, not $status"
for expected in 'scene.json: Camp/Hut1: override "Door/MeshRenderer.colur": unknown field "colur"' \
                'scene.json: Camp/Tent1.instance: ' \
                'scene.json: Sky: unknown component type "Nope"' \
                '3 error(s)'; do
    grep -qF "$expected" "$work/err" || fail "missing '$expected' in: $(cat "$work/err")"
done
[ ! -e "$work/data" ] || fail "a failed check must not open a save"

echo "check-scene e2e: $failures failure(s)"
[ $failures -eq 0 ]
