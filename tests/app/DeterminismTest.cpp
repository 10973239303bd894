// The same seed and the same input give the same game, frame for frame: a seeded run of the
// game scene with the built-in player is hashed (poses, component state, saved keys) and must
// come out the same every time.

#include <gtest/gtest.h>

#include <string_view>

#include "app/AutoPlayer.h"
#include "app/GameComponents.h"
#include "platform/core/DataWriter.h"
#include "platform/core/Scene.h"
#include "platform/store/SaveStore.h"
#include "platform/view/CameraRig.h"
#include "tests/progress/TempSave.h"

namespace stackfort {
namespace {

const std::filesystem::path kGameScene = std::filesystem::path(STACKFORT_SCENES_DIR) / "game.json";

// FNV-1a, fed by the read-back of declared fields as well as by raw values.
class Hasher : public DataWriter {
public:
    uint64_t value() const { return hash_; }

    void Mix(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    }
    template <class T>
    void MixValue(const T& value) {
        Mix(&value, sizeof value);
    }
    void MixText(std::string_view text) {
        MixValue(text.size());
        Mix(text.data(), text.size());
    }

    // Each kind of value with its own tag, so [1, 2] and [12] differ.
    void Null() override { Tag('n'); }
    void Bool(bool value) override {
        Tag('b');
        MixValue(value);
    }
    void Integer(int64_t value) override {
        Tag('i');
        MixValue(value);
    }
    void Number(double value) override {
        Tag('d');
        MixValue(value);
    }
    void Text(std::string_view value) override {
        Tag('t');
        MixText(value);
    }
    void BeginList() override { Tag('['); }
    void EndList() override { Tag(']'); }
    void BeginRecord() override { Tag('{'); }
    void Key(std::string_view key) override {
        Tag('k');
        MixText(key);
    }
    void EndRecord() override { Tag('}'); }

private:
    void Tag(char tag) { MixValue(tag); }

    uint64_t hash_ = 1469598103934665603ull;
};

// Every object's name, active flag and world pose, every component's declared fields (read
// back), and every saved key with its value, in a fixed order.
uint64_t HashState(const Scene& scene, const SaveStore& store) {
    Hasher hash;
    for (const auto& object : scene.objects()) {
        hash.MixText(object->name());
        hash.MixValue(object->activeInHierarchy());
        hash.MixValue(object->transform().position());
        hash.MixValue(object->transform().rotation());
        for (const auto& component : object->components()) {
            hash.MixText(component->type().Name());
            hash.MixValue(component->enabled());
            component->type().WriteFields(component.get(), hash);
        }
    }
    for (const std::string& key : store.Keys()) {
        hash.MixText(key);
        hash.MixValue(store.GetInt(key));
        hash.MixValue(store.GetFloat(key));
    }
    return hash.value();
}

uint64_t PlayAndHash(uint64_t seed, int frames) {
    TempSave save;
    Scene scene(SceneContext{save.get(), seed, 1});
    std::vector<std::string> errors;
    EXPECT_TRUE(LoadScene(scene, kGameScene, errors)) << (errors.empty() ? "" : errors.front());
    AutoPlayer player(scene);
    for (int i = 0; i < frames; ++i) {
        player.QueueFrame();
        scene.Step(1.0f / 60.0f);
        save.store().CommitFrame();
    }
    EXPECT_GT(save.store().GetInt("Resources") + save.store().GetInt("currentResourceBuildMine"), 0)
        << "the run should have played, not stood still";
    return HashState(scene, save.store());
}

TEST(Determinism, ASeededAutoplayRunOfTheGameSceneRepeatsExactly) {
    const uint64_t first = PlayAndHash(7, 1200);
    EXPECT_EQ(PlayAndHash(7, 1200), first);
}

// The hash must see what it claims to: a declared field's value and a saved key.
TEST(Determinism, TheHashCoversDeclaredFieldsAndSavedKeys) {
    TempSave save;
    Scene scene(SceneContext{save.get(), 7, 1});
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadScene(scene, kGameScene, errors)) << errors.front();
    scene.Activate();
    const uint64_t loaded = HashState(scene, save.store());
    EXPECT_EQ(HashState(scene, save.store()), loaded);

    auto* rig = scene.FindObjectOfType<CameraRig>();
    ASSERT_NE(rig, nullptr);
    rig->followDistance += 1.0f;
    const uint64_t moved = HashState(scene, save.store());
    EXPECT_NE(moved, loaded) << "a declared field";

    save.store().SetInt("NumberWave", save.store().GetInt("NumberWave") + 1);
    EXPECT_NE(HashState(scene, save.store()), moved) << "a saved key";
}

}  // namespace
}  // namespace stackfort
