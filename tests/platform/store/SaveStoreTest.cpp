/*
 * Exercises the save store against real SQLite files: what a write leaves on disk, when it gets
 * there, and how damaged, foreign, busy or unwritable files are treated. Tests let the store work
 * in a fresh temporary folder and then look at the same file through a second SQLite connection or
 * as raw bytes. Crash and disk-full cases run in forked children, so that a kill or a file size
 * limit strikes only the child while the parent checks what is left. Where a log message is part
 * of the expected behaviour, a LogCapture collects it.
 */
#include "platform/store/SaveStore.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/Log.h"

namespace stackfort {
namespace {

namespace fs = std::filesystem;

// A direct connection to a save file, as the sqlite3 tool would open it.
class RawDatabase {
public:
    // sqlite3_open creates a missing file, which is how WriteSql makes new databases. It hands
    // back a handle even when it fails, and that handle still has to be closed.
    explicit RawDatabase(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK) << file;
    }
    // Closing the last connection to a database in WAL mode folds its log back and deletes it, so
    // the scope of a RawDatabase decides what is on disk afterwards.
    ~RawDatabase() { sqlite3_close(db_); }

    // Runs the statements in order and stops at the first that fails. The failure is recorded, but
    // the test goes on.
    void Execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        // The message comes from SQLite's allocator and must go back to it; after a success it is
        // null, which sqlite3_free ignores.
        sqlite3_free(error);
    }
    // The first column of the first row, or nothing when there is no row.
    std::optional<std::string> Text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> result;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            // Copied here because the text belongs to the statement and is gone after
            // sqlite3_finalize. An SQL NULL becomes an empty string, so nullopt stands for a
            // missing row alone.
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
        return result;
    }
    // The key goes into the SQL as it is, so it must not contain a single quote; callers leave
    // such keys out.
    std::optional<std::string> TypeOf(const std::string& key) {
        return Text("SELECT typeof(value) FROM prefs WHERE key = '" + key + "'");
    }

private:
    sqlite3* db_ = nullptr;
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The same size and seed give the same bytes on every run, as the standard fixes the sequence of
// mt19937. A failure can therefore be repeated.
std::string GarbageBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// A save written by the store itself, with enough keys to span many pages.
void WriteRealSave(const fs::path& file, int keys) {
    auto store = SaveStore::Open(file).store;
    // Leaves this helper only, not the test that called it; the test then goes on without the file
    // it asked for.
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < keys; ++i) {
        store->SetInt("Upgrade" + std::to_string(i), i);
    }
    // Nothing here calls CommitFrame: the values are written when the store closes at the end of
    // the function, and the file is complete once it returns.
    store->SetInt("Gold", 1234);
}

void WriteSql(const fs::path& file, const char* sql) {
    RawDatabase raw(file);
    raw.Execute(sql);
}

constexpr const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";

// A save whose key index misses its last row: the index page is put back as it was before that
// row went in. Only a full integrity check tells.
void WriteSaveWithStaleIndex(const fs::path& file) {
    // Rollback-journal mode puts committed pages into the database file itself, where ReadBytes
    // can find them. In WAL mode they might still sit in the log.
    WriteSql(file, (std::string("PRAGMA journal_mode = DELETE;") + kPrefsTable +
                    "INSERT INTO prefs VALUES ('Wood', 1), ('Stone', 2)")
                       .c_str());
    std::string page;
    size_t offset = 0;
    {
        RawDatabase raw(file);
        const size_t pageSize = std::stoul(*raw.Text("PRAGMA page_size"));
        const size_t root = std::stoul(*raw.Text(
            "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'"));
        // SQLite numbers pages from 1: with pages of 4096 bytes, a root page of 3 starts at byte
        // 8192.
        offset = (root - 1) * pageSize;
        // Taken while the index lists Wood and Stone. Put back after Gold has gone in, it leaves a
        // table of three rows under an index of two.
        page = ReadBytes(file).substr(offset, pageSize);
        raw.Execute("INSERT INTO prefs VALUES ('Gold', 3)");
    }
    // With ios::in added, the existing bytes stay; ios::out by itself would truncate the file, and
    // only this one page is to change.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f << page;
}

// The log of another save, holding its Gold, left where there is no save.
void WriteLogOfAnotherSave(const fs::path& file) {
    const fs::path other = file.parent_path() / "other.db";
    {
        RawDatabase raw(other);
        // Automatic checkpoints are turned off so that the new row stays in the log.
        raw.Execute(std::string("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;") +
                    kPrefsTable + "INSERT INTO prefs VALUES ('Gold', 7)");
        // Copied while the connection is still open, since closing it would fold the log back and
        // delete it.
        fs::copy_file(other.string() + "-wal", file.string() + "-wal");
    }
    // Leaves the copied log alone in the folder, named as if it belonged to a save that does not
    // exist.
    fs::remove(other);
}

// Sorted because directory_iterator promises no order and the caller compares the whole list.
std::vector<std::string> FileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SaveStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "savestore-XXXXXX").string();
        // mkdtemp writes the folder's real name over the XXXXXX in place, so pattern can be used
        // as the path from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "save.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Uses EXPECT throughout, since ASSERT cannot return from a function with a result. After a
    // recorded failure the returned pointer may be null.
    std::unique_ptr<SaveStore> OpenOk() {
        auto opened = SaveStore::Open(file_);
        EXPECT_EQ(opened.status, SaveOpenStatus::Ok) << opened.message;
        EXPECT_NE(opened.store, nullptr);
        return std::move(opened.store);
    }

    // Files named like save.db.corrupt-20261223-121500.
    std::vector<fs::path> FilesAside() const {
        std::vector<fs::path> found;
        const std::string prefix = "save.db.corrupt-";
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix) && IsTimestamp(name.substr(prefix.size()))) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
    // Compares with the shape place by place: a d accepts any digit, anything else must match
    // itself. A timestamp has 15 characters; followed by -wal it has 19 and is refused, so a log
    // moved along with a save is not counted as another save.
    static bool IsTimestamp(const std::string& text) {
        const std::string shape = "dddddddd-dddddd";
        if (text.size() != shape.size()) {
            return false;
        }
        for (size_t i = 0; i < text.size(); ++i) {
            // The cast matters: isdigit is undefined for negative values, which a plain char can
            // hold.
            if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                                : text[i] != shape[i]) {
                return false;
            }
        }
        return true;
    }

    fs::path dir_;
    fs::path file_;
};

// --- Values ------------------------------------------------------------------------------------

