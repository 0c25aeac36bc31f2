/*
 * Builds the scene the boss tests share and gives them ways to look into it. SetUp registers the
 * tags and the wall layer and adds the shaking camera on top of the health world, so that objects
 * made later can use them. The creating helpers then add a player, a HUD or a box. The static
 * helpers read results back: StatesOf filters the shared record of played states, Named and
 * AllNamed search the engine's live objects, and Shown and Simulated reach the engine object
 * through its instance ID.
 */
#include "BossTestWorld.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"
#include "graphics/renderer/Renderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "physics2d/bodies/Rigidbody2D.h"

namespace GameTests
{
void BossTest::SetUp()
{
    // The base world comes first, because the tags, the layer and the camera are added to it.
    HealthTest::SetUp();
    GetTagManager()->RegisterTag(kFirstProjectTagID + 4, "Ground");
    GetTagManager()->RegisterTag(kFirstProjectTagID + 5, "Hazard");
    GetTagManager()->RegisterTag(kFirstProjectTagID + 6, "Platform");
    GetTagManager()->RegisterLayer(kWallLayer, "Wall");
    Ref<TolvaEngine::GameObject> camera = NewCameraObject(Vector3(0.0f, 0.0f, -10.0f));
    m_Shake = camera->AddComponent<Game::ShakeEffect>();
    // Switched on last, so that the shake is already attached when the camera object wakes.
    camera->SetActive(true);
}

Ref<TolvaEngine::GameObject> BossTest::NewPlayer(Vector3 position)
{
    Ref<TolvaEngine::GameObject> player = NewGameObject("Player");
    player->set_tag(Str(Game::Text::kPlayerTag));
    player->get_transform()->set_position(position);
    return player;
}

Ref<Game::LevelManager> BossTest::NewHud()
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(Game::Text::kHudObjectName);
    Ref<Game::LevelManager> hud = go->AddComponent<Game::LevelManager>();
    // Its operations are called directly; the engine's start would want a whole level.
    hud->set_enabled(false);
    hud->musicSource = go->AddComponent<TolvaEngine::AudioSource>();
    hud->playerController = AddPlayerController(go);
    return hud;
}

Ref<TolvaEngine::BoxCollider2D> BossTest::NewTaggedBox(const char* name, const char* tag, int32_t layer, Vector3 position, Vector2 size)
{
    Ref<TolvaEngine::BoxCollider2D> box = NewBox(name, layer, position, size);
    box->get_gameObject()->set_tag(Str(tag));
    return box;
}

std::vector<int32_t> BossTest::StatesOf(const Ref<TolvaEngine::Animator>& animator)
{
    // The record is shared by all animators, so entries are picked by comparing the managed object
    // itself. Tests clear the record when earlier states must not count.
    std::vector<int32_t> states;
    for (const PlayedState& played : PlayedStates())
        if (played.animator == animator.Object())
            states.push_back(played.stateHash);
    return states;
}

int32_t BossTest::Hash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

Ref<TolvaEngine::GameObject> BossTest::Named(const std::string& name)
{
    std::vector<Ref<TolvaEngine::GameObject>> found = AllNamed(name);
    // Returns null when nothing matches, which tests use as proof that an object is gone.
    return found.empty() ? nullptr : found.front();
}

std::vector<Ref<TolvaEngine::GameObject>> BossTest::AllNamed(const std::string& name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    std::vector<Ref<TolvaEngine::GameObject>> found;
    for (::Object* object : objects)
        if (name == object->GetName())
            found.push_back(Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object))));
    return found;
}

bool BossTest::Shown(const Ref<TolvaEngine::Renderer>& renderer)
{
    return static_cast<::Renderer*>(InstanceIDToLoadedObject(renderer->GetInstanceID()))->GetEnabled();
}

bool BossTest::Simulated(const Ref<TolvaEngine::Rigidbody2D>& body)
{
    return static_cast<::Rigidbody2D*>(InstanceIDToLoadedObject(body->GetInstanceID()))->GetSimulated();
}
} // namespace GameTests
