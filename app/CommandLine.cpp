/*
 * Turns argv into a CommandLine with CLI11, or into an exit code when the program should stop at
 * once. The validators look at a value's text before CLI11 converts it, so a bad value ends as a
 * parse error with their message. Screenshot files and times are gathered in two separate lists
 * during the parse and joined only afterwards, when both are complete.
 */
#include "app/CommandLine.h"

#include <cmath>

#include <CLI/CLI.hpp>

#include "platform/core/Log.h"

namespace stackfort {

namespace {

// CLI11's range check lets "nan" through: every comparison with it is false.
const CLI::Validator kFiniteSeconds(
    [](const std::string& text) -> std::string {
        double value = 0.0;
        // A failed conversion stops the test before the value is looked at. 0 and 1e9 themselves
        // pass; "-1" and "inf" do not.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < 0.0 ||
            value > 1e9) {
            return "expected a number of seconds from 0 to 1e9, got " + text;
        }
        // To CLI11 an empty string from a validator means the value is accepted; other text is the
        // error to report.
        return {};
    },
    "SECONDS");

// CLI11 would read "-3" into an unsigned count as a huge number.
const CLI::Validator kCount(
    [](const std::string& text) -> std::string {
        uint64_t value = 0;
        if (text.starts_with('-') || !CLI::detail::lexical_cast(text, value))
            return "expected a whole number from 0 up, got " + text;
        return {};
    },
    "N");

// SQLite would take an empty name for a temporary database and throw the progress away.
const CLI::Validator kNonEmptyPath(
    [](const std::string& text) -> std::string {
        return text.empty() ? "expected the path of a save file, got an empty one" : "";
    },
    "FILE");

// Pairs every --screenshot FILE with its --at S, or says which half is missing.
bool PairScreenshots(const std::vector<std::string>& files, const std::vector<double>& times,
                     std::vector<ScreenshotRequest>& out) {
    // Pairing goes by position: the first file takes the first time, whatever stands between them
    // on the command line. With a.png, b.png and a single time, times.size() is 1, so files[1],
    // b.png, is the first file without a partner and is the one named.
    if (files.size() > times.size()) {
        LogError("command line", "--screenshot {} needs its own --at S (the game time to take it)",
                 files[times.size()]);
        return false;
    }
    if (times.size() > files.size()) {
        LogError("command line", "--at {} needs its own --screenshot FILE (where to save it)",
                 times[files.size()]);
        return false;
    }
    // Both lists have the same length here, so one index is in range for each.
    for (size_t i = 0; i < files.size(); ++i)
        out.push_back({files[i], times[i]});
    return true;
}

}  // namespace

// On success exitCode is left as the caller set it.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, int& exitCode) {
    CommandLine options;
    CLI::App app{"Stackfort: build a base, carry resource, defend it against waves."};
    app.set_version_flag("--version", "stackfort " STACKFORT_VERSION);
    app.add_flag("--headless", options.headless, "run with no window, as fast as possible");
    app.add_option("--save", options.save, "the save database (default: the user's data directory)")
        ->check(kNonEmptyPath);
    app.add_option("--scene", options.scene, "a scene file to play instead of the game scene")
        ->check(CLI::ExistingFile);
    app.add_option(
        "--check-scene", options.checkScene,
        "load a scene file and its templates, report every error and exit; runs nothing");
    app.add_option("--seconds", options.seconds, "stop after S seconds of game time")
        ->check(kFiniteSeconds);
    app.add_option("--frames", options.frames, "stop after N frames")->check(kCount);
    app.add_option("--seed", options.seed, "seed of the game's random numbers")->check(kCount);
    app.add_flag("--autoplay", options.autoplay,
                 "a built-in player steers the hero through the joystick, as a person would");
    app.add_flag("--stats", options.stats,
                 "(windowed) print the frame times (median, p99, max, per stage) at the end");
    // The option is kept so that --record can exclude it: giving both is a parse error.
    auto* input = app.add_option("--input", options.input, "replay recorded pointer events")
                      ->check(CLI::ExistingFile);
    app.add_option("--record", options.record, "record pointer events to FILE")->excludes(input);
    // CLI11 holds references to these lists and fills them during parse, so they must outlive that
    // call.
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    app.add_option("--screenshot", shotFiles, "(windowed) save a PNG of the frame at --at S");
    app.add_option("--at", shotTimes, "game time of the matching --screenshot")
        ->check(kFiniteSeconds);
    app.add_option("--ads", options.ads,
                   "the advert layer: simulated, instant, fail or none (default: instant "
                   "headless, simulated in a window)")
        ->check(CLI::IsMember({"simulated", "instant", "fail", "none"}));
    app.add_flag("--events", options.events, "print the analytics event log of the save and exit");
    app.add_flag("--cheats", options.cheats, "show the debug cheats panel");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 throws for --help and --version as well. exit prints the text and returns 0 for
        // those two; its various error codes all become 2.
        exitCode = app.exit(error) == 0 ? 0 : 2;
        return std::nullopt;
    }
    if (!PairScreenshots(shotFiles, shotTimes, options.screenshots)) {
        exitCode = 2;
        return std::nullopt;
    }
    return options;
}

}  // namespace stackfort