TEST_F(SaveStoreTest, ValuesSurviveReopenWithTheirSqliteTypes) {
    // Gold and gold must stay two keys, and both the empty key and one with quotes and a non-ASCII
    // letter are legal.
    const std::vector<std::pair<std::string, int>> ints = {{"Gold", 250},    {"gold", -3},
                                                           {"Min", INT_MIN}, {"Max", INT_MAX},
                                                           {"", 1},          {"it's \"odd\" ü", 9}};
    // Each float converts to a double without loss, so SQLite's 8-byte reals can return the
    // smallest subnormal, the largest magnitude and infinity unchanged. That is why the values are
    // compared exactly below.
    const std::vector<std::pair<std::string, float>> floats = {
        {"Volume", 0.75f}, {"Tiny", FLT_TRUE_MIN}, {"Huge", -FLT_MAX}, {"Forever", INFINITY}};
    {
        auto store = OpenOk();
        for (const auto& [key, value] : ints) {
            store->SetInt(key, value);
        }
        for (const auto& [key, value] : floats) {
            store->SetFloat(key, value);
        }
        store->CommitFrame();
    }
    auto store = OpenOk();
    RawDatabase raw(file_);
    for (const auto& [key, value] : ints) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetInt(key), value) << key;
        if (key.find('\'') == std::string::npos) {
            EXPECT_EQ(raw.TypeOf(key), "integer") << key;
        }
    }
    for (const auto& [key, value] : floats) {
        EXPECT_EQ(store->GetFloat(key), value) << key;
        EXPECT_EQ(raw.TypeOf(key), "real") << key;
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : ints)
        keys.push_back(key);
    for (const auto& [key, value] : floats)
        keys.push_back(key);
    // std::string sorts by byte, which puts the empty key first and Gold before gold; Keys() has
    // to follow the same order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(store->Keys(), keys) << "every key read from the file, sorted";
}

TEST_F(SaveStoreTest, AbsentKeysAndKeysOfTheOtherTypeReadAsZero) {
    auto store = OpenOk();
    store->SetInt("Gold", 7);
    store->SetFloat("Speed", 2.5f);
    EXPECT_FALSE(store->HasKey("Wood"));
    EXPECT_EQ(store->GetInt("Wood"), 0);
    EXPECT_EQ(store->GetFloat("Wood"), 0.0f);
    EXPECT_FALSE(store->HasKey("GOLD"));
    // No conversion between the types: the stored 7 does not read as 7.0f, nor does 2.5f read as
    // 2.
    EXPECT_EQ(store->GetFloat("Gold"), 0.0f);
    EXPECT_EQ(store->GetInt("Speed"), 0);
}

TEST_F(SaveStoreTest, SettingTheOtherTypeReplacesTheKeyAndItsStoredType) {
    {
        auto store = OpenOk();
        store->SetInt("Level", 3);
        store->SetFloat("Ratio", 0.5f);
        // Puts rows of the first types into the file, so that the two calls after it must replace
        // stored rows and not just pending values.
        store->CommitFrame();
        store->SetFloat("Level", 3.5f);
        store->SetInt("Ratio", 2);
        EXPECT_EQ(store->GetInt("Level"), 0);
        EXPECT_EQ(store->GetFloat("Level"), 3.5f);
        EXPECT_EQ(store->GetFloat("Ratio"), 0.0f);
        EXPECT_EQ(store->GetInt("Ratio"), 2);
    }
    auto store = OpenOk();
    EXPECT_EQ(store->GetFloat("Level"), 3.5f);
    EXPECT_EQ(store->GetInt("Ratio"), 2);
    RawDatabase raw(file_);
    EXPECT_EQ(raw.TypeOf("Level"), "real");
    EXPECT_EQ(raw.TypeOf("Ratio"), "integer");
    // Two rows, not four: a change of type replaces the key's row instead of adding a second one.
    EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "2");
}

TEST_F(SaveStoreTest, NanIsRefusedAndTheKeyKeepsItsValue) {
    auto store = OpenOk();
    store->SetFloat("Speed", 1.5f);
    // Started after the valid write, so the single record counted below stems from the two NaNs.
    LogCapture log;
    store->SetFloat("Speed", NAN);
    store->SetFloat("Fresh", NAN);
    ASSERT_EQ(log.records().size(), 1u) << "later NaNs are refused silently";
    EXPECT_EQ(log.records()[0].level, LogLevel::Error);
    EXPECT_EQ(log.records()[0].source, SaveLogSource(file_));
    EXPECT_NE(log.records()[0].message.find("NaN cannot be saved under \"Speed\""),
              std::string::npos)
        << log.records()[0].message;
    EXPECT_EQ(store->GetFloat("Speed"), 1.5f);
    EXPECT_FALSE(store->HasKey("Fresh"));
    // A refused value must not stay pending. SQLite turns NaN into NULL, which the NOT NULL on the
    // value column would reject at each commit.
    store->CommitFrame();
    EXPECT_FALSE(store->HasUncommittedWrites());
    store.reset();
    EXPECT_EQ(OpenOk()->GetFloat("Speed"), 1.5f);
}

// A hand-edited save may hold values the game never writes.
TEST_F(SaveStoreTest, ForeignValuesInTheFileAreIgnoredOrClamped) {
    // Creates the file with its table and closes it, so the foreign rows go into a save that is
    // otherwise in order.
    OpenOk().reset();
    {
        RawDatabase raw(file_);
        // 1099511627776 is 2 to the power of 40, outside the range of int, so Big and Low are
        // clamped to INT_MAX and INT_MIN. Text and blobs have no number to clamp and read as
        // absent.
        raw.Execute(
            "INSERT INTO prefs VALUES ('Name', 'text'), ('Blob', x'00ff'), ('Big', 1099511627776), "
            "('Low', -1099511627776)");
    }
    LogCapture log;
    auto store = OpenOk();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "key \"Name\" holds neither"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "key \"Big\" holds 1099511627776"));
    for (const auto& record : log.records())
        EXPECT_EQ(record.source, SaveLogSource(file_)) << record.message;
    EXPECT_FALSE(store->HasKey("Name"));
    EXPECT_FALSE(store->HasKey("Blob"));
    EXPECT_EQ(store->GetInt("Big"), INT_MAX);
    EXPECT_EQ(store->GetInt("Low"), INT_MIN);
    // A key that was ignored on opening can still be set; the write must replace the foreign row,
    // not collide with it.
    store->SetInt("Name", 4);
    store.reset();
    RawDatabase raw(file_);
    EXPECT_EQ(raw.TypeOf("Name"), "integer");
}

