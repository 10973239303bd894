#pragma once

#include <string>

struct sqlite3;

namespace stackfort {

// The documented save format, and nothing else in the prefs table: no other type, constraint,
// index or trigger that would change what a write stores or whether it goes through. Values carry
// their own SQLite type: INTEGER or REAL.
inline constexpr const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";
inline constexpr const char* kCreatePrefsTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)";

// The analytics event log. Rows go in with INSERT OR IGNORE, so an index or constraint that
// another program added can drop an event but never turn the frame's commit away.
inline constexpr const char* kCreateEventsTable =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
    "wave INTEGER NOT NULL, name TEXT NOT NULL, parameters TEXT NOT NULL)";

// Judges the schema of an open database. `reason` stays empty for a save, and for a database
// that holds nothing yet (it gets its prefs table at open); otherwise it says, for the player,
// why the file belongs to something else. Other tables may share the file with the prefs table;
// triggers may not. Returns the SQLite result code of reading the schema.
int CheckSaveSchema(sqlite3* db, std::string& reason);

}  // namespace stackfort
