#pragma once
// An item object that sits in one of the persistent item slots: its level (1 for the slot's base
// item, one more per upgrade) and the item one level higher, none at the top.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class UpgradeItem : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(UpgradeItem, TolvaEngine::MonoBehaviour)
public:
    UpgradeItem() {}

    CIL_FIELD(public, int32_t, level) = 1;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, nextLevelItem);
};
} // namespace Game