// --- Committing --------------------------------------------------------------------------------

TEST_F(SaveStoreTest, WritesReachTheFileOnlyAtCommitFrame) {
    auto store = OpenOk();
    RawDatabase raw(file_);  // readable while the game runs
    store->SetInt("Gold", 10);
    // Overwrites a value that is still pending; at the commit the file goes from no row to 20, and
    // the 10 does not show in it.
    store->SetInt("Gold", 20);
    EXPECT_EQ(store->GetInt("Gold"), 20);
    EXPECT_TRUE(store->HasUncommittedWrites());
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Gold'"), std::nullopt);
    store->CommitFrame();
    EXPECT_FALSE(store->HasUncommittedWrites());
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Gold'"), "20");
    store->SetInt("Gold", 30);
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Gold'"), "20");
    store->CommitFrame();
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Gold'"), "30");
}

TEST_F(SaveStoreTest, SettingTheStoredValueAgainLeavesNothingToCommit) {
    auto store = OpenOk();
    store->SetInt("Gold", 5);
    // Negative zero compares equal to the 0.0f set further down, so a plain == would miss that
    // change; the store has to tell the two apart by their sign or bits.
    store->SetFloat("Volume", -0.0f);
    store->CommitFrame();
    store->SetInt("Gold", 5);
    EXPECT_FALSE(store->HasUncommittedWrites());
    store->SetFloat("Volume", 0.0f);  // a different float, though equal
    EXPECT_TRUE(store->HasUncommittedWrites());
}

TEST_F(SaveStoreTest, ClosingCommitsPendingWrites) {
    auto store = OpenOk();
    store->SetInt("Gold", 99);
    store->SetFloat("Volume", 0.25f);
    store.reset();
    RawDatabase raw(file_);
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Gold'"), "99");
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'Volume'"), "0.25");
}

// The log's checkpoint sequence number and salts (header bytes 12 to 23) change each time the
// log starts over.
std::string LogGeneration(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::string header(24, '\0');
    in.read(header.data(), header.size());
    // Leaves 12 bytes: a sequence number and two salts of 4 bytes each. If the log is missing or
    // shorter, the part not read stays zero, so the result can still be compared.
    return header.substr(12);
}

// Polls for a change the background thread makes; the limit only keeps a broken build from
// hanging.
bool Eventually(const std::function<bool()>& happened) {
    // 800 tries of 25 ms come to 20 s, with one last look after the final sleep.
    for (int tries = 0; tries < 800; ++tries) {
        if (happened()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return happened();
}

TEST_F(SaveStoreTest, BackgroundThreadFoldsTheLogBackAndStartsItOver) {
    auto store = OpenOk();
    for (int i = 0; i < 10000; ++i) {
        store->SetInt("Key" + std::to_string(i), i);
    }
    store->CommitFrame();
    const fs::path log = dir_ / "save.db-wal";
    const auto freshSize = fs::file_size(file_);
    const std::string generation = LogGeneration(log);
    // Makes sure that the data still sits in the log. If it were already folded back, the growth
    // awaited next would prove nothing.
    ASSERT_GT(fs::file_size(log), 20 * freshSize);
    // The game does not write again, so only the background thread can change these.
    EXPECT_TRUE(Eventually([&] { return fs::file_size(file_) >= 10 * freshSize; }));
    // Copying pages back does not by itself start the log over, so this is waited for separately.
    // A log cut to nothing counts too, as its header then reads as zeros.
    EXPECT_TRUE(Eventually([&] { return LogGeneration(log) != generation; }));
    store.reset();
    // SQLite removes the log when the last connection closes cleanly, so one left here would point
    // to a connection still open.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(OpenOk()->GetInt("Key9999"), 9999);
}

// With no pause between commits a passive checkpoint never catches up; the log must start over
// round after round all the same, and no commit may be lost in the hand-overs.
TEST_F(SaveStoreTest, LogStartsOverUnderUnpausedCommits) {
    auto store = OpenOk();
    const fs::path log = dir_ / "save.db-wal";
    store->SetInt("Frame", 0);
    store->CommitFrame();
    std::string generation = LogGeneration(log);
    int restarts = 0;
    int frame = 0;
    // Bounds the loop in case the log never starts over; the check after it then reports fewer
    // than 4 restarts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (restarts < 4 && std::chrono::steady_clock::now() < deadline) {
        for (int j = 0; j < 50; ++j) {
            store->SetInt("K" + std::to_string(j), frame);
        }
        // Raised after the K keys have taken the old number, so Frame ends one ahead of them: when
        // Frame is saved as 7, K49 holds 6. Both checks after reopening rest on this.
        store->SetInt("Frame", ++frame);
        store->CommitFrame();
        if (const std::string now = LogGeneration(log); now != generation) {
            generation = now;
            ++restarts;
        }
    }
    EXPECT_EQ(restarts, 4) << "after " << frame << " frames";
    store.reset();
    store = OpenOk();
    EXPECT_EQ(store->GetInt("Frame"), frame);
    EXPECT_EQ(store->GetInt("K49"), frame - 1);
}

TEST_F(SaveStoreTest, LockHeldByAnotherProgramDefersWritesWithoutWaiting) {
    auto store = OpenOk();
    RawDatabase other(file_);
    // Takes SQLite's single write lock at once, without writing, so that each commit of the store
    // finds the database busy until the COMMIT below.
    other.Execute("BEGIN IMMEDIATE");
    store->SetInt("Gold", 1);
    LogCapture log;
    store->CommitFrame();
    EXPECT_TRUE(store->HasUncommittedWrites());
    EXPECT_TRUE(log.records().empty());  // a moment's lock is no news

    // 200 more refused commits have to add up to one error line. Each frame replaces the pending
    // value, so only the last, 199, reaches the file.
    for (int frame = 0; frame < 200; ++frame) {
        store->SetInt("Gold", frame);
        store->CommitFrame();
    }
    other.Execute("COMMIT");
    store->CommitFrame();
    EXPECT_EQ(log.Count(LogLevel::Error, "locked by another program"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "written again"), 1);
    for (const auto& record : log.records())
        EXPECT_EQ(record.source, SaveLogSource(file_)) << record.message;
    EXPECT_FALSE(store->HasUncommittedWrites());
    EXPECT_EQ(other.Text("SELECT value FROM prefs WHERE key = 'Gold'"), "199");
}

TEST_F(SaveStoreTest, ClosingWhileAnotherProgramHoldsTheLockSaysWhatIsLost) {
    auto store = OpenOk();
    store->SetInt("Kept", 1);
    store->CommitFrame();
    RawDatabase other(file_);
    other.Execute("BEGIN IMMEDIATE");
    store->SetInt("Lost", 2);
    LogCapture log;
    // Closing must give up on the lock instead of waiting for it: this same thread releases it
    // only a few lines further on.
    store.reset();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the last changes could not be written"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, SaveLogSource(file_)));
    other.Execute("COMMIT");
    store = OpenOk();
    EXPECT_EQ(store->GetInt("Kept"), 1);
    EXPECT_FALSE(store->HasKey("Lost"));
}

// --- Opening -----------------------------------------------------------------------------------

TEST_F(SaveStoreTest, MissingFileStartsAFreshSaveInNewFolders) {
    file_ = dir_ / "a" / "b" / "save.db";
    auto opened = SaveStore::Open(file_);
    ASSERT_EQ(opened.status, SaveOpenStatus::Ok) << opened.message;
    EXPECT_EQ(opened.message, "");
    EXPECT_EQ(opened.store->Path(), file_);
    EXPECT_TRUE(fs::exists(file_));
}

// What a game killed while it started a fresh save may leave: no progress, so no save yet. Nothing
// is said, nothing moved aside, and nothing of it is left over.
struct NoSaveCase {
    // Becomes the end of the test's name, so it must be unique in its list and hold only letters,
    // digits and underscores. The same goes for the other case types.
    const char* name;
    std::function<void(const fs::path&)> make;
};

class NoSaveYetTest : public SaveStoreTest, public ::testing::WithParamInterface<NoSaveCase> {};

TEST_P(NoSaveYetTest, StartsAFreshSaveWithoutAWord) {
    GetParam().make(file_);
    // Capturing begins after the file has been prepared, so the silence demanded is that of the
    // open alone.
    LogCapture log;
    auto opened = SaveStore::Open(file_);
    EXPECT_TRUE(log.records().empty());
    ASSERT_EQ(opened.status, SaveOpenStatus::Ok) << opened.message;
    EXPECT_EQ(opened.message, "");
    EXPECT_FALSE(opened.store->HasKey("Gold"));
    opened.store->SetInt("Gold", 5);
    opened.store.reset();
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 5);
    // Compares the whole folder, so a leftover journal, log or half-built file fails the test, and
    // so does a copy moved aside.
    EXPECT_EQ(FileNames(dir_), std::vector<std::string>{"save.db"});
}

