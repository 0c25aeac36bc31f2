/*
 * Copies enter the instances list either from Spawn, at a random place, or from LoadOne, with a
 * saved transform. SaveAll writes the list's length and then each transform under its index, and
 * LoadAll reads them back in the same order. Instantiating runs the copies' own scripts, so the
 * spawner checks that it still exists before it touches its list again.
 */
#include "game/demos/SavedSpawner.h"

#include <string>

#include "api/imgui/GUI.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Rect.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"

namespace Game
{
using cilnat::Ref;
using savekit::SaveKit;
using TolvaEngine::GameObject;

namespace
{
constexpr float kSpawnRadius = 5.0f;
constexpr float kSpawnButtonWidth = 250.0f;
constexpr float kSpawnButtonHeight = 100.0f;
} // namespace

SavedSpawner::SavedSpawner()
{
    saveBase = Named(Text::kSpawnerSaveBase);
    instances = Copies::New();
}

Ref<System::String> SavedSpawner::CountIdentifier() { return saveBase + Named(Text::kSpawnerCountSuffix); }

Ref<System::String> SavedSpawner::CopyIdentifier(int32_t index)
{
    // The temporary string lives until the whole expression ends, so the pointer stays valid while
    // Named reads it.
    return saveBase + Named((std::string(Text::kSpawnerItemSeparator) + std::to_string(index)).c_str());
}

void SavedSpawner::Start()
{
    if (SaveKit::Exists(saveBase))
        LoadAll();
}

void SavedSpawner::LoadAll()
{
    const int32_t count = SaveKit::Load<int32_t>(CountIdentifier());
    // Loading a copy can remove the spawner, so this is checked before each index.
    for (int32_t i = 0; i < count && !IsGone(this); ++i)
        LoadOne(i);
}

void SavedSpawner::LoadOne(int32_t index)
{
    Ref<GameObject> copy = TolvaEngine::Object::Instantiate(prefab);
    // The copy's scripts wake inside Instantiate and may remove it or the spawner.
    if (IsGone(this) || copy == nullptr)
        return;
    SaveKit::LoadInto(CopyIdentifier(index), copy->get_transform());
    instances->Add(copy);
}

void SavedSpawner::Spawn()
{
    // The place is drawn before the rotation: a seeded run puts each copy where it did before.
    const TolvaEngine::Vector3 at = TolvaEngine::Random::get_insideUnitSphere() * kSpawnRadius;
    // The place lies within 5 units of the world origin, wherever the spawner itself stands.
    const TolvaEngine::Quaternion turn = TolvaEngine::Random::get_rotation();
    Ref<GameObject> copy = TolvaEngine::Object::Instantiate(prefab, at, turn);
    GAME_RETURN_IF_GONE();
    instances->Add(copy);
}

void SavedSpawner::SaveAll()
{
    // LoadAll reads indexes 0 to count - 1, so the count has to match the copies saved after it.
    SaveKit::Save(instances->Count(), CountIdentifier());
    for (int32_t i = 0; i < instances->Count(); ++i)
        SaveOne((*instances)[i], i);
}

void SavedSpawner::SaveOne(Ref<GameObject> copy, int32_t index) { SaveKit::Save(copy->get_transform(), CopyIdentifier(index)); }

void SavedSpawner::OnApplicationPause(bool paused)
{
    if (paused)
        SaveAll();
}

void SavedSpawner::OnGUI()
{
    const float x = float(buttonX);
    if (TolvaEngine::GUI::Button(TolvaEngine::Rect(x, 0.0f, kSpawnButtonWidth, kSpawnButtonHeight),
                                 Named(Text::kSpawnLabel) + prefab->get_name()))
        Spawn();
    // Spawn may have removed the spawner, and the second button reads its fields.
    GAME_RETURN_IF_GONE();
    if (!TolvaEngine::GUI::Button(TolvaEngine::Rect(x, kSpawnButtonHeight, kSpawnButtonWidth, kSpawnButtonHeight),
                                  Named(Text::kDeleteLabel) + prefab->get_name()))
        return;
    SaveKit::Delete(saveBase);
    for (int32_t i = 0; i < instances->Count(); ++i)
        TolvaEngine::Object::Destroy((*instances)[i]);
    // Without this, the next SaveAll would ask destroyed copies for their transforms.
    instances->Clear();
}
} // namespace Game
