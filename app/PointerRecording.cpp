/*
 * Writes pointer events to a text file and feeds them back into a scene's user interface. The
 * recorder hooks an observer into the UiSystem and prints one line per event; the replay parses
 * and checks the whole file up front, then hands out its events in order through a cursor that
 * moves only forward. Both sides depend on the caller counting played frames in the same way. The
 * parsing helpers report a problem as text, empty meaning success, and Load puts the file name and
 * line number before it.
 */
#include "app/PointerRecording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "platform/core/Scene.h"

namespace stackfort {

namespace {

constexpr const char* kMagic = "stackfort-pointer-events";
// A recorded line is under 60 characters.
constexpr size_t kLongestLine = 200;
// The last frame of a run of 1e9 seconds at 60 frames a second, the longest --seconds allows.
constexpr uint64_t kLastFrame = 60'000'000'000;

const char* PhaseName(PointerPhase phase) {
    switch (phase) {
        case PointerPhase::Down:
            return "down";
        case PointerPhase::Move:
            return "move";
        case PointerPhase::Up:
            return "up";
    }
    // Reached only by a value outside the enumeration; ParsePhase would refuse the resulting line.
    return "?";
}

// The inverse of PhaseName, matching case exactly: a name added to one must be added to the other,
// or recordings no longer load.
std::optional<PointerPhase> ParsePhase(std::string_view name) {
    if (name == "down") return PointerPhase::Down;
    if (name == "move") return PointerPhase::Move;
    if (name == "up") return PointerPhase::Up;
    return std::nullopt;
}

enum class LineRead { Line, End, TooLong };

std::string TooLong() {
    return fmt::format("a line longer than {} characters", kLongestLine);
}

// One line without its ending (LF or CRLF). Reading stops at kLongestLine characters, so a file
// that is no recording (a device, a binary) is turned away after a few hundred bytes.
LineRead ReadLine(std::istream& input, std::string& line) {
    line.clear();
    bool any = false;
    for (int c = input.get(); c != std::char_traits<char>::eof(); c = input.get()) {
        any = true;
        if (c == '\n') break;
        // Tested before the append, so 200 characters fit and one more that is not a line feed
        // ends the read. The rest of the line stays unread, which is why callers must give up on
        // TooLong.
        if (line.size() == kLongestLine) return LineRead::TooLong;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A blank line has read at least its line feed and so counts as a Line, not as the End. A last
    // line without a line feed counts as well.
    return any ? LineRead::Line : LineRead::End;
}

// Splits at runs of spaces and tabs, so blanks at either end yield no empty fields. The views
// point into the caller's text and are good only until that text changes.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
        // With no blank left the search gives npos, which min turns into the end of the line: in
        // "screen 800 600" the last field runs from 11 to 14.
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// The whole field, or nothing: no sign on an unsigned number, no trailing characters.
template <class T>
std::optional<T> Number(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value out of range for T sets the error, so it is refused rather than clamped. The end
    // check turns away text such as "12x", where from_chars stops after 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts "inf" and "nan" for floating-point types, and neither can be a
        // position or a size.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

// Empty when the line is a screen size; else what is wrong.
std::string ParseScreen(std::string_view line, glm::vec2& screen) {
    const auto fields = Fields(line);
    // The count is tested before the fields are indexed, as a short line has no fields[1] or
    // fields[2].
    const auto width = fields.size() == 3 ? Number<float>(fields[1]) : std::nullopt;
    const auto height = fields.size() == 3 ? Number<float>(fields[2]) : std::nullopt;
    if (fields.size() != 3 || fields[0] != "screen" || !width || !height || *width < 1 ||
        *height < 1) {
        return "expected \"screen <width> <height>\", sizes from 1 up";
    }
    screen = {*width, *height};
    return {};
}

// Empty when the line is an event; else what is wrong.
std::string ParseEvent(std::string_view line, RecordedPointer& event) {
    const auto fields = Fields(line);
    if (fields.size() != 5) return "expected \"<frame> <id> <x> <y> down|move|up\"";
    const auto frame = Number<uint64_t>(fields[0]);
    if (!frame || *frame > kLastFrame) {
        return fmt::format(
            "frame \"{}\" is not a whole number from 0 to {} (a run of at most 1e9 seconds)",
            fields[0], kLastFrame);
    }
    const auto id = Number<int>(fields[1]);
    if (!id) return fmt::format("pointer id \"{}\" is not a whole number", fields[1]);
    const auto x = Number<float>(fields[2]);
    const auto y = Number<float>(fields[3]);
    if (!x || !y) {
        return fmt::format("position \"{} {}\" is not two finite numbers", fields[2], fields[3]);
    }
    const auto phase = ParsePhase(fields[4]);
    if (!phase) return fmt::format("unknown phase \"{}\"", fields[4]);
    // Assigned only after every field has passed, so a refused line leaves the event untouched.
    event = {*frame, *id, {*x, *y}, *phase};
    return {};
}

}  // namespace

std::unique_ptr<PointerRecorder> PointerRecorder::Create(const std::filesystem::path& file,
                                                         std::string& error) {
    // Mode "w" empties an existing file at once, even if no scene is attached later.
    std::FILE* handle = std::fopen(file.c_str(), "w");
    if (!handle) {
        error = file.string() + ": cannot be written";
        return nullptr;
    }
    return std::unique_ptr<PointerRecorder>(new PointerRecorder(handle));
}

PointerRecorder::~PointerRecorder() {
    std::fclose(file_);
}

// The observer keeps a pointer to this recorder, so the recorder must outlive the pointer input of
// each scene it is attached to.
void PointerRecorder::Attach(Scene& scene, std::function<uint64_t()> playedFrames) {
    UiSystem& ui = scene.System<UiSystem>();
    if (!headerWritten_) {
        // The size is the one the first attached scene has at this moment; later scenes do not
        // write it again.
        std::fprintf(file_, "%s 1\nscreen %g %g\n", kMagic, ui.screenSize().x, ui.screenSize().y);
        headerWritten_ = true;
    }
    // This default holds the scene by reference and starts over with another scene, so a recording
    // across scenes needs a counter from the caller.
    if (!playedFrames) playedFrames = [&scene] { return scene.time().frameCount; };
    ui.SetPointerObserver(
        [this, frame = std::move(playedFrames)](int id, glm::vec2 position, PointerPhase phase) {
            // Positions are rounded to two decimals: 10.126 is stored as 10.13.
            std::fprintf(file_, "%llu %d %.2f %.2f %s\n", static_cast<unsigned long long>(frame()),
                         id, position.x, position.y, PhaseName(phase));
            // Flushed after each event, so a run that ends abruptly keeps the events recorded so
            // far.
            std::fflush(file_);
        });
}

std::optional<PointerReplay> PointerReplay::Load(const std::filesystem::path& file,
                                                 std::string& error) {
    std::ifstream input(file, std::ios::binary);
    if (!input) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = file.string() + ":" + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    std::string line;
    ++number;
    // Compared field by field, so extra blanks between the name and the version do no harm.
    if (ReadLine(input, line) != LineRead::Line ||
        Fields(line) != std::vector<std::string_view>{kMagic, "1"}) {
        return fail("not a pointer recording (expected \"" + std::string(kMagic) + " 1\")");
    }
    PointerReplay replay;
    ++number;
    const LineRead screen = ReadLine(input, line);
    // ParseScreen also runs when the read failed, but the read's result is tested too, so the
    // start of an overlong line cannot pass as a size. At the end of the file the line is empty
    // and gives the usual "expected" message.
    if (const std::string why = ParseScreen(line, replay.screen_);
        screen != LineRead::Line || !why.empty()) {
        return fail(screen == LineRead::TooLong ? TooLong() : why);
    }
    for (LineRead read; (read = ReadLine(input, line)) != LineRead::End;) {
        ++number;
        if (read == LineRead::TooLong) return fail(TooLong());
        if (Fields(line).empty()) continue;
        RecordedPointer event;
        if (const std::string why = ParseEvent(line, event); !why.empty()) return fail(why);
        // Equal frames are fine, as several events can fall in one frame: 5, 5, 7 loads, while 7,
        // 5 fails. QueueFrame stops at the first later frame and relies on this order.
        if (!replay.events_.empty() && event.frame < replay.events_.back().frame) {
            return fail("frames must not go backwards");
        }
        replay.events_.push_back(event);
    }
    return replay;
}

void PointerReplay::QueueFrame(Scene& scene, uint64_t playedFrame) {
    UiSystem& ui = scene.System<UiSystem>();
    if (!screenSet_ && !fitsScreen_) {
        ui.SetScreenSize(screen_);
        screenSet_ = true;
    }
    // A recording of 400 by 800 replayed at 800 by 1600 has a scale of 2, so a press at (100, 50)
    // lands at (200, 100).
    const glm::vec2 scale = fitsScreen_ ? ui.screenSize() / screen_ : glm::vec2(1.0f);
    // "At or before" rather than "equal", so events are still delivered, late but in order, if a
    // frame number was skipped.
    while (next_ < events_.size() && events_[next_].frame <= playedFrame) {
        const RecordedPointer& event = events_[next_++];
        ui.QueuePointer(event.pointerId, event.position * scale, event.phase);
    }
}

}  // namespace stackfort
