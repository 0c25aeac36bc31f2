#pragma once
// A level entry on the map. Its presence marks an object as a level entry; its flag and value
// are part of the progress kept across runs, with whether its object is active. Selecting it
// makes it the map's selected entry and its parent node the current one.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class LevelSelectManager;
class StageNode;

class LevelEntry : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelEntry, TolvaEngine::MonoBehaviour)
public:
    LevelEntry() {}

    CIL_FIELD(public, bool, entryFlag) = false;
    CIL_FIELD(public, int32_t, entryValue) = 0;
    CIL_FIELD(public, cilnat::Ref<LevelSelectManager>, levelSelect);
    // The stage that must be completed before this entry's level; none means no condition.
    CIL_FIELD(public, cilnat::Ref<StageNode>, prerequisite);

    // Deselects the previous entry, records this one and its node, plays its selected state and
    // shows the selection.
    CIL_METHOD(public, void, LevelEntrySelect, ());
};
} // namespace Game
