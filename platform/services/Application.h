#pragma once

namespace stackfort {

// The application around the scenes.
class Application {
public:
    virtual ~Application() = default;
    // Ends the program after the current frame, with the save committed.
    virtual void Quit() = 0;
};

}  // namespace stackfort
