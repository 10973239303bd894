/*
 * Converts a layer mask between a scene-file list and its bits, one bit per layer index.
 */
#include "platform/core/LayerMask.h"

#include <string>

namespace stackfort {

namespace {

constexpr int kLayerCount = 32;

int ReadLayer(DataView entry, const FieldReader& reader) {
    if (entry.IsText()) return reader.LayerIndex(entry.AsText());
    // The upper bound also keeps the later shift inside the 32-bit mask.
    if (entry.IsInteger() && entry.AsInteger() >= 0 && entry.AsInteger() < kLayerCount)
        return static_cast<int>(entry.AsInteger());
    return -1;
}

}  // namespace

void FieldCodec<LayerMask>::Read(LayerMask& field, DataView value, FieldReader& reader) {
    if (!value.IsList()) return reader.Error("expected a list of layer names");
    LayerMask mask;
    for (size_t i = 0; i < value.Size(); ++i) {
        const int layer = ReadLayer(value[i], reader);
        if (layer < 0) {
            reader.FieldError("[" + std::to_string(i) + "]", "unknown layer " + value[i].Dump());
            // A bad entry is reported and skipped; the valid ones still count.
            continue;
        }
        // Entries 0 and 3 give 1 | 8 = 9; a duplicate changes nothing.
        mask.bits |= 1u << layer;
    }
    // Assigned only here, so a value that is not a list leaves the field as it was.
    field = mask;
}

void FieldCodec<LayerMask>::Write(const LayerMask& field, DataWriter& out) {
    out.BeginList();
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (field.Contains(layer)) out.Integer(layer);
    }
    out.EndList();
}

}  // namespace stackfort
