// The small scene switches and utility behaviours in this process: the behaviour swap, the
// collider-off reskin, the landing freeze, the key log, the ambient sounds and the click
// scene request, and the sprite cache.
#include <string>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/input/Input.h"
#include "api/objects/Object.h"
#include "api/physics/Colliders.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "api/transforms/Transform.h"
#include "flow/FlowTestWorld.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/level/SceneSwitches.h"
#include "game/level/UtilityBehaviours.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "graphics/renderer/Renderer.h"
#include "audio/clips/AudioClip.h"
#include "graphics/sprites/Sprite.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/material/Material.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "player/resources/ResourceManager.h"
#include "physics/colliders/Collider.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The primary mouse button going down this frame, as the test world reports it.
void SetUtilityMouseDown(bool down)
{
    // Presses are held as integer codes in the same set the key log test fills, so the enum is
    // cast first. Pressing twice or releasing a button that is not down changes nothing.
    const int32_t button = int32_t(TolvaEngine::KeyCode::Mouse0);
    if (down)
        TestKeys::Down().insert(button);
    else
        TestKeys::Down().erase(button);
}

// Holds what these tests share: two singleton pointers cleared on both sides of a test, and a list
// of engine objects to destroy afterwards.
class SwitchesTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // The freeze test gives its boxes the tag "Ground", so the name is registered as a project
        // tag before a test body runs.
        GetTagManager()->RegisterTag(kFirstProjectTagID + 4, "Ground");
        // The click test ends with the button still down. Releasing it here keeps that press out
        // of whichever test runs next.
        SetUtilityMouseDown(false);
        // These are class-wide pointers that outlive the objects of a test. The key log and click
        // tests begin with the case of no manager, so they depend on null here.
        Game::GameProgressManager::instance = nullptr;
        Game::PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        // The objects are looked up by ID, not kept as pointers, so one that has already gone
        // gives null and is skipped instead of being destroyed twice.
        for (int32_t id : m_Engine)
            if (::Object* made = InstanceIDToLoadedObject(id))
                DestroySingleObject(made);
        Game::GameProgressManager::instance = nullptr;
        Game::PersistentSaveManager::instance = nullptr;
        FlowTest::TearDown();
    }
    // Builds a contact by hand, with just the other collider's ID and the enabled flag set, so a
    // test can call the collision handler directly without running physics.
    static Ref<TolvaEngine::Collision2D> ContactWith(const Ref<TolvaEngine::Collider2D>& other)
    {
        Ref<TolvaEngine::Collision2D> collision = cilnat::NewObject<TolvaEngine::Collision2D>();
        collision->m_Collider = other->GetInstanceID();
        collision->m_Enabled = 1;
        return collision;
    }
    // An engine object of the class with its wrapper; destroyed with the test.
    template<class Native, class Managed>
    Ref<Managed> EngineObject()
    {
        ::Object* made = ::Object::Produce(TypeOf<Native>(), TypeOf<Native>(), 0, kMemTest, kCreateObjectDefault);
        m_Engine.push_back(made->GetInstanceID());
        // Native and Managed must name the same class on the two sides, as in ::Sprite with
        // TolvaEngine::Sprite. Nothing in the template ties them together, so a mismatched pair
        // would still compile.
        return Ref<Managed>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(made)));
    }
    // Compares whole names, so asking for "Dust(Clone)" leaves out the "Dust" object that the
    // clones are made from.
    static int Clones(const char* name)
    {
        int count = 0;
        std::vector<::Object*> objects;
        ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
        for (::Object* object : objects)
            count += std::string(object->GetName()) == name;
        return count;
    }

    // Instance IDs of the objects that TearDown has to destroy; a test that produces an engine
    // object itself adds the ID here too.
    std::vector<int32_t> m_Engine;
};
} // namespace

