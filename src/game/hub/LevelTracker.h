#pragma once
// A table of completed levels: ten of the game's levels, the active one marked done by the A
// key.
#include "api/components/MonoBehaviour.h"
#include "api/scenes/Scene.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"

namespace Game
{
class LevelTracker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelTracker, TolvaEngine::MonoBehaviour)
public:
    using Completion = System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, bool>;

    LevelTracker();

    // The active scene when last read.
    CIL_FIELD(public, TolvaEngine::SceneManagement::Scene, scene);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>>, levelNames);
    CIL_FIELD(public, cilnat::Ref<Completion>, completed);

    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, MarkCurrentCompleted, ());
    CIL_METHOD(public, bool, IsCurrentCompleted, ());
    CIL_METHOD(public, bool, IsCompleted, (cilnat::Ref<System::String> levelName));
};
} // namespace Game
