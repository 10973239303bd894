#pragma once

namespace stackfort {

// Debug features the program was started with.
class DebugFeatures {
public:
    virtual ~DebugFeatures() = default;
    virtual bool CheatsPanel() const = 0;
};

}  // namespace stackfort
