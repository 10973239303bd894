#include "app/PointerRecording.h"

#include <fstream>
#include <sstream>

#include "platform/core/Scene.h"

namespace stackfort {

namespace {

constexpr const char* kMagic = "stackfort-pointer-events";

const char* PhaseName(PointerPhase phase) {
    switch (phase) {
        case PointerPhase::Down:
            return "down";
        case PointerPhase::Move:
            return "move";
        case PointerPhase::Up:
            return "up";
    }
    return "?";
}

std::optional<PointerPhase> ParsePhase(const std::string& name) {
    if (name == "down") return PointerPhase::Down;
    if (name == "move") return PointerPhase::Move;
    if (name == "up") return PointerPhase::Up;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<PointerRecorder> PointerRecorder::Create(const std::filesystem::path& file,
                                                         std::string& error) {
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

void PointerRecorder::Attach(Scene& scene) {
    UiSystem& ui = scene.System<UiSystem>();
    std::fprintf(file_, "%s 1\nscreen %g %g\n", kMagic, ui.screenSize().x, ui.screenSize().y);
    ui.SetPointerObserver([this, &scene](int id, glm::vec2 position, PointerPhase phase) {
        std::fprintf(file_, "%llu %d %.2f %.2f %s\n",
                     static_cast<unsigned long long>(scene.time().frameCount), id, position.x,
                     position.y, PhaseName(phase));
        std::fflush(file_);
    });
}

std::optional<PointerReplay> PointerReplay::Load(const std::filesystem::path& file,
                                                 std::string& error) {
    std::ifstream input(file);
    if (!input) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    PointerReplay replay;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = file.string() + ":" + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    std::string magic;
    int version = 0;
    ++number;
    if (!std::getline(input, line) || !(std::istringstream(line) >> magic >> version) ||
        magic != kMagic || version != 1) {
        return fail("not a pointer recording (expected \"" + std::string(kMagic) + " 1\")");
    }
    std::string word;
    ++number;
    if (!std::getline(input, line) ||
        !(std::istringstream(line) >> word >> replay.screen_.x >> replay.screen_.y) ||
        word != "screen" || replay.screen_.x < 1 || replay.screen_.y < 1) {
        return fail("expected \"screen <width> <height>\"");
    }
    while (std::getline(input, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream fields(line);
        RecordedPointer event;
        std::string phase, rest;
        if (!(fields >> event.frame >> event.pointerId >> event.position.x >> event.position.y >>
              phase) ||
            (fields >> rest)) {
            return fail("expected \"<frame> <id> <x> <y> down|move|up\"");
        }
        const auto parsed = ParsePhase(phase);
        if (!parsed) return fail("unknown phase \"" + phase + "\"");
        event.phase = *parsed;
        if (!replay.events_.empty() && event.frame < replay.events_.back().frame) {
            return fail("frames must not go backwards");
        }
        replay.events_.push_back(event);
    }
    return replay;
}

void PointerReplay::QueueFrame(Scene& scene) {
    UiSystem& ui = scene.System<UiSystem>();
    if (!screenSet_) {
        ui.SetScreenSize(screen_);
        screenSet_ = true;
    }
    const uint64_t frame = scene.time().frameCount;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const RecordedPointer& event = events_[next_++];
        ui.QueuePointer(event.pointerId, event.position, event.phase);
    }
}

}  // namespace stackfort
