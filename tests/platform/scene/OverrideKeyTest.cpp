/*
 * Checks how an override key is split into object path, target, optional component index and
 * member, and that malformed keys are refused with a reason. Each table row runs as a test of its
 * own, and the splitting works on the text alone, with no scene or template at hand.
 */
#include "platform/scene/detail/OverrideKey.h"

#include <gtest/gtest.h>

namespace stackfort {
namespace {

struct KeyCase {
    const char* key;
    const char* objectPath;
    const char* target;
    int index;  // -1: none
    const char* member;
};

class OverrideKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(OverrideKeys, SplitAsWritten) {
    std::string problem;
    const auto parsed = ParseOverrideKey(GetParam().key, problem);
    // Stops here on a refusal, because the lines below dereference the parsed result.
    ASSERT_TRUE(parsed) << problem;
    EXPECT_EQ(parsed->objectPath, GetParam().objectPath);
    EXPECT_EQ(parsed->target, GetParam().target);
    EXPECT_EQ(parsed->index.value_or(-1), GetParam().index);
    EXPECT_EQ(parsed->member, GetParam().member);
}

// The last slash ends the object path and the name after it is the target, be it a component type
// or an object: "Gate.active" gives target Gate and an empty path. A leading "./" or "/" leaves
// the path empty too.
INSTANTIATE_TEST_SUITE_P(Table, OverrideKeys,
                         ::testing::Values(KeyCase{"Site/BuildController.neededResource", "Site",
                                                   "BuildController", -1, "neededResource"},
                                           KeyCase{"A/B/Gate/MeshRenderer[1].colour", "A/B/Gate",
                                                   "MeshRenderer", 1, "colour"},
                                           KeyCase{"Tower.label", "", "Tower", -1, "label"},
                                           KeyCase{"./Tower.label", "", "Tower", -1, "label"},
                                           KeyCase{"/Tower.label", "", "Tower", -1, "label"},
                                           KeyCase{"Gate.active", "", "Gate", -1, "active"},
                                           KeyCase{"Wall/Gate.position", "Wall", "Gate", -1,
                                                   "position"},
                                           KeyCase{"Wall/.active", "Wall", "", -1, "active"},
                                           KeyCase{"./.active", "", "", -1, "active"}));

class BadOverrideKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(BadOverrideKeys, AreRefusedWithAReason) {
    std::string problem;
    // problem starts empty for each row, so the reason must come from this very call.
    EXPECT_FALSE(ParseOverrideKey(GetParam(), problem));
    EXPECT_FALSE(problem.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BadOverrideKeys,
                         ::testing::Values("", "Gate", "Gate/", "A//Gun.damage", "Gun.", "Gun.a.b",
                                           "Gun.costs[1]", "Gun[].damage", "Gun[x].damage",
                                           "Gun[1.damage", "[1].damage", "Gun[99999].damage"));

}  // namespace
}  // namespace stackfort
