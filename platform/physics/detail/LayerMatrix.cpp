/*
 * Keeps one bit mask per layer and writes each change to both layers' masks, so either order of a
 * query agrees.
 */
#include "platform/physics/detail/LayerMatrix.h"

namespace stackfort {

LayerMatrix::LayerMatrix() {
    Reset();
}

void LayerMatrix::Reset() {
    masks_.fill(~uint32_t{0});
}

void LayerMatrix::SetCollision(int a, int b, bool collide) {
    // Bad layers must stop here: they would index outside masks_.
    if (!IsValid(a) || !IsValid(b)) return;
    if (collide) {
        masks_[a] |= Bit(b);
        masks_[b] |= Bit(a);
    } else {
        masks_[a] &= ~Bit(b);
        masks_[b] &= ~Bit(a);
    }
}

bool LayerMatrix::Collide(int a, int b) const {
    return IsValid(a) && IsValid(b) && (masks_[a] & Bit(b)) != 0;
}

uint32_t LayerMatrix::MaskOf(int layer) const {
    return IsValid(layer) ? masks_[layer] : 0;
}

}  // namespace stackfort
