/*
 * Registers PreloadData under its class ID as a type marked to hold no references, ties in its
 * transfer code, and gives the asset list the dynamic-array memory label.
 */
#include "files/preload/PreloadData.h"

#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Assets(kMemDynamicArray) {}

void PreloadData::RegisterClass()
{
    ObjectClassDescription description{"PreloadData", "", kPreloadDataClassID, false, false, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<PreloadData>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(PreloadData)