INSTANTIATE_TEST_SUITE_P(
    SaveStore, NoSaveYetTest,
    ::testing::Values(NoSaveCase{"EmptyFile", [](const fs::path& file) { WriteBytes(file, ""); }},
                      NoSaveCase{"EmptyFileWithItsJournal",
                                 [](const fs::path& file) {
                                     WriteBytes(file, "");
                                     std::string journal(512, '\0');
                                     journal.replace(0, 8, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7");
                                     WriteBytes(file.string() + "-journal", journal);
                                 }},
                      NoSaveCase{"EmptyFileWithAnEmptyLog",
                                 [](const fs::path& file) {
                                     WriteBytes(file, "");
                                     // 32 bytes is just the header of a WAL file, so this log
                                     // cannot hold a single frame and nothing can be lost with it.
                                     // A longer log beside an empty file is treated as a broken
                                     // save instead.
                                     WriteBytes(file.string() + "-wal", GarbageBytes(32, 7));
                                     WriteBytes(file.string() + "-shm", GarbageBytes(32768, 8));
                                 }},
                      NoSaveCase{"HalfBuiltFreshSave",
                                 [](const fs::path& file) {
                                     // What lies under the .new name is not a save yet: it must be
                                     // neither taken over nor reported, but built over.
                                     WriteBytes(file.string() + ".new", GarbageBytes(3000, 9));
                                     WriteBytes(file.string() + ".new-journal",
                                                GarbageBytes(512, 10));
                                 }},
                      NoSaveCase{"LogOfAnotherSave", WriteLogOfAnotherSave}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, SaveReachedThroughASymlinkStaysBehindIt) {
    const fs::path link = dir_ / "link.db";
    // A relative target is resolved from the link's own folder, so this one leads to file_.
    fs::create_symlink("save.db", link);  // dangling until the save is made
    {
        auto opened = SaveStore::Open(link);
        ASSERT_EQ(opened.status, SaveOpenStatus::Ok) << opened.message;
        opened.store->SetInt("Gold", 4);
    }
    // Renaming a finished save onto link.db would replace the link with a plain file. The link has
    // to survive, with the save lying at its target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file_)));
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 4);

    WriteBytes(file_, GarbageBytes(4096, 11));
    auto opened = SaveStore::Open(link);
    ASSERT_EQ(opened.status, SaveOpenStatus::MovedAside) << opened.message;
    // The message names the path the caller used, although the file that was moved is the one
    // behind the link.
    EXPECT_NE(opened.message.find(link.string()), std::string::npos) << opened.message;
    EXPECT_EQ(FilesAside().size(), 1u);
    EXPECT_TRUE(fs::is_symlink(link));
    opened.store->SetInt("Gold", 6);
    opened.store.reset();
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 6);
}

struct UsableCase {
    const char* name;
    const char* setup;  // SQL run on a new file
    const char* query;  // run on the file after the store has used it
    const char* expected;
};

class UsableFileTest : public SaveStoreTest, public ::testing::WithParamInterface<UsableCase> {};

TEST_P(UsableFileTest, OpensWithoutMovingAnything) {
    WriteSql(file_, GetParam().setup);
    {
        auto store = OpenOk();
        store->SetInt("Gold", 1);
    }
    EXPECT_TRUE(FilesAside().empty());
    // This temporary store closes at the end of the statement, so the query below runs on a file
    // that no store has open.
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 1);
    RawDatabase raw(file_);
    // The expected text includes the Gold the store has added: the save that began with Old=1 and
    // Older=2 must end as Gold=1,Old=1,Older=2.
    EXPECT_EQ(raw.Text(GetParam().query), GetParam().expected);
}

