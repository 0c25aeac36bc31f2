#pragma once
// A stage point of the level-select map with its entries. So far it holds what the progress
// keeps of it: the entry chosen on it and whether its completion was celebrated.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class StageNode : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StageNode, TolvaEngine::MonoBehaviour)
public:
    StageNode() {}

    CIL_FIELD(public, int32_t, entryIndex) = 0;
    CIL_FIELD(public, bool, celebrated) = false;
};
} // namespace Game