// ---- Scene switches ---------------------------------------------------------------------------
TEST_F(SwitchesTest, TheSwapDisablesFirstSoOneBehaviourInBothSettingsStaysOn)
{
    // Audio sources serve here as plain behaviours: the test looks at nothing but their enabled
    // flag.
    Ref<TolvaEngine::Behaviour> a = NewGameObject("A")->AddComponent<TolvaEngine::AudioSource>();
    Ref<TolvaEngine::Behaviour> b = NewGameObject("B")->AddComponent<TolvaEngine::AudioSource>();
    // The second row fixes the order inside Swap: with a in both settings, disabling and then
    // enabling leaves it on, while the reverse order would leave it off. The third row has nothing
    // to enable and must raise.
    const struct
    {
        Ref<TolvaEngine::Behaviour> off, on;
        bool aAfter, bAfter;
        const char* raised;
    } rows[] = {
        {a, b, false, true, ""},
        {a, a, true, false, ""},
        {b, nullptr, false, false, "System.NullReferenceException"},
    };
    for (const auto& row : rows)
    {
        // The behaviours are shared by the rows, so each row starts again from a on and b off.
        a->set_enabled(true);
        b->set_enabled(false);
        // In the third row b is the one to disable. It has to start on, or its being off
        // afterwards would prove nothing.
        if (row.off.Get() == b.Get())
            b->set_enabled(true);
        Ref<Game::BehaviourSwap> swap = NewGameObject("Swap")->AddComponent<Game::BehaviourSwap>();
        swap->behaviourToDisable = row.off;
        swap->behaviourToEnable = row.on;
        EXPECT_EQ(EngineTests::Catch([&] { swap->Swap(); }).className, row.raised);
        // In the third row a takes no part and stays on, so the row's aAfter value is not
        // compared.
        if (row.off.Get() != b.Get())
        {
            EXPECT_EQ(a->get_enabled(), row.aAfter);
        }
        // For the third row this shows that the disable had already happened when the missing
        // second behaviour raised.
        EXPECT_EQ(b->get_enabled(), row.bAfter);
    }
}

TEST_F(SwitchesTest, TheReskinNeedsASolidColliderBeforeItChangesTheLook)
{
    Ref<TolvaEngine::Material> replacement = EngineObject<::Material, TolvaEngine::Material>();
    // The solid case has a 3D box collider and the flat case a 2D one, which does not count as the
    // collider Apply needs and so ends in a null reference.
    for (bool solid : {true, false})
    {
        Ref<GameObject> go = NewGameObject(solid ? "Solid" : "Flat");
        Ref<TolvaEngine::SpriteRenderer> renderer = go->AddComponent<TolvaEngine::SpriteRenderer>();
        auto* native = static_cast<::Renderer*>(InstanceIDToLoadedObject(renderer->GetInstanceID()));
        // Zero stands for a renderer without material slots, which keeps GetMaterial(0) from being
        // called on an empty list.
        const int32_t before = native->GetMaterialCount() > 0 ? native->GetMaterial(0) : 0;
        // Both arms are converted to a component reference because the conditional operator needs
        // one common type.
        Ref<TolvaEngine::Component> collider = solid ? Ref<TolvaEngine::Component>(go->AddComponent<TolvaEngine::BoxCollider>())
                                                     : Ref<TolvaEngine::Component>(go->AddComponent<TolvaEngine::BoxCollider2D>());
        Ref<Game::ColliderOffReskin> reskin = go->AddComponent<Game::ColliderOffReskin>();
        reskin->replacementMaterial = replacement;
        EXPECT_EQ(EngineTests::Catch([&] { reskin->Apply(); }).className, solid ? "" : "System.NullReferenceException");
        // Read again after Apply. In the flat case it must equal the earlier value, which shows
        // that the collider is dealt with before the material is replaced.
        const int32_t after = native->GetMaterialCount() > 0 ? native->GetMaterial(0) : 0;
        if (solid)
        {
            EXPECT_FALSE(static_cast<::Collider*>(InstanceIDToLoadedObject(collider->GetInstanceID()))->GetEnabled());
            EXPECT_EQ(after, replacement->GetInstanceID());
        }
        else
            EXPECT_EQ(after, before) << "the look stays";
    }
}

