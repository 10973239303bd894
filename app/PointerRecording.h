#pragma once

// Pointer input saved to a file and played back, frame by frame, so a session can be replayed
// exactly (--record FILE, --input FILE). The file is text:
//   stackfort-pointer-events 1
//   screen <width> <height>
//   <frame> <pointer id> <x> <y> down|move|up      (one line per event, frames ascending)
// where <frame> counts the frames played when the event was queued, over every scene the
// recording spans (a restart goes on counting); it is routed in the frame that follows. Frames run
// from 0 to 60000000000 (1e9 seconds at 60 frames a second, the longest run --seconds allows).
// Lines end in LF or CRLF, hold at most 200 characters and no field beyond those above; blank event
// lines are skipped.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/UiSystem.h"

namespace stackfort {

class Scene;

struct RecordedPointer {
    uint64_t frame = 0;
    int pointerId = 0;
    glm::vec2 position{0.0f};
    PointerPhase phase = PointerPhase::Down;
};

class PointerRecorder {
public:
    // Null, with `error` set, when the file cannot be written.
    static std::unique_ptr<PointerRecorder> Create(const std::filesystem::path& file,
                                                   std::string& error);
    ~PointerRecorder();

    // Records every pointer event the scene's user interface receives from now on, numbered
    // with `playedFrames` (the scene's own frame count when not given). The header goes in once,
    // so a recording can follow the game into the next scene.
    void Attach(Scene& scene, std::function<uint64_t()> playedFrames = {});

private:
    explicit PointerRecorder(std::FILE* file) : file_(file) {}
    std::FILE* file_;
    bool headerWritten_ = false;
};

class PointerReplay {
public:
    // Nothing, with `error` naming the first bad line, when the file is not a recording. The
    // first line is checked before anything else is read.
    static std::optional<PointerReplay> Load(const std::filesystem::path& file, std::string& error);

    // Before each frame: sets the recorded screen size once, then queues the events recorded at
    // `playedFrame` (counted as the recorder counted it).
    void QueueFrame(Scene& scene, uint64_t playedFrame);
    // Under a window, which sizes the screen every frame: the events are scaled from the
    // recorded screen to the window's instead of the screen taking the recorded size.
    void FitToScreen() { fitsScreen_ = true; }
    bool Finished() const { return next_ >= events_.size(); }

private:
    glm::vec2 screen_{0.0f};
    std::vector<RecordedPointer> events_;
    size_t next_ = 0;
    bool screenSet_ = false;
    bool fitsScreen_ = false;
};

}  // namespace stackfort
