#pragma once

// The whole game scene late in a game, headless, as the benchmarks of a battle start it: a save at
// a late wave with every player barracks built and bought to its maximum (regular and advert
// places), both sides' barracks trained full, then their wave marching. The hero is given health
// it cannot lose, so the battle is not cut short by a defeat.
//
// A crowd larger than any the game raises today (its barracks top out near 90 units) takes more
// places per barracks: the player's through the save, as bought places are kept; the enemy's
// through its barracks' capacity table, set as the inspector sets a field.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace stackfort {

class BarracksController;
class SaveStore;
class Scene;

struct LateWaveSetup {
    int wave = 9;
    // Places of each barracks of the side; 0 keeps what the game gives (a player barracks'
    // maximum, the enemy's table for the wave).
    int playerPlaces = 0;
    int enemyPlaces = 0;
    // Seconds a barracks of either side takes to train a unit; 0 keeps the scene's.
    float trainingSeconds = 0.0f;
};

class LateWaveGame {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // Writes the save and loads the game scene from it; problem() says why when that fails.
    explicit LateWaveGame(LateWaveSetup setup = {});
    ~LateWaveGame();
    LateWaveGame(const LateWaveGame&) = delete;
    LateWaveGame& operator=(const LateWaveGame&) = delete;

    const std::string& problem() const { return problem_; }

    // The countdown is held, as the pause window holds it, but the clock runs on: both sides
    // train full before the wave begins. False when they do not within ten minutes of game time.
    bool TrainFullThenMarch();
    // One frame as the headless runner steps it: the scene's frame and the save's commit.
    void Step();

    Scene& scene() { return *scene_; }
    std::vector<BarracksController*> Barracks() const;
    // Both armies, alive.
    size_t Units() const;

private:
    bool Load();
    bool WriteSave();
    bool SetBarracksFields();
    bool AllFull() const;

    LateWaveSetup setup_;
    std::filesystem::path dir_;
    std::unique_ptr<SaveStore> store_;
    std::unique_ptr<Scene> scene_;
    std::string problem_;
};

}  // namespace stackfort
