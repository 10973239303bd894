#include "app/CommandLine.h"

#include <cstdio>

#include <CLI/CLI.hpp>

namespace stackfort {

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, int& exitCode) {
    CommandLine options;
    CLI::App app{"Stackfort: build a base, carry resource, defend it against waves."};
    app.add_flag("--headless", options.headless, "run with no window, as fast as possible");
    app.add_option("--save", options.save,
                   "the save database (default: the user's data directory)");
    app.add_option("--scene", options.scene, "a scene file to play instead of the game scene")
        ->check(CLI::ExistingFile);
    app.add_option(
        "--check-scene", options.checkScene,
        "load a scene file and its templates, report every error and exit; runs nothing");
    app.add_option("--seconds", options.seconds, "stop after S seconds of game time")
        ->check(CLI::Range(0.0, 1e9));
    app.add_option("--frames", options.frames, "stop after N frames");
    app.add_option("--seed", options.seed, "seed of the game's random numbers");
    app.add_flag("--autoplay", options.autoplay,
                 "a built-in player steers the hero through the joystick, as a person would");
    auto* input = app.add_option("--input", options.input, "replay recorded pointer events")
                      ->check(CLI::ExistingFile);
    app.add_option("--record", options.record, "record pointer events to FILE")->excludes(input);
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    app.add_option("--screenshot", shotFiles, "(windowed) save a PNG of the frame at --at S");
    app.add_option("--at", shotTimes, "game time of the matching --screenshot")
        ->check(CLI::Range(0.0, 1e9));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        exitCode = app.exit(error) == 0 ? 0 : 2;
        return std::nullopt;
    }
    if (shotFiles.size() != shotTimes.size()) {
        std::fprintf(stderr, "every --screenshot FILE needs its own --at S\n");
        exitCode = 2;
        return std::nullopt;
    }
    for (size_t i = 0; i < shotFiles.size(); ++i) {
        options.screenshots.push_back({shotFiles[i], shotTimes[i]});
    }
    return options;
}

}  // namespace stackfort
