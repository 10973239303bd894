/*
 * Reads the whole log before printing, so a save that cannot be read puts nothing on standard
 * output: the reason goes to the log and the status is 2.
 */
#include "app/EventLog.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/store/SaveStore.h"

namespace stackfort {

int PrintEventLog(const std::filesystem::path& save) {
    std::string error;
    const auto events = SaveStore::ReadEventLog(save, error);
    if (!events) {
        LogError("", "{}", error);
        return 2;
    }
    for (const LoggedEvent& event : *events) {
        std::printf("%s wave %d %s %s\n", event.time.c_str(), event.wave, event.name.c_str(),
                    event.parameters.c_str());
    }
    return 0;
}

}  // namespace stackfort
