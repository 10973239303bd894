# Shared by the e2e runs of the game scene: saves written key by key, and the numbers of the
# headless run's summary line. Sourced; the caller sets `work`.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# key SAVE NAME: the saved value, empty when absent.
key() { sqlite3 "$1" "SELECT value FROM prefs WHERE key = '$2'"; }

# new_save SAVE NAME=VALUE...: a save holding only these integer keys (the game adds the rest).
new_save() {
    local save=$1
    shift
    rm -f "$save" "$save"-*
    sqlite3 "$save" "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
    local pair
    for pair in "$@"; do
        sqlite3 "$save" "INSERT OR REPLACE INTO prefs VALUES('${pair%%=*}', ${pair#*=})"
    done
}

# summary OUT: the summary line of a run's output.
summary() { grep '^Stopped after' "$1" | tail -1; }

# number OUT WORDS: the number after WORDS in the summary ("army", "fallen player", "wave").
number() { summary "$1" | sed -n "s/.*[ ,(]$2 \(-\{0,1\}[0-9][0-9.]*\).*/\1/p"; }

# loading_frames OUT: the frames before play began (the loading scene's).
loading_frames() {
    summary "$1" | sed -n 's/^Stopped after \([0-9]*\) frames ([0-9.]* s, \([0-9]*\) of them played).*/\1 \2/p' |
        { read -r all played && echo $((all - played)); }
}

# events SAVE: the save's event log, one event a line.
events() { "$game" --events --save "$1"; }