// The schema must be judged by its meaning: the last case differs from the usual one only in case,
// quoting and comments, and a comparison of the SQL text would turn it away. A further table
// beside prefs is no reason to reject a save either.
INSTANTIATE_TEST_SUITE_P(
    SaveStore, UsableFileTest,
    ::testing::Values(
        UsableCase{"EmptyDatabase", "PRAGMA user_version = 7; VACUUM", "SELECT count(*) FROM prefs",
                   "1"},
        UsableCase{"SaveWithAnEventLog",
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                   "CREATE TABLE events(name TEXT); INSERT INTO events VALUES ('start'), ('quit')",
                   "SELECT group_concat(name) FROM events", "start,quit"},
        UsableCase{
            "RollbackJournalSave",
            "PRAGMA journal_mode = DELETE;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
            "INSERT INTO prefs VALUES ('Old', 1), ('Older', 2)",
            "SELECT group_concat(key || '=' || value) FROM (SELECT * FROM prefs ORDER BY key)",
            "Gold=1,Old=1,Older=2"},
        UsableCase{"SchemaSpelledAnotherWay",
                   "create table \"PREFS\" ( [key] text /* the name */ primary key not null,\n"
                   "  `value` NOT NULL -- any type\n)",
                   "SELECT count(*) FROM prefs", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> siblings;  // files next to the save that must move with it
};

class BrokenFileTest : public SaveStoreTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsMovedAsideAndAFreshSaveStarts) {
    GetParam().make(file_);
    // Read before the open, to show that the file is moved aside byte for byte and not repaired or
    // rewritten on the way.
    const std::string original = ReadBytes(file_);

    auto opened = SaveStore::Open(file_);
    ASSERT_EQ(opened.status, SaveOpenStatus::MovedAside) << opened.message;
    ASSERT_NE(opened.store, nullptr);

    const auto aside = FilesAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original);
    for (const auto& suffix : GetParam().siblings) {
        EXPECT_TRUE(fs::exists(aside[0].string() + suffix)) << suffix;
    }
    EXPECT_NE(opened.message.find(file_.string()), std::string::npos) << opened.message;
    EXPECT_NE(opened.message.find("moved aside to " + aside[0].string()), std::string::npos)
        << opened.message;

    // Several of the broken files do hold Gold, 1234 in those from WriteRealSave, so finding it
    // here would mean that data from the damaged save was taken over.
    EXPECT_FALSE(opened.store->HasKey("Gold"));
    opened.store->SetInt("Gold", 5);
    opened.store.reset();
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 5);
    // Still one: the fresh save opens without being moved aside in its turn.
    EXPECT_EQ(FilesAside().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SaveStore, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"GarbageBytes",
                   [](const fs::path& file) { WriteBytes(file, GarbageBytes(8192, 1)); },
                   {}},
        BrokenCase{"GarbageWithLogFiles",
                   [](const fs::path& file) {
                       WriteBytes(file, GarbageBytes(4096, 2));
                       // SQLite finds a log by the database's name plus a suffix. Left behind,
                       // these files would sit next to the fresh save under the names it uses
                       // itself, so they have to move along.
                       WriteBytes(file.string() + "-wal", GarbageBytes(4096, 3));
                       WriteBytes(file.string() + "-shm", GarbageBytes(32768, 4));
                   },
                   {"-wal", "-shm"}},
        BrokenCase{"EmptyFileWithFramesInItsLog",
                   [](const fs::path& file) {
                       WriteBytes(file, "");
                       // An empty main file does not prove that nothing was saved: a log longer
                       // than its header may hold committed pages. It is kept aside and not thrown
                       // away.
                       WriteBytes(file.string() + "-wal", GarbageBytes(4096, 6));
                   },
                   {"-wal"}},
        BrokenCase{"TruncatedSave",
                   [](const fs::path& file) {
                       WriteRealSave(file, 2000);
                       // The first page, with the file header, survives the cut, so the file still
                       // starts like a database; what is missing lies further back.
                       fs::resize_file(file, fs::file_size(file) / 2);
                   },
                   {}},
        BrokenCase{"DamagedPage",
                   [](const fs::path& file) {
                       WriteRealSave(file, 2000);
                       std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                       // Byte 12488, which is 200 bytes into the fourth page when pages have 4096
                       // bytes. The header on the first page stays intact.
                       f.seekp(3 * 4096 + 200);
                       f << GarbageBytes(1000, 5);
                   },
                   {}},
        BrokenCase{"StaleKeyIndex", WriteSaveWithStaleIndex, {}},
        BrokenCase{"LastByteCut",
                   [](const fs::path& file) {
                       WriteRealSave(file, 2000);
                       // A database is a whole number of pages long, so one byte less gives the
                       // cut away even though the pages before the last are untouched.
                       fs::resize_file(file, fs::file_size(file) - 1);
                   },
                   {}},
        BrokenCase{"PrefsWithOtherColumns",
                   [](const fs::path& file) {
                       WriteSql(file, "CREATE TABLE prefs(name TEXT, amount INTEGER)");
                   },
                   {}},
        BrokenCase{
            "PrefsWithoutPrimaryKey",
            [](const fs::path& file) { WriteSql(file, "CREATE TABLE prefs(key TEXT, value)"); },
            {}},
        BrokenCase{
            "OtherTablesOnly",
            [](const fs::path& file) { WriteSql(file, "CREATE TABLE scores(points INTEGER)"); },
            {}},
        // Tables named prefs that the store could write to, but not as a save: each would change
        // what is stored or refuse writes.
        BrokenCase{"ValuesDeclaredText",
                   [](const fs::path& file) {
                       // A TEXT column turns the integer 5 into the text '5' on its way in, so
                       // numbers would not come back with the type they were saved as.
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT "
                                "NULL); INSERT INTO prefs VALUES ('Gold', 9)");
                   },
                   {}},
        BrokenCase{"StrictIntegerColumns",
                   [](const fs::path& file) {
                       // A STRICT table with an INTEGER value refuses a float such as 0.5
                       // outright.
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER "
                                "NOT NULL) STRICT");
                   },
                   {}},
        BrokenCase{"StrictWithAnyValue",
                   [](const fs::path& file) {
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value ANY NOT "
                                "NULL) STRICT");
                   },
                   {}},
        BrokenCase{"IntegerKey",
                   [](const fs::path& file) {
                       // An INTEGER PRIMARY KEY is the row number itself and takes nothing but
                       // integers, so a key such as Gold could not be inserted.
                       WriteSql(file,
                                "CREATE TABLE prefs(key INTEGER PRIMARY KEY, value NOT NULL)");
                   },
                   {}},
        BrokenCase{"KeysFoldedToOneCase",
                   [](const fs::path& file) {
                       // With NOCASE, Gold and gold would be one primary key, while the store
                       // treats them as two.
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, "
                                "value NOT NULL)");
                   },
                   {}},
        BrokenCase{"CheckConstraint",
                   [](const fs::path& file) {
                       // The 5 written by this test would pass the constraint, and 100 would not,
                       // so a trial write of a small number cannot reveal it.
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL "
                                "CHECK (value < 100))");
                   },
                   {}},
        BrokenCase{"KeywordWrittenAsAQuotedName",
                   [](const fs::path& file) {
                       // In quotes, PRIMARY is a name and no keyword: SQLite reads it as part of
                       // the column's type, and the table ends up without a primary key. A search
                       // of the SQL text for the words would be misled.
                       WriteSql(file,
                                "CREATE TABLE prefs(key TEXT \"PRIMARY\" KEY NOT NULL, value NOT "
                                "NULL)");
                   },
                   {}},
        BrokenCase{"TriggerAbortingWrites",
                   [](const fs::path& file) {
                       // The table itself has the right shape; it is the trigger that would make
                       // each insert fail.
                       WriteSql(file, (std::string(kPrefsTable) +
                                       "CREATE TRIGGER no_writes BEFORE INSERT ON prefs "
                                       "BEGIN SELECT RAISE(ABORT, 'read only'); END")
                                          .c_str());
                   },
                   {}},
        BrokenCase{"TriggerOnAnotherTable",
                   [](const fs::path& file) {
                       // The trigger hangs on events, yet each row added there would empty prefs.
                       // Looking at the triggers of prefs alone would not find it.
                       WriteSql(file, (std::string(kPrefsTable) +
                                       "CREATE TABLE events(name TEXT);"
                                       "CREATE TRIGGER reset AFTER INSERT ON events "
                                       "BEGIN DELETE FROM prefs; END")
                                          .c_str());
                   },
                   {}},
        BrokenCase{"UniqueIndexOnValues",
                   [](const fs::path& file) {
                       // No two keys could hold the same number: with Gold at 1, Wood could not be
                       // set to 1.
                       WriteSql(file, (std::string(kPrefsTable) +
                                       "CREATE UNIQUE INDEX one_each ON prefs(value)")
                                          .c_str());
                   },
                   {}},
        BrokenCase{"PrefsIsAView",
                   [](const fs::path& file) {
                       // A view answers a SELECT just as a table would, but refuses to be written
                       // to.
                       WriteSql(file, "CREATE VIEW prefs AS SELECT 'Gold' AS key, 1 AS value");
                   },
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveStoreTest, FailsClearlyWhenTheFileCannotBeCreated) {
    WriteBytes(dir_ / "plain", "not a folder");
    fs::create_directory(dir_ / "folder");
    // The first path needs a folder where a plain file stands; the second names a folder where the
    // save itself should go.
    const std::vector<fs::path> impossible = {dir_ / "plain" / "save.db", dir_ / "folder"};
    for (const auto& file : impossible) {
        const auto opened = SaveStore::Open(file);
        EXPECT_EQ(opened.status, SaveOpenStatus::Failed) << file;
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.message.find("cannot be opened"), std::string::npos) << opened.message;
        EXPECT_NE(opened.message.find(file.string()), std::string::npos) << opened.message;
    }
    // Failing to open is not the same as being damaged, so nothing may have been renamed.
    EXPECT_TRUE(FilesAside().empty());
}

