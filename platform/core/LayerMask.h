#pragma once

// A set of layers, as the physics queries take it. Scene files write it as a list of the
// scene's layer names (or indices): "layerMaskEnemy": ["Player", "PlayerBuilding"].

#include <cstdint>

#include "platform/core/TypeInfo.h"

namespace stackfort {

struct LayerMask {
    uint32_t bits = 0;

    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((bits >> layer) & 1u); }
    // The mask of exactly one layer.
    bool IsOnly(int layer) const { return Contains(layer) && bits == (1u << layer); }
    bool operator==(const LayerMask&) const = default;
};

template <>
struct FieldCodec<LayerMask> : PlainCodec<LayerMask> {
    static void Read(LayerMask& field, DataView value, FieldReader& reader);
    // As layer indices: read-back has no scene to name them.
    static void Write(const LayerMask& field, DataWriter& out);
};

}  // namespace stackfort
