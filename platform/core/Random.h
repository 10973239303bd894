#pragma once

#include <cstdint>
#include <random>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace stackfort {

// The game's one source of random numbers, seeded once per run so that a run can be repeated.
// The raw bits come from std::mt19937_64, whose sequence the standard fixes; the mapping from bits
// to ranges is our own, because the standard distributions differ between library implementations.
class Random {
public:
    explicit Random(uint64_t seed);

    // Restarts the sequence as if newly constructed with seed.
    void Seed(uint64_t seed);

    // Uniform in [min, maxExclusive), without bias; min itself when maxExclusive <= min.
    int Range(int min, int maxExclusive);
    // Uniform in [min, max], both ends included; the bounds may be given in either order.
    float Range(float min, float max);
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform over the disc of radius 1.
    glm::vec2 InsideUnitCircle();
    // Uniform over the ball of radius 1.
    glm::vec3 InsideUnitSphere();

private:
    uint64_t UniformBelow(uint64_t bound);

    std::mt19937_64 engine_;
};

}  // namespace stackfort