TEST_F(SwitchesTest, TheFreezeActsOnEveryGroundContactAndIgnoresEverythingElseTable)
{
    Ref<TolvaEngine::Animator> animator = GiveAnimator(NewGameObject("Faller"));
    Ref<GameObject> faller = animator->get_gameObject();
    // A position away from the origin, so that clones placed at the faller can be told from clones
    // left at a default place.
    faller->get_transform()->set_position(Vector3(3.0f, 4.0f, 0.0f));
    Ref<TolvaEngine::SpriteRenderer> renderer = faller->AddComponent<TolvaEngine::SpriteRenderer>();
    Ref<Game::LandingFreeze> freeze = faller->AddComponent<Game::LandingFreeze>();
    // Start is called by hand, and the next check shows that it picks up the animator from the
    // object it sits on.
    freeze->Start();
    ASSERT_EQ(freeze->animator.Get(), animator.Get());
    freeze->landedSprite = EngineObject<::Sprite, TolvaEngine::Sprite>();
    freeze->landingEffect = NewGameObject("Dust");
    // The rows build on one another, since the faller and the clones are kept between them. The
    // rows without an effect must come first; the two ground contacts then bring the count to 1
    // and 2.
    const struct
    {
        const char* tag;
        int effects;   // in the scene afterwards
    } rows[] = {{"Player", 0}, {"Untagged", 0}, {"Ground", 1}, {"Ground", 2}};
    for (const auto& row : rows)
    {
        Ref<TolvaEngine::BoxCollider2D> other = NewBox(row.tag, 0, Vector3(0, 0, 0), Vector2(1, 1));
        other->get_gameObject()->set_tag(Str(row.tag));
        freeze->OnCollisionEnter2D(ContactWith(other));
        EXPECT_EQ(Clones("Dust(Clone)"), row.effects) << row.tag;
        // An effect count of zero also means "not landed yet": the animator is still on and the
        // renderer has no sprite. From the first ground contact on, both are the other way round.
        EXPECT_EQ(animator->get_enabled(), row.effects == 0) << row.tag;
        EXPECT_EQ(renderer->get_sprite().Get(), row.effects == 0 ? nullptr : freeze->landedSprite.Get()) << row.tag;
    }
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    int placed = 0;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == "Dust(Clone)")
        {
            // Exact comparison is fine here, as 3, 4 and 0 have exact float values and the
            // position is expected to be copied without arithmetic.
            const Vector3f at = static_cast<::GameObject*>(object)->QueryComponent<::Transform>()->GetPosition();
            placed += at.x == 3.0f && at.y == 4.0f && at.z == 0.0f;
        }
    EXPECT_EQ(placed, 2) << "each at the faller's position";
}

// ---- Utility behaviours ----------------------------------------------------------------------------
TEST_F(SwitchesTest, TheKeyLogKeepsTheNewestThirtyEntriesEachOnItsLine)
{
    Ref<Game::KeyLogBuffer> log = NewGameObject("Log")->AddComponent<Game::KeyLogBuffer>();
    // One entry more than the limit: adding entry31 pushes out entry1, which leaves entry2 to
    // entry31, thirty in number.
    for (int i = 1; i <= 31; ++i)
        log->AddEntry(Str(("entry" + std::to_string(i)).c_str()));
    EXPECT_EQ(log->entries->Count(), 30);
    const std::string shown = Text(log->logText);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check.
    EXPECT_EQ(shown.rfind("entry2\n", 0), 0u) << "starts with the second entry";
    // "entry31\n" has 8 characters, so its last occurrence lies 8 from the end exactly when the
    // text finishes with it.
    EXPECT_EQ(shown.size() - shown.rfind("entry31\n"), 8u) << "ends with the newest and its separator";

    // Replaces the whole set of pressed keys. The joystick entry is expected before "U" although
    // 334 is the larger code, so the log does not follow the order of the codes.
    TestKeys::Down() = {334, 117};
    log->Update();
    // The log was full, so the two new entries push out the two oldest and take the last places,
    // 28 and 29.
    EXPECT_EQ(Text((*log->entries)[28]), "Joystick button 4 pressed");
    EXPECT_EQ(Text((*log->entries)[29]), "U pressed");
}

