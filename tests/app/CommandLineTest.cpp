/*
 * Runs argument lists through ParseCommandLine and checks what comes back: the options, or no
 * options and an exit code. Every case goes through Parse, which puts a program name in front and
 * keeps the printed output out of the test log. A table holds the lines that yield no options, and
 * the last test reads one accepted line back field by field.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"

#include <string>
#include <vector>

namespace stackfort {
namespace {

struct Parsed {
    std::optional<CommandLine> options;
    // No case expects -1, so a refusal that forgets to set its exit code fails.
    int exitCode = -1;
};

Parsed Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "stackfort");
    std::vector<char*> argv;
    // By reference and after the insert: argv points into these strings, which must neither move
    // nor die before the call returns.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    Parsed parsed;
    LogCapture log;
    // CLI11 prints --help and --version to stdout and its own errors to stderr.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // GoogleTest allows one capture per stream at a time, so both end before the next Parse.
    parsed.options = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.exitCode);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return parsed;
}

struct Refused {
    std::vector<std::string> arguments;
    int exitCode;
};

class CommandLineRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefuses, WithItsExitCode) {
    const Parsed parsed = Parse(GetParam().arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, GetParam().exitCode);
}

// Missing options alone do not mean an error: bad input gives 2, --version and --help give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefuses,
    ::testing::Values(Refused{{"--frames", "-3"}, 2}, Refused{{"--frames", "2.5"}, 2},
                      Refused{{"--frames", "nope"}, 2}, Refused{{"--seed", "-1"}, 2},
                      Refused{{"--seconds", "nan"}, 2}, Refused{{"--seconds", "inf"}, 2},
                      Refused{{"--seconds", "-1"}, 2}, Refused{{"--at", "3"}, 2},
                      Refused{{"--screenshot", "a.png"}, 2},
                      Refused{{"--screenshot", "a.png", "--at", "1", "--at", "2"}, 2},
                      Refused{{"--at", "nan", "--screenshot", "a.png"}, 2},
                      Refused{{"--unknown"}, 2}, Refused{{"--save", ""}, 2},
                      Refused{{"--version"}, 0}, Refused{{"--help"}, 0}));

// The seed is 2^64 - 1, the largest uint64_t, and must not lose a digit. Screenshots and times
// pair up in order: a.png with 1.5.
TEST(CommandLine, ReadsCountsSecondsAndScreenshotPairs) {
    const Parsed parsed =
        Parse({"--headless", "--frames", "0", "--seed", "18446744073709551615", "--screenshot",
               "a.png", "--at", "1.5", "--screenshot", "b.png", "--at", "0"});
    ASSERT_TRUE(parsed.options);
    EXPECT_TRUE(parsed.options->headless);
    EXPECT_EQ(parsed.options->frames, 0u);
    EXPECT_EQ(parsed.options->seed, 18446744073709551615ull);
    ASSERT_EQ(parsed.options->screenshots.size(), 2u);
    EXPECT_EQ(parsed.options->screenshots[0].file, "a.png");
    EXPECT_DOUBLE_EQ(parsed.options->screenshots[0].atSeconds, 1.5);
    EXPECT_EQ(parsed.options->screenshots[1].file, "b.png");
}

}  // namespace
}  // namespace stackfort
