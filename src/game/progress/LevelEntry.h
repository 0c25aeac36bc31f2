#pragma once
// A level entry on the map. Its presence marks an object as a level entry; its flag and value
// are part of the progress kept across runs, with whether its object is active.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class LevelEntry : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelEntry, TolvaEngine::MonoBehaviour)
public:
    LevelEntry() {}

    CIL_FIELD(public, bool, entryFlag) = false;
    CIL_FIELD(public, int32_t, entryValue) = 0;
};
} // namespace Game