TEST_F(SaveStoreTest, FailsClearlyWithoutWritePermission) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    // On a folder, execute permission lets entries be looked up, while the missing write
    // permission keeps new ones from being made.
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    {
        SCOPED_TRACE("read-only folder");
        fs::permissions(dir_, readOnly);
        const auto opened = SaveStore::Open(file_);
        // Restored before the checks, so that TearDown can delete the folder whatever their
        // outcome.
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(opened.status, SaveOpenStatus::Failed);
        EXPECT_EQ(opened.store, nullptr);
        EXPECT_NE(opened.message.find(file_.string()), std::string::npos) << opened.message;
    }
    {
        SCOPED_TRACE("read-only save");
        WriteRealSave(file_, 1);
        fs::permissions(file_, fs::perms::owner_read);
        const auto opened = SaveStore::Open(file_);
        EXPECT_EQ(opened.status, SaveOpenStatus::Failed);
        EXPECT_NE(opened.message.find("read-only"), std::string::npos) << opened.message;
        // The folder is writable in this part, so the file could have been moved; a save that is
        // merely read-only must stay where it is.
        EXPECT_TRUE(FilesAside().empty());
    }
}

// --- One game at a time ------------------------------------------------------------------------

// The names a second game may reach the same save by.
struct OtherName {
    const char* name;
    std::function<fs::path(const fs::path& save)> make;  // called once the save exists
};

class OtherNameTest : public SaveStoreTest, public ::testing::WithParamInterface<OtherName> {};

TEST_P(OtherNameTest, SecondOpenInTheSameProcessIsBusy) {
    auto first = OpenOk();
    first->SetInt("Gold", 3);
    const fs::path other = GetParam().make(file_);
    // A plain fcntl lock belongs to the whole process and would not conflict here, which is why
    // this case is tested apart from the one with two processes.
    const auto second = SaveStore::Open(other);
    EXPECT_EQ(second.status, SaveOpenStatus::Busy);
    EXPECT_EQ(second.store, nullptr);
    EXPECT_NE(second.message.find(other.string() + " is in use by another running Stackfort"),
              std::string::npos)
        << second.message;
    EXPECT_EQ(first->GetInt("Gold"), 3);
    // Once the first store is gone the same name has to work, which shows that it was the open
    // store and not the name that made it busy.
    first.reset();
    auto reopened = SaveStore::Open(other);
    ASSERT_EQ(reopened.status, SaveOpenStatus::Ok) << reopened.message;
    EXPECT_EQ(reopened.store->GetInt("Gold"), 3);
}

