#pragma once
// The serialized form of RectTransform: the Transform's, then "m_AnchorMin", "m_AnchorMax",
// "m_AnchoredPosition", "m_SizeDelta", "m_Pivot", each a "Vector2f" (ten consecutive floats in
// the stream form). Readers take the fields raw and leave the rect dirty; the layout is
// brought up to date lazily. Older data names the anchored position "m_Position" (the
// converting reader's field rename for the class "RectTransform").
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/TransformTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Vector2f* const fields[5] = {&m_AnchorMin, &m_AnchorMax, &m_AnchoredPosition, &m_SizeDelta, &m_Pivot};
    static const char* const kNames[5] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (int i = 0; i < 5; ++i)
    {
        // A converting reader leaves a field absent from the data as it was.
        Vector2f value = *fields[i];
        transfer.Transfer(value, kNames[i]);
        if constexpr (TransferFunction::kIsReading)
        {
            if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
                *fields[i] = value;
        }
    }
    if constexpr (TransferFunction::kIsReading)
        m_RectDirty = true;
}
