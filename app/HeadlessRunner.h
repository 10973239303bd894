#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace stackfort {

class SaveStore;
class Scene;
class SceneHost;
struct CommandLine;

// Steps the host's scene as fast as it can with frames of 1/60 s until the command line's limit
// or a stop request, loading scenes between frames as the game asks; `beforeFrame` feeds the
// frame's input; the save is committed after every frame. `playedFrames` is the count of frames
// of play (the clock of pointer recordings), told in the summary. Prints a progress line at most
// once a wall-clock second and a summary at the end, with the longest stretch the wave cycle stood
// still (PlayWatchdog). Returns the exit status: 2 when a scene the game
// asked for does not load.
int RunHeadless(SceneHost& host, SaveStore& store, const CommandLine& options,
                const std::atomic<bool>& stopRequested,
                const std::function<void(Scene&)>& beforeFrame, const uint64_t& playedFrames);

}  // namespace stackfort