TEST_F(SwitchesTest, TheKeyLogStartsFromTheHudsPlayerAndFailsWithoutASaveManager)
{
    Ref<Game::KeyLogBuffer> bare = NewGameObject("Bare")->AddComponent<Game::KeyLogBuffer>();
    // SetUp left no save manager, so Start raises. The zero count below shows that the list exists
    // before Start and that nothing was logged ahead of the failure.
    EXPECT_EQ(EngineTests::Catch([&] { bare->Start(); }).className, "System.NullReferenceException");
    EXPECT_EQ(bare->entries->Count(), 0);

    Ref<Game::PersistentSaveManager> saves = NewGameObject("Saves")->AddComponent<Game::PersistentSaveManager>();
    // The HUD and the player are inactive, so their own start-up code does not run; Start just
    // follows the references from the save manager to the HUD, its player and the controller.
    saves->hud = NewInactive("LevelHud", 0, Vector3(0, 0, 0))->AddComponent<Game::LevelManager>();
    saves->hud->player = NewInactive("Player", 0, Vector3(0, 0, 0));
    Ref<Game::PlayerController> player = AddPlayerController(saves->hud->player);
    Ref<Game::KeyLogBuffer> log = NewGameObject("Log")->AddComponent<Game::KeyLogBuffer>();
    log->Start();
    EXPECT_EQ(log->playerController.Get(), player.Get());
    EXPECT_EQ(Text(log->logText), "Log started\n");
}

TEST_F(SwitchesTest, AmbientSoundsStayBetweenATenthAndFourTenthsAndComeEveryFiveToFourteenSeconds)
{
    Ref<GameObject> go = NewGameObject("Ambience");
    go->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::AmbientSoundPlayer> ambience = go->AddComponent<Game::AmbientSoundPlayer>();
    ambience->ambientClips = Game::AmbientSoundPlayer::Clips::New(2);
    // These clips have no engine object produced for them. That is enough here, because the test
    // compares which clip was passed and does not play it.
    for (int32_t i = 0; i < 2; ++i)
        (*ambience->ambientClips)[i] = cilnat::NewObject<TolvaEngine::AudioClip>();
    // The world starts the player at the end of the frame it was added in.
    const float from = TestTime::Now();
    std::vector<float> times;
    size_t seen = 0;
    // Even at the longest gap, 300 / 14 gives 21 sounds, so the floor of 20 below holds whatever
    // the random choices are.
    while (TestTime::Now() < from + 300.0f)
    {
        Step();
        // Notes one time per frame, so times[i] belongs to OneShots()[i] as long as a frame adds a
        // single shot. Gaps of five seconds or more keep it so.
        if (OneShots().size() > seen)
        {
            seen = OneShots().size();
            times.push_back(TestTime::Now());
        }
    }
    ASSERT_GE(times.size(), 20u);
    // The first gap is measured from when the player was added, so the first sound has to wait its
    // 5 to 14 seconds too.
    float previous = from;
    for (size_t i = 0; i < times.size(); ++i)
    {
        const float gap = times[i] - previous;
        // A sound is noticed at the end of a frame, so a measured gap can be off by about one
        // frame; 0.03 s allows for that.
        EXPECT_GE(gap, 5.0f - 0.03f) << i;
        EXPECT_LE(gap, 14.0f + 0.03f) << i;
        previous = times[i];
        const OneShot& shot = OneShots()[i];
        EXPECT_GE(shot.volumeScale, 0.1f) << i;
        EXPECT_LE(shot.volumeScale, 0.4f) << i;
        EXPECT_TRUE(shot.clip == (*ambience->ambientClips)[0].Get() || shot.clip == (*ambience->ambientClips)[1].Get());
    }
}

TEST_F(SwitchesTest, TheMusicShuffleStopsThenPlaysOneOfItsClips)
{
    Ref<GameObject> go = NewGameObject("Jukebox");
    Ref<TolvaEngine::AudioSource> source = go->AddComponent<TolvaEngine::AudioSource>();
    Ref<Game::AmbientSoundPlayer> jukebox = go->AddComponent<Game::AmbientSoundPlayer>();
    jukebox->audioSource = source;
    // With a single clip the random pick has one possible result, which makes the check on the
    // source's clip exact.
    jukebox->musicClips = Game::AmbientSoundPlayer::Clips::New(1);
    (*jukebox->musicClips)[0] = EngineObject<::AudioClip, TolvaEngine::AudioClip>();
    // Drops calls recorded so far, so that entry 0 is the first call PlayRandomMusic makes.
    SourceCalls().clear();
    jukebox->PlayRandomMusic();
    ASSERT_FALSE(SourceCalls().empty());
    EXPECT_EQ(SourceCalls()[0].call, "Stop");
    EXPECT_EQ(source->get_clip().Get(), (*jukebox->musicClips)[0].Get());

    // An empty list fails at the pick, which ends the cycle.
    jukebox->ambientClips = Game::AmbientSoundPlayer::Clips::New(0);
    EXPECT_EQ(EngineTests::Catch([&] { jukebox->PlayAmbient(); }).className, "System.IndexOutOfRangeException");
}

