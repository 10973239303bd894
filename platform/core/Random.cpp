#include "platform/core/Random.h"

#include <algorithm>
#include <utility>

namespace stackfort {

namespace {

// A float holds 24 significant bits, so Value() uses that many and spreads them over [0, 1].
constexpr int kValueBits = 24;
constexpr float kValueSteps = static_cast<float>((uint64_t{1} << kValueBits) - 1);

}  // namespace

Random::Random(uint64_t seed) : engine_(seed) {}

void Random::Seed(uint64_t seed) {
    engine_.seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    const auto span = static_cast<uint64_t>(int64_t{maxExclusive} - int64_t{min});
    return static_cast<int>(int64_t{min} + static_cast<int64_t>(UniformBelow(span)));
}

float Random::Range(float min, float max) {
    if (min > max) {
        std::swap(min, max);
    }
    // Interpolating in double keeps both ends exact and cannot overflow for any float bounds.
    const double t = Value();
    const auto result = static_cast<float>(double{min} * (1.0 - t) + double{max} * t);
    return std::clamp(result, min, max);
}

float Random::Value() {
    const auto steps = static_cast<float>(engine_() >> (64 - kValueBits));
    return steps / kValueSteps;
}

glm::vec2 Random::InsideUnitCircle() {
    // Rejection from the enclosing square keeps the density uniform; about 1.27 draws on average.
    while (true) {
        const glm::vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y <= 1.0f) {
            return p;
        }
    }
}

glm::vec3 Random::InsideUnitSphere() {
    // Rejection from the enclosing cube; about 1.91 draws on average.
    while (true) {
        const glm::vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) {
            return p;
        }
    }
}

uint64_t Random::UniformBelow(uint64_t bound) {
    // Draws below threshold are rejected so that the accepted count, 2^64 - threshold, is a
    // multiple of bound and every remainder is equally likely.
    const uint64_t threshold = (uint64_t{0} - bound) % bound;
    while (true) {
        const uint64_t bits = engine_();
        if (bits >= threshold) {
            return bits % bound;
        }
    }
}

}  // namespace stackfort
