/*
 * Runs the address opener against a small shell script in place of a real one and checks what
 * reaches it. The fixture writes the script into its own temporary folder; the script records its
 * argument count and first argument, and a test compares that with the address it passed. Refused
 * addresses and a missing program must end in false.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "platform/services/SpawnUrlOpener.h"

namespace stackfort {
namespace {

namespace fs = std::filesystem;

// An opener that writes how many arguments it got and the first one.
class RecordingOpener : public ::testing::Test {
protected:
    RecordingOpener() {
        std::string pattern = (fs::path(::testing::TempDir()) / "stackfort-url-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        script = dir / "opener";
        // The script fills out.tmp and then renames it, so WaitForOutput cannot catch a
        // half-written out.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" +
                                     (dir / "out.tmp").string() + "\"\nmv \"" +
                                     (dir / "out.tmp").string() + "\" \"" + (dir / "out").string() +
                                     "\"\n";
        chmod(script.c_str(), 0755);
    }
    ~RecordingOpener() override { fs::remove_all(dir); }

    std::string WaitForOutput() {
        // Waits at most 500 times 10 ms, or 5 s; without the file the result is an empty string.
        for (int i = 0; i < 500 && !fs::exists(dir / "out"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::stringstream text;
        text << std::ifstream(dir / "out").rdbuf();
        return text.str();
    }

    fs::path dir;
    fs::path script;
};

TEST_F(RecordingOpener, AnAddressWithShellCharactersArrivesAsOneArgument) {
    SpawnUrlOpener opener(script.string());
    const std::string url =
        "https://example.org/p?a=1&b=$(touch " + (dir / "pwned").string() + ");x=`id` | y";
    ASSERT_TRUE(opener.Open(url));
    EXPECT_EQ(WaitForOutput(), "1\n" + url);
    // A shell reading the address would have run the touch and made this file.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(RecordingOpener, AnAddressThatWouldReadAsAnOptionOrHoldsControlsIsRefused) {
    SpawnUrlOpener opener(script.string());
    EXPECT_FALSE(opener.Open("--help"));
    EXPECT_FALSE(opener.Open("https://example.org/\nrm"));
    EXPECT_FALSE(opener.Open(""));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(SpawnUrlOpener, AMissingOpenerIsAFailureNotACrash) {
    SpawnUrlOpener opener("/nonexistent/stackfort-opener");
    EXPECT_FALSE(opener.Open("https://example.org/"));
}

}  // namespace
}  // namespace stackfort
