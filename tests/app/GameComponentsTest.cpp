#include "app/GameComponents.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Scene.h"

namespace stackfort {
namespace {

// A site saves its state under its own name, so one named after a fixed key would overwrite it.
TEST(GameComponents, ASiteNamedAfterAFixedKeyDoesNotLoad) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "stackfort-fixed-key.json";
    for (const char* name : {"Health", "CurrentBuild", "NumberWave"}) {
        std::ofstream(file) << R"({"objects": [{"name": ")" << name
                            << R"(", "components": [{"type": "BuildController"}]}]})";
        Scene scene;
        std::vector<std::string> errors;
        EXPECT_FALSE(LoadScene(scene, file, errors)) << name;
        ASSERT_FALSE(errors.empty()) << name;
        EXPECT_NE(errors.front().find("one of the game's own saved keys"), std::string::npos)
            << errors.front();
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace stackfort