TEST_P(OtherNameTest, SaveHeldByAnotherProcessIsBusyUntilItQuits) {
    // ready carries one byte from the child once it holds the save. release carries no data:
    // closing its write end is what tells the child to quit.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The parent has no store open at this point. An SQLite connection must not be carried across
    // a fork, so each process opens its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The child has to drop its own copy of this write end, or its read on release would never
        // come to the end of the file.
        close(release[1]);
        auto opened = SaveStore::Open(file_);
        if (opened.status == SaveOpenStatus::Ok) {
            opened.store->SetInt("Owner", 2);
            (void)!write(ready[1], "r", 1);
            char byte;
            (void)!read(release[0], &byte, 1);  // returns at EOF, when the parent lets go
        }
        // _exit runs no destructors, so the store is closed by hand; without this the Owner value
        // would not be committed.
        opened.store.reset();
        _exit(opened.status == SaveOpenStatus::Ok ? 0 : 1);
    }
    // If the parent kept this end, a child that failed to open the save would leave the read below
    // waiting for ever instead of returning 0.
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child could not open the save";

    // The byte read above guarantees that the save exists and is held. The hard link depends on it
    // as well, since it cannot be made to a missing file.
    const auto busy = SaveStore::Open(GetParam().make(file_));
    EXPECT_EQ(busy.status, SaveOpenStatus::Busy);
    EXPECT_EQ(busy.store, nullptr);
    EXPECT_NE(busy.message.find("in use by another running Stackfort"), std::string::npos);

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    EXPECT_EQ(OpenOk()->GetInt("Owner"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    SaveStore, OtherNameTest,
    ::testing::Values(OtherName{"SameName", [](const fs::path& save) { return save; }},
                      OtherName{"Symlink",
                                [](const fs::path& save) {
                                    const fs::path link = save.parent_path() / "link.db";
                                    fs::create_symlink(save, link);
                                    return link;
                                }},
                      OtherName{"SymlinkedFolder",
                                [](const fs::path& save) {
                                    const fs::path folder = save.parent_path() / "alias";
                                    // The folder now contains a link to itself. remove_all deletes
                                    // symlinks without following them, so the clean-up still comes
                                    // to an end.
                                    fs::create_directory_symlink(save.parent_path(), folder);
                                    return folder / save.filename();
                                }},
                      OtherName{"HardLink",
                                [](const fs::path& save) {
                                    const fs::path link = save.parent_path() / "hard.db";
                                    // Resolving symlinks does not bring these two names together:
                                    // both are real entries for one file, so only the file's
                                    // identity, or a lock on the file itself, shows that they are
                                    // the same save.
                                    fs::create_hard_link(save, link);
                                    return link;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Crashes and failing disks -----------------------------------------------------------------

constexpr int kCrashKeys = 50;

// The child writes frames until it is killed and reports each frame once it is on disk.
[[noreturn]] void WriteFramesUntilKilled(const fs::path& file, int reportFd) {
    auto opened = SaveStore::Open(file);
    if (!opened.store) {
        // Exit codes 1, 2 and 3 tell a failed open, a failed report and an unbroken run to the
        // last frame apart. The parent treats each as an error, as it expects death by signal.
        _exit(1);
    }
    std::vector<std::string> keys;
    for (int j = 0; j < kCrashKeys; ++j) {
        keys.push_back("K" + std::to_string(j));
    }
    for (int n = 1; n < 10'000'000; ++n) {
        // Frame and the fifty keys take the same number within one commit, so a commit that
        // reached the disk only in part would show up as two different values in the table.
        opened.store->SetInt("Frame", n);
        for (const auto& key : keys) {
            opened.store->SetInt(key, n);
        }
        opened.store->CommitFrame();
        // A frame is reported only when nothing is left pending, so the reports may lag behind the
        // disk but do not run ahead of it.
        if (!opened.store->HasUncommittedWrites() && write(reportFd, &n, sizeof n) != sizeof n) {
            _exit(2);
        }
    }
    _exit(3);
}

// Reads reports until the pipe closes; returns the last one, or 0 when none came.
int LastReport(int fd, int stopAfter = INT_MAX) {
    int last = 0;
    int count = 0;
    pollfd waiting{fd, POLLIN, 0};
    // Gives up after 20 s of silence, so a hung child cannot block the test. The closing of the
    // pipe wakes poll as well, and the read then returns 0 and ends the loop.
    while (count < stopAfter && poll(&waiting, 1, 20'000) == 1) {
        int n;
        if (read(fd, &n, sizeof n) != sizeof n) {
            break;
        }
        last = n;
        ++count;
    }
    return last;
}

TEST_F(SaveStoreTest, KilledGameLeavesEveryReportedFrameWholeOnDisk) {
    // A new seed on each run varies the moment of the kill; the trace below prints the delay, so a
    // failing round can be told from the others.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 5; ++round) {
        // The rounds wait for 1, 21, 41, 61 and 81 reported frames before the kill.
        const int framesFirst = 1 + 20 * round;
        const auto killDelay = std::chrono::microseconds(random() % 30'000);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " +
                     std::to_string(killDelay.count()) + " us after frame " +
                     std::to_string(framesFirst));
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            WriteFramesUntilKilled(file_, reports[1]);
        }
        // From here on the child holds the only write end, so its death closes the pipe and lets
        // the second LastReport finish.
        close(reports[1]);
        const int reached = LastReport(reports[0], framesFirst);
        if (reached >= framesFirst) {
            std::this_thread::sleep_for(killDelay);
        }
        kill(child, SIGKILL);
        // Collects the frames reported between the first reading and the kill. That call returns 0
        // when there were none, hence the max.
        const int lastReported = std::max(reached, LastReport(reports[0]));
        close(reports[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited on its own: " << status;
        ASSERT_GE(reached, framesFirst) << "the child stopped reporting";

        auto store = OpenOk();
        ASSERT_NE(store, nullptr);
        const int frame = store->GetInt("Frame");
        // The number on disk may be the higher one, when the kill falls between a commit and its
        // report; a lower one would mean that a reported frame was lost.
        EXPECT_GE(frame, lastReported);
        for (int j = 0; j < kCrashKeys; ++j) {
            EXPECT_EQ(store->GetInt("K" + std::to_string(j)), frame) << "K" << j;
        }
        RawDatabase raw(file_);
        EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(raw.Text("SELECT count(DISTINCT value) FROM prefs"), "1");
    }
}

// However early a game is killed while it starts a fresh save, what it leaves is no save or a
// whole one, and the next start takes it without a word.
TEST_F(SaveStoreTest, KilledWhileStartingAFreshSaveLeavesNoneOrAWholeOne) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 20; ++round) {
        // From 0 to 19999 microseconds, so kills can fall before, during and after the making of
        // the save.
        const auto killDelay = std::chrono::microseconds(random() % 20'000);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " +
                     std::to_string(killDelay.count()) + " us");
        // Whatever an earlier round left under the building name stays, to be built over.
        fs::remove(file_);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto opened = SaveStore::Open(file_);
            // Keeps the process alive with its store open until the SIGKILL; the save must not be
            // closed cleanly, and the child must not return into the test.
            for (;;) {
                pause();
            }
        }
        std::this_thread::sleep_for(killDelay);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // A missing file is a valid outcome. A file under the final name must already be whole:
        // sound, and with an empty prefs table.
        if (fs::exists(file_)) {
            RawDatabase raw(file_);
            EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
            EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");
        }
        auto opened = SaveStore::Open(file_);
        EXPECT_EQ(opened.status, SaveOpenStatus::Ok);
        EXPECT_EQ(opened.message, "");
        EXPECT_TRUE(FilesAside().empty());
    }
}

// Writes past the file size limit fail as they would on a full disk. The child runs the scenario
// and exits with the number of the first failed step; whatever it printed is shown here.
int DiskFullScenario(const fs::path& file) {
    LogCapture log;
    // By default this signal ends the process at the first write past the limit. Ignored, it lets
    // the write fail with an error that the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    auto store = SaveStore::Open(file).store;
    if (!store) {
        return 10;
    }
    store->SetInt("Before", 1);
    store->CommitFrame();
    rlim_t largest = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // The limit becomes the size of the largest of the three files. Writes within the present
        // sizes still work, and only growth beyond that limit fails.
        largest = std::max<rlim_t>(largest, fs::file_size(file.string() + suffix));
    }
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // privileges, and the disk has to become writable again further down.
    const rlimit full{largest, RLIM_INFINITY};
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &full) != 0) {
        return 11;
    }
    const std::string padding(100, 'x');
    // 3000 keys of more than 100 characters make over 300 kB of key text in one commit, which has
    // to grow the log past the limit.
    for (int i = 0; i < 3000; ++i) {
        store->SetInt(padding + std::to_string(i), i);
    }
    store->CommitFrame();
    // The second failure in a row checks both that the commit is tried again and that it adds no
    // message of its own.
    store->CommitFrame();
    // While the disk refuses, the store must go on answering with the new values and keep them
    // pending for a later commit.
    if (!store->HasUncommittedWrites() || store->GetInt(padding + "2999") != 2999) {
        return 12;
    }
    setrlimit(RLIMIT_FSIZE, &unlimited);
    store->CommitFrame();
    if (store->HasUncommittedWrites()) {
        return 13;
    }
    const std::string source = SaveLogSource(file);
    if (log.Count(LogLevel::Error, "could not write") != 1 ||
        !log.Contains(LogLevel::Error, source)) {
        return 14;  // one message for the whole run of failures
    }
    if (log.Count(LogLevel::Info, "written again") != 1) {
        return 15;
    }
    store.reset();
    store = SaveStore::Open(file).store;
    // Reopened from the file, the save must hold the value from before the failure as well as the
    // last of those that were retried.
    if (!store || store->GetInt("Before") != 1 || store->GetInt(padding + "2999") != 2999) {
        return 16;
    }
    return 0;
}

