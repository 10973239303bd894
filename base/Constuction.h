#pragma once

#include <string_view>
#include <vector>

#include "base/PartController.h"
#include "platform/core/TypeInfo.h"

namespace stackfort {

// One group of a site's parts: they fly into place together when their unit arrives.
struct Constuction {
    static constexpr std::string_view kTypeName = "Constuction";
    static void Declare(Declaration<Constuction>& d) { d.Field("parts", &Constuction::parts); }

    std::vector<Ref<PartController>> parts;
};

}  // namespace stackfort
