#pragma once
// The serialized layout fields of a RectTransform, after the Transform's own:
// "m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot", each a
// "Vector2f" of "x", "y" (the Vector2f node carries meta flag 0x200000); in the stream form
// ten consecutive floats. Every reader leaves the rect dirty. Included by the component's
// transfer code and the start-up that registers field renames (both link the back ends).
#include "files/serialize/SerializeTraits.h"
#include "files/serialize/SerializedValueTypes.h"
#include "files/serialize/TransferConversions.h"
#include "files/serialize/TransferFlags.h"
#include "objects/recttransform/RectTransformLayout.h"

template<class TransferFunction>
void TransferRectLayout(RectLayoutNode& node, TransferFunction& transfer)
{
    // Raw fields: a transfer neither folds pending moves nor updates the rect.
    // Readers start from the current values, so a field absent from the data keeps its value.
    Vector2f values[5] = {node.GetAnchorMinRaw(), node.GetAnchorMaxRaw(), node.GetAnchoredPositionRaw(), node.GetSizeDeltaRaw(),
                          node.GetPivotRaw()};
    static const char* const kNames[5] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (int i = 0; i < 5; ++i)
        transfer.Transfer(values[i], kNames[i]);
    if constexpr (TransferFunction::kIsReading)
        node.SetFieldsRaw(values[0], values[1], values[2], values[3], values[4]); // marks the rect dirty
}

// The class initialisation's field rename: older data names the anchored position
// "m_Position".
inline void RegisterRectTransformFieldNameConversions()
{
    RegisterFieldNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
}