TEST_F(SwitchesTest, TheSpriteCacheIsOneClassWideInstanceWhoseListsClearTogether)
{
    Ref<Game::SpriteTextureCache> cache = Game::SpriteTextureCache::get_Instance();
    ASSERT_NE(cache.Get(), nullptr);
    EXPECT_EQ(Game::SpriteTextureCache::get_Instance().Get(), cache.Get());
    Ref<Game::SpriteTextureCache::Sprites> sprites = Game::SpriteTextureCache::sprites;
    Ref<Game::SpriteTextureCache::SpriteIndex> index = Game::SpriteTextureCache::spriteIndex;
    ASSERT_NE(sprites.Get(), nullptr);
    ASSERT_NE(index.Get(), nullptr);
    // The lists are filled inside the catch as well, so a managed exception from Add or Set shows
    // up as a class name in the comparison.
    EXPECT_EQ(EngineTests::Catch([&] {
                  sprites->Add(EngineObject<::Sprite, TolvaEngine::Sprite>());
                  index->Set(0, (*sprites)[0]);
                  Game::SpriteTextureCache::ClearAll();
              }).className,
              "");
    // The references were taken before ClearAll. A count of zero through them shows that the lists
    // are emptied in place and not swapped for new ones.
    EXPECT_EQ(sprites->Count(), 0);
    EXPECT_EQ(index->Count(), 0);
    EXPECT_EQ(Ref<Game::SpriteTextureCache::Textures>(Game::SpriteTextureCache::textures)->Count(), 0);
}

