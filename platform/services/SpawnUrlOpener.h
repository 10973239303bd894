#pragma once

#include <string>

#include "platform/services/UrlOpener.h"

namespace stackfort {

// Hands an address to the desktop's opener (xdg-open) as its one argument, started directly
// with no shell, so nothing in the address is ever read as a command. Addresses that the opener
// would take for an option, or that hold control characters, are refused.
class SpawnUrlOpener : public UrlOpener {
public:
    explicit SpawnUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    bool Open(std::string_view url) override;

private:
    std::string program_;
};

// True when `url` can go to an opener as it is.
bool IsOpenableUrl(std::string_view url);

}  // namespace stackfort
