/*
 * Keeps a table from scene name to a done flag, filled with false for ten names when the object is
 * built. Later calls only look names up or turn a flag to true. Marking and querying both start
 * from the active scene's name, so a scene outside the table is left unmarked and reported as not
 * completed.
 */
#include "game/hub/LevelTracker.h"

#include <string>

#include "api/input/Input.h"
#include "api/scenes/SceneManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::String;

namespace
{
Ref<String> TableLevel(int n) { return String::New(Text::kLevelScenePrefix + std::to_string(n)); }
} // namespace

LevelTracker::LevelTracker()
{
    // Levels 1 to 3, the first extra, 5 to 7, the other two extras and level 10.
    const Ref<String> names[] = {TableLevel(1), TableLevel(2), TableLevel(3), Named(Text::kTrackerBonusLevels[0]),
                                 TableLevel(5), TableLevel(6), TableLevel(7), Named(Text::kTrackerBonusLevels[1]),
                                 Named(Text::kTrackerBonusLevels[2]), TableLevel(10)};
    levelNames = cilnat::Array<Ref<String>>::New(int32_t(std::size(names)));
    completed = Completion::New();
    for (int32_t i = 0; i < levelNames->Length(); ++i)
    {
        (*levelNames)[i] = names[i];
        // Add throws on a repeated key, so the ten names must all differ.
        completed->Add(names[i], false);
    }
}

void LevelTracker::Update()
{
    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::A))
        MarkCurrentCompleted();
}

void LevelTracker::MarkCurrentCompleted()
{
    scene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
    Ref<String> name = scene.get_name();
    if (name != nullptr && completed->ContainsKey(name))
        completed->Set(name, true);
}

bool LevelTracker::IsCurrentCompleted()
{
    scene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
    return IsCompleted(scene.get_name());
}

bool LevelTracker::IsCompleted(Ref<String> levelName)
{
    bool done = false;
    // The null test comes first because a dictionary lookup throws on a null key. An unknown name
    // gives false, the same answer as a known level not yet done.
    return levelName != nullptr && completed->TryGetValue(levelName, done) && done;
}
} // namespace Game
