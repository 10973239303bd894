#pragma once

#include "platform/core/Component.h"

namespace stackfort {

// Starts the analytics service: its dependency check, then collection on, whatever the check
// found.
class AnalyticsStartController : public Component {
public:
    static constexpr std::string_view kTypeName = "AnalyticsStartController";
    static void Declare(Declaration<AnalyticsStartController>& d);

    void Start() override;
};

}  // namespace stackfort
