#pragma once

#include <array>
#include <cstdint>

namespace stackfort {

// Which pairs of the 32 layers interact (collide and trigger). Symmetric; every pair interacts
// until told otherwise.
class LayerMatrix {
public:
    static constexpr int kLayers = 32;

    LayerMatrix();

    void SetCollision(int a, int b, bool collide);
    bool Collide(int a, int b) const;
    // Bit j set when layer j interacts with `layer`.
    uint32_t MaskOf(int layer) const;
    void Reset();

    static bool IsValid(int layer) { return layer >= 0 && layer < kLayers; }
    static uint32_t Bit(int layer) { return uint32_t{1} << layer; }

private:
    std::array<uint32_t, kLayers> masks_;
};

}  // namespace stackfort
