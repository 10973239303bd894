#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stackfort {

struct ScreenshotRequest {
    std::filesystem::path file;
    double atSeconds = 0.0;
};

struct CommandLine {
    bool headless = false;
    std::optional<std::filesystem::path> save;
    std::optional<std::filesystem::path> scene;
    std::optional<std::filesystem::path> checkScene;
    std::optional<double> seconds;
    std::optional<uint64_t> frames;
    uint64_t seed = 1;
    bool autoplay = false;
    bool stats = false;  // windowed: print the frame-time distribution at the end
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> record;
    std::vector<ScreenshotRequest> screenshots;
    // "simulated", "instant", "fail" or "none"; unset: instant headless, simulated in a window.
    std::optional<std::string> ads;
    bool events = false;  // print the save's event log and exit
    bool cheats = false;  // the debug cheats panel
};

// Parses argv. On a bad or help request returns nothing and sets `exitCode` (2 for bad
// arguments, 0 for --help) after printing the message.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, int& exitCode);

}  // namespace stackfort
