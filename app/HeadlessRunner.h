#pragma once

#include <atomic>
#include <functional>

namespace stackfort {

class SaveStore;
class Scene;
struct CommandLine;

// Steps the scene as fast as it can with frames of 1/60 s until the command line's limit or a
// stop request; `beforeFrame` feeds the frame's input; the save is committed after every frame.
// Returns the exit status.
int RunHeadless(Scene& scene, SaveStore& store, const CommandLine& options,
                const std::atomic<bool>& stopRequested, const std::function<void()>& beforeFrame);

}  // namespace stackfort
