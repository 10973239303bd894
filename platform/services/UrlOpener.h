#pragma once

#include <string_view>

namespace stackfort {

// Opens an address in the desktop's browser or store; false when it could not be handed over.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool Open(std::string_view url) = 0;
};

}  // namespace stackfort