TEST_F(SaveStoreTest, FailedCommitKeepsValuesAndRetriesAfterOneMessage) {
    const fs::path errors = dir_ / "stderr.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // What the child prints goes to a file, because the checks it makes do not reach the
        // parent's test results; the text is shown with a failed check below.
        dup2(fd, STDERR_FILENO);
        // A child that returned instead would run TearDown and delete the folder the parent still
        // needs.
        _exit(DiskFullScenario(file_));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string output = ReadBytes(errors);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

// --- Default location --------------------------------------------------------------------------

class DefaultPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // Tells a variable that was unset from one set to an empty string, so that TearDown
            // can restore either. The value is copied because a later setenv may invalidate the
            // pointer from getenv.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            Set(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    static void Set(const char* name, const char* value) {
        if (value) {
            // The 1 lets setenv replace a value that is already there.
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultPathTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* dataHome;
        const char* expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset, as the XDG base directory rules require,
    // so the last three cases all fall back to HOME.
    const Case cases[] = {
        {"/data/user", "/data/user/stackfort/save.db"},
        {nullptr, "/home/player/.local/share/stackfort/save.db"},
        {"", "/home/player/.local/share/stackfort/save.db"},
        {"relative/dir", "/home/player/.local/share/stackfort/save.db"},
    };
    Set("HOME", "/home/player");
    for (const auto& c : cases) {
        Set("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(SaveStore::DefaultPath(), fs::path(c.expected))
            << (c.dataHome ? c.dataHome : "unset");
    }
}

}  // namespace
}  // namespace stackfort

namespace stackfort {
namespace {

TEST_F(SaveStoreTest, EventsGoInWithTheFramesCommitAndReadBackInOrder) {
    {
        auto store = OpenOk();
        store->AppendEvent({"2024-01-01T00:00:00Z", 1, "level_start", R"({"level_number":1})"});
        store->SetInt("Gold", 3);
        std::string error;
        // ReadEventLog looks at the file and not at the open store, so the pending event is not
        // there yet. The answer is an empty list, not an error.
        EXPECT_EQ(SaveStore::ReadEventLog(file_, error)->size(), 0u) << "not before the commit";
        store->CommitFrame();
        // Left pending, so closing has to write events as well as values. The quote, bracket and
        // comment sign in its text would end the SQL early if it were pasted into a statement.
        store->AppendEvent({"2024-01-01T00:00:01Z", 2, "tutorial", "{\"step_name\":\"x'); --\"}"});
    }
    std::string error;
    const auto events = SaveStore::ReadEventLog(file_, error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].name, "level_start");
    EXPECT_EQ((*events)[1].wave, 2);
    EXPECT_EQ((*events)[1].parameters, "{\"step_name\":\"x'); --\"}");
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 3);
}

TEST_F(SaveStoreTest, AnEventsTableOfAnotherShapeTurnsTheLogOffButKeepsTheProgress) {
    // This events table has a name column and nothing for the other fields of an event.
    WriteSql(file_,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
             "CREATE TABLE events(name TEXT)");
    LogCapture log;
    {
        auto store = OpenOk();
        store->AppendEvent({"t", 1, "level_start", "{}"});
        store->SetInt("Gold", 5);
        store->CommitFrame();
        // Neither this event nor the one before it may reach the table, and neither may hold back
        // the Gold written beside it: 5 goes in with the commit, 6 on closing.
        store->AppendEvent({"t", 1, "level_start", "{}"});
        store->SetInt("Gold", 6);
    }
    EXPECT_EQ(OpenOk()->GetInt("Gold"), 6);
    RawDatabase raw(file_);
    EXPECT_EQ(raw.Text("SELECT count(*) FROM events"), "0");
}

TEST(SaveEventLog, AMissingSaveIsAnErrorNotAFreshSave) {
    const fs::path missing = fs::path(::testing::TempDir()) / "stackfort-no-such-save.db";
    std::string error;
    EXPECT_FALSE(SaveStore::ReadEventLog(missing, error));
    EXPECT_FALSE(error.empty());
    // Opening a path with SQLite's defaults would create an empty file; a mere reader must not
    // leave one behind.
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace stackfort
