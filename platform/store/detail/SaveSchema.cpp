#include "platform/store/detail/SaveSchema.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/detail/SqliteRows.h"

namespace stackfort {

namespace {

struct SchemaObject {
    std::string type;  // table, index, view or trigger
    std::string name;
    std::string table;  // the table an index or trigger belongs to; a table's or view's own name
    std::string sql;    // empty for the indexes SQLite makes for a key
};

// SQLite compares names without regard to ASCII case.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool IsPrefs(std::string_view name) {
    return Lower(name) == "prefs";
}

bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
}

// A quoted token from the opening quote at `at`: its text without the quotes (a doubled closing
// quote stands for one, except inside brackets) and the position after it.
std::pair<std::string, size_t> Unquote(std::string_view sql, size_t at, char close) {
    std::string text;
    size_t i = at + 1;
    while (i < sql.size()) {
        if (sql[i] != close) {
            text += sql[i++];
        } else if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
            text += close;
            i += 2;
        } else {
            return {text, i + 1};
        }
    }
    return {text, i};
}

// The tokens of a statement, so that two spellings of one statement compare equal: keywords and
// names in lower case, names without their quotes, no spaces and no comments. String literals
// keep their quotes and case.
std::vector<std::string> SqlWords(std::string_view sql) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            i = std::min(sql.find('\n', i), sql.size());
        } else if (sql.substr(i, 2) == "/*") {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '"' || c == '`' || c == '[') {
            auto [name, next] = Unquote(sql, i, c == '[' ? ']' : c);
            words.push_back(Lower(name));
            i = next;
        } else if (c == '\'') {
            auto [literal, next] = Unquote(sql, i, '\'');
            words.push_back("'" + literal + "'");
            i = next;
        } else if (IsWordByte(c)) {
            const size_t start = i;
            while (i < sql.size() && IsWordByte(sql[i])) {
                ++i;
            }
            words.push_back(Lower(sql.substr(start, i - start)));
        } else {
            words.emplace_back(1, c);
            ++i;
        }
    }
    return words;
}

int ReadSchema(sqlite3* db, std::vector<SchemaObject>& objects) {
    return ForEachRow(
        db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", [&](sqlite3_stmt* row) {
            objects.push_back(
                {ColumnText(row, 0), ColumnText(row, 1), ColumnText(row, 2), ColumnText(row, 3)});
        });
}

// The columns as SQLite understood the statement; this catches what spelling alone cannot, such
// as a keyword written as a quoted name.
int ReadColumns(sqlite3* db, std::vector<std::string>& columns) {
    // Rows of table_xinfo: cid, name, type, notnull, default, pk, hidden.
    return ForEachRow(db, "PRAGMA table_xinfo(prefs)", [&](sqlite3_stmt* row) {
        std::string column;
        for (int i = 1; i <= 6; ++i) {
            column += Lower(ColumnText(row, i)) + (i < 6 ? "|" : "");
        }
        columns.push_back(column);
    });
}

// Objects that are not SQLite's own bookkeeping (sqlite_sequence, sqlite_stat1, key indexes).
bool IsUserObject(const SchemaObject& object) {
    return !Lower(object.name).starts_with("sqlite_");
}

using Objects = std::vector<SchemaObject>;

Objects::const_iterator FindPrefs(const Objects& objects) {
    return std::find_if(objects.begin(), objects.end(),
                        [](const auto& object) { return IsPrefs(object.name); });
}

// Everything but the columns as SQLite reads them.
std::string JudgeObjects(const Objects& objects) {
    const auto trigger = std::find_if(objects.begin(), objects.end(),
                                      [](const auto& object) { return object.type == "trigger"; });
    if (trigger != objects.end()) {
        return "it has a trigger (" + trigger->name + ")";
    }
    const auto prefs = FindPrefs(objects);
    if (prefs == objects.end()) {
        return std::any_of(objects.begin(), objects.end(), IsUserObject)
                   ? "it has tables but no prefs table"
                   : "";
    }
    if (prefs->type != "table") {
        return "its prefs is a " + prefs->type + ", not a table";
    }
    for (const SchemaObject& object : objects) {
        if (object.type == "index" && IsPrefs(object.table) && !object.sql.empty()) {
            return "it has another index on prefs (" + object.name + ")";
        }
    }
    if (SqlWords(prefs->sql) != SqlWords(kPrefsTable)) {
        return "its prefs table has another shape";
    }
    return "";
}

}  // namespace

int CheckSaveSchema(sqlite3* db, std::string& reason) {
    Objects objects;
    int rc = ReadSchema(db, objects);
    if (rc != SQLITE_OK) {
        return rc;
    }
    reason = JudgeObjects(objects);
    if (!reason.empty() || FindPrefs(objects) == objects.end()) {
        return SQLITE_OK;
    }
    std::vector<std::string> columns;
    rc = ReadColumns(db, columns);
    const std::vector<std::string> expected = {"key|text|1||1|0", "value||1||0|0"};
    if (rc == SQLITE_OK && columns != expected) {
        reason = "its prefs table has another shape";
    }
    return rc;
}

}  // namespace stackfort