TEST_F(SwitchesTest, LoadingTheSpritesIndexesThemAndCopiesEachIntoATextureOfItsOwn)
{
    // A 4 x 4 texture whose pixel (x, y) has red x / 4 and green y / 4, and a sprite over its
    // 2 x 1 pixels from (1, 2), the only resource under "Sprites".
    Ref<TolvaEngine::Texture2D> sheet = cilnat::NewObject<TolvaEngine::Texture2D>(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            sheet->SetPixel(x, y, TolvaEngine::Color(float(x) / 4.0f, float(y) / 4.0f, 0.0f, 1.0f));
    sheet->Apply();
    Ref<TolvaEngine::Sprite> leaf = TolvaEngine::Sprite::Create(sheet, TolvaEngine::Rect(1.0f, 2.0f, 2.0f, 1.0f), Vector2(0.5f, 0.5f), 100.0f);
    ASSERT_NE(leaf, nullptr);
    leaf->set_name(System::String::New("Leaf"));
    // The sprite load needs a resource manager, so one is produced here and listed for TearDown to
    // destroy.
    ResourceManager* resources =
        static_cast<ResourceManager*>(::Object::Produce(TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemTest, kCreateObjectDefault));
    m_Engine.push_back(resources->GetInstanceID());
    resources->Reset();
    resources->AddResource(core::string("sprites/leaf", kMemString), leaf->GetInstanceID());
    // A resource under another path, which the load must leave out; the counts of 1 below would
    // fail if it were taken in.
    resources->AddResource(core::string("other/sheet", kMemString), sheet->GetInstanceID());
    SetGameManagerByIndex(kResourceManagerIndex, resources);

    // The lists are class-wide and may hold entries from elsewhere. Starting empty ties the counts
    // and key 0 below to this load.
    Game::SpriteTextureCache::ClearAll();
    const EngineTests::Raised raised = EngineTests::Catch([] { Game::SpriteTextureCache::LoadSprites(); });
    // Cleared before the assert, which can leave the test early. TearDown destroys the manager,
    // and the slot must not go on pointing to it.
    SetGameManagerByIndex(kResourceManagerIndex, nullptr);
    ASSERT_EQ(raised.className, "") << raised.message;
    Ref<Game::SpriteTextureCache::Sprites> sprites = Game::SpriteTextureCache::sprites;
    Ref<Game::SpriteTextureCache::Textures> textures = Game::SpriteTextureCache::textures;
    Ref<Game::SpriteTextureCache::SpriteIndex> index = Game::SpriteTextureCache::spriteIndex;
    ASSERT_EQ(sprites->Count(), 1);
    EXPECT_EQ((*sprites)[0].Get(), leaf.Get());
    ASSERT_EQ(index->Count(), 1);
    Ref<TolvaEngine::Sprite> indexed;
    // The key is the sprite's position in the list, so the one sprite is found under 0.
    EXPECT_TRUE(index->TryGetValue(0, indexed));
    EXPECT_EQ(indexed.Get(), leaf.Get());
    ASSERT_EQ(textures->Count(), 1);
    Ref<TolvaEngine::Texture2D> copy = (*textures)[0];
    // The copy has the size of the sprite's 2 x 1 rectangle, not that of the 4 x 4 sheet.
    EXPECT_EQ(copy->get_width(), 2);
    EXPECT_EQ(copy->get_height(), 1);
    EXPECT_EQ(copy->get_name()->ToUtf8(), "Leaf");
    Ref<cilnat::Array<TolvaEngine::Color>> pixels = copy->GetPixels();
    ASSERT_EQ(pixels->Length(), 2);
    // The copied pixels are (1, 2) and (2, 2): red 1 / 4 = 0.25 and 2 / 4 = 0.5, green 2 / 4 =
    // 0.5. The tolerance covers 8-bit rounding, such as 64 / 255 = 0.251.
    EXPECT_NEAR((*pixels)[0].r, 0.25f, 0.01f);
    EXPECT_NEAR((*pixels)[1].r, 0.5f, 0.01f);
    EXPECT_NEAR((*pixels)[1].g, 0.5f, 0.01f);
    // The class-wide lists let go of the sprite and the texture before these are destroyed, so no
    // later test finds dead entries.
    Game::SpriteTextureCache::ClearAll();
    TolvaEngine::Object::DestroyImmediate(copy);
    TolvaEngine::Object::DestroyImmediate(leaf);
    TolvaEngine::Object::DestroyImmediate(sheet);
}

TEST_F(SwitchesTest, AClickRequestsItsSceneOnlyFromAProgressManager)
{
    Ref<Game::ClickSceneRequest> click = NewGameObject("Click")->AddComponent<Game::ClickSceneRequest>();
    // The component makes itself the current one as it is added; the test calls no start method
    // for it.
    EXPECT_EQ(Ref<Game::ClickSceneRequest>(Game::ClickSceneRequest::current).Get(), click.Get());
    SetUtilityMouseDown(true);
    // With the button down but no progress manager, Update must pass quietly.
    EXPECT_EQ(EngineTests::Catch([&] { click->Update(); }).className, "");

    Ref<Game::GameProgressManager> progress = NewGameObject("Progress")->AddComponent<Game::GameProgressManager>();
    ASSERT_EQ(Ref<Game::GameProgressManager>(Game::GameProgressManager::instance).Get(), progress.Get());
    progress->currentScene = Str("Title");
    // The button is still down from the first part. It has to be released so that the next Update
    // shows the case without a click.
    SetUtilityMouseDown(false);
    click->Update();
    EXPECT_EQ(progress->requestedScene.Get(), nullptr) << "no click, no request";
    SetUtilityMouseDown(true);
    click->Update();
    EXPECT_EQ(Text(progress->requestedScene), "Hub");

    TolvaEngine::Object::DestroyImmediate(click->get_gameObject());
    // Checked without a frame in between, so the class-wide reference must already be cleared
    // while the object is being destroyed.
    EXPECT_EQ(Ref<Game::ClickSceneRequest>(Game::ClickSceneRequest::current).Get(), nullptr);
}
} // namespace GameTests
