#pragma once
// The level-select screen's manager: the map's part of the progress (the level entries, the
// stage nodes and the saved counter), the stage buttons, the current node and selected entry
// with the indicators of what the selection needs, the celebration of a just-completed stage,
// and the notice of a save with its completion.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/StageNode.h"
#include "ui/controls/Selectable.h"
#include "ui/core/Image.h"
#include "ui/core/Text.h"

namespace Game
{
class LevelSelectManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LevelSelectManager, TolvaEngine::MonoBehaviour)
public:
    using Entries = cilnat::Array<cilnat::Ref<LevelEntry>>;
    using Nodes = cilnat::Array<cilnat::Ref<StageNode>>;
    using Buttons = cilnat::Array<cilnat::Ref<TolvaEngine::UI::Selectable>>;

    LevelSelectManager() {}

    CIL_FIELD(public, cilnat::Ref<Entries>, entryList);
    CIL_FIELD(public, cilnat::Ref<Nodes>, stageNodes);
    CIL_FIELD(public, int32_t, savedCounter) = 0;
    CIL_FIELD(public, cilnat::Ref<Buttons>, stageButtons);
    // The last tapped node and the selected entry.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, currentNode);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, selectedEntry);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, selectionMarker);
    // Coloured by whether the current node meets its progress, prerequisite and completion.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, progressIndicator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, prerequisiteIndicator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Image>, completedIndicator);
    // The notice of a save: its object, with an animator, and its text.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, saveNotice);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Text>, saveNoticeText);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, saveCompleteSound);

    // Lets every node check its lock, hides the selection marker, lets go of the entry the player
    // returned from, then starts the map coroutine by name.
    CIL_METHOD(public, void, RefreshMap, ());
    // Celebrates the stage the player has just completed, once.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, MapRoutine, ());
    CIL_METHOD(public, void, ShowSelection, ());
    // For a current node with two or more entries: selects the entry and makes it the node's.
    CIL_METHOD(public, void, SelectEntry, (int32_t index));
    CIL_METHOD(public, void, ShowSaveNotice, ());
    // After 1.5 s: the buttons made interactable again 1.0 s later, the completion sound, the
    // notice's completion state and text.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SaveCompleteRoutine, ());
    CIL_METHOD(public, void, EnableButtons, ());
};
} // namespace Game
