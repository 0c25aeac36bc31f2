// The set pieces the player meets, in this process: the rideable cart and its lever, switch
// blocks and damage stages, camera pull zones, player followers and reward boxes.
#include "actors/ShotTestWorld.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/level/CameraPullZone.h"
#include "game/level/DamageStageLook.h"
#include "game/level/LeverLauncher.h"
#include "game/level/PlayerFollower.h"
#include "game/level/RewardBox.h"
#include "game/level/RideableCart.h"
#include "game/level/SwitchBlock.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/sprites/Sprite.h"
#include "objects/managers/TagManager.h"
#include "shaders/shader/Shader.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/controls/Button.h"
#include "ui/core/Image.h"

namespace GameTests
{
namespace
{
using TolvaEngine::GameObject;

// The fixture behind the tests below. Its helpers build each set piece with the references it
// needs already filled in, so a test only sets the values it is about and then calls the
// component's methods itself. Engine objects made here by hand have their instance IDs recorded in
// m_Made.
class SetPieceTest : public ShotTest
{
protected:
    void SetUp() override
    {
        ShotTest::SetUp();
        // The ids run upwards from here: CartStop takes kFirstProjectTagID + 9 and Lever the one
        // after it. A tag added to the list takes the next id, so the range must stay clear of ids
        // registered elsewhere.
        int32_t id = kFirstProjectTagID + 9;
        for (const char* tag : {"CartStop", "Lever"})
            GetTagManager()->RegisterTag(id++, tag);
    }
    // An enemy at the position with a mover and a look that bursts into three pieces.
    struct BurstingEnemy
    {
        Ref<Game::EnemyHealth> health;
        Ref<Game::BulletMover> mover;
        Ref<Game::DamageStageLook> look;
    };
    // The set-up is a plain function pointer, so a lambda passed here cannot capture anything;
    // values such as the hit points have to be written out inside it.
    BurstingEnemy NewBurstingEnemy(void (*setUp)(Game::EnemyHealth&), const Vector3& position)
    {
        BurstingEnemy enemy;
        enemy.health = NewEnemy(setUp);
        Ref<GameObject> go = enemy.health->get_gameObject();
        go->get_transform()->set_position(position);
        // The object sleeps while the mover, the look and the pieces are added, so whatever the
        // look does on waking finds its fields filled.
        go->SetActive(false);
        enemy.mover = go->AddComponent<Game::BulletMover>();
        enemy.look = go->AddComponent<Game::DamageStageLook>();
        // The pieces are live objects rather than prefabs, and the tests look their copies up by
        // name, as in "PieceA(Clone)".
        enemy.look->burstPieceA = NewGameObject("PieceA");
        enemy.look->burstPieceB = NewGameObject("PieceB");
        enemy.look->burstPieceC = NewGameObject("PieceC");
        go->SetActive(true);
        return enemy;
    }
    // Shaders with engine objects behind them, to tell the flash from the normal look (this
    // world finds none by name), and a material of the normal one on the renderer.
    void GiveShaders(const Ref<TolvaEngine::Renderer>& renderer, Ref<TolvaEngine::Shader>& flash, Ref<TolvaEngine::Shader>& normal)
    {
        // The loop goes over pointers to the caller's two references, so each new shader is
        // written straight back through the parameters.
        for (Ref<TolvaEngine::Shader>* shader : {&flash, &normal})
        {
            ::Object* made = ::Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault);
            m_Made.push_back(made->GetInstanceID());
            *shader = Ref<TolvaEngine::Shader>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(made)));
        }
        // The renderer starts on the normal shader. A test can then tell a flash by comparing the
        // material's shader pointer with the two references.
        Ref<TolvaEngine::Material> material = cilnat::NewObject<TolvaEngine::Material>(normal);
        m_Made.push_back(material->GetInstanceID());
        renderer->set_material(material);
    }
    // A sprite with an engine object behind it, which renderers keep.
    Ref<TolvaEngine::Sprite> NewSprite()
    {
        ::Object* sprite = ::Object::Produce(TypeOf<::Sprite>(), TypeOf<::Sprite>(), 0, kMemTest, kCreateObjectDefault);
        m_Made.push_back(sprite->GetInstanceID());
        return Ref<TolvaEngine::Sprite>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(sprite)));
    }
    // A woken cart at the origin running at 10 a second, with its drop point 2 below it.
    Ref<Game::RideableCart> NewCart(float scaleX = 1.0f)
    {
        // The body is still asleep here and is woken only after the fields are set. A negative
        // scaleX gives a cart that runs to the left and mirrors its drops.
        Ref<GameObject> go = NewBody("Cart");
        go->get_transform()->set_localScale(Vector3(scaleX, 1.0f, 1.0f));
        Ref<Game::RideableCart> cart = go->AddComponent<Game::RideableCart>();
        cart->speed = 10.0f;
        cart->dropPrefab = NewPrefab("Drop");
        Ref<GameObject> point = NewGameObject("DropPoint");
        // The drop point is not made a child of the cart, so it stays at (0, -2) in the world
        // while the cart runs on.
        point->get_transform()->set_position(Vector3(0.0f, -2.0f, 0.0f));
        cart->dropPoint = point->get_transform();
        // Each sound gets a clip of its own, because Played tells sounds apart by the clip's
        // pointer.
        for (Ref<TolvaEngine::AudioClip>* clip : {&cart->finaleStartSound, &cart->stopSound, &cart->engageSound, &cart->releaseSound})
            *clip = NewClip();
        go->SetActive(true);
        // Start is called by hand, so a test can call Update straight away without stepping the
        // world.
        cart->Start();
        return cart;
    }
    // The HUD's level manager with what finishing a level touches.
    Ref<Game::LevelManager> NewLevel()
    {
        Ref<Game::LevelManager> level = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
        // With the manager switched off the engine runs no frame updates on it, so a change in its
        // state comes from the calls a test sets off.
        level->set_enabled(false);
        level->player = NewGameObject("LevelPlayer");
        level->playerController = AddPlayerController(level->player);
        level->player->AddComponent<TolvaEngine::Rigidbody2D>();
        level->player->AddComponent<TolvaEngine::Animator>();
        level->controlA = NewGameObject("ControlA")->AddComponent<TolvaEngine::UI::Image>();
        level->controlB = NewGameObject("ControlB")->AddComponent<TolvaEngine::UI::Image>();
        level->controlC = NewGameObject("ControlC")->AddComponent<TolvaEngine::UI::Image>();
        level->controlPad = NewGameObject("Pad");
        level->controlPad->AddComponent<TolvaEngine::UI::Button>();
        return level;
    }
    // A lever with its two animated objects, its sounds and a thrown object.
    Ref<Game::LeverLauncher> NewLever(float soundDelay)
    {
        // The lever stands 50 to the right of the cart's origin. The cart test does not wait for
        // physics to bring them together but hands this collider to the trigger method itself.
        Ref<TolvaEngine::BoxCollider2D> box = NewTagged("Lever", "Lever", Vector3(50.0f, 0.0f, 0.0f));
        box->get_gameObject()->AddComponent<TolvaEngine::AudioSource>();
        Ref<Game::LeverLauncher> lever = box->get_gameObject()->AddComponent<Game::LeverLauncher>();
        lever->leverObject = NewAnimated("LeverArm")->get_gameObject();
        lever->gateObject = NewAnimated("LeverGate")->get_gameObject();
        lever->pullSound = NewClip();
        lever->delayedSound = NewClip();
        lever->soundDelay = soundDelay;
        lever->launched = NewFlyer("Thrown");
        lever->launched->AddComponent<TolvaEngine::SpriteRenderer>();
        lever->launchedSprite = NewSprite();
        // Start comes last because it needs the arm object: it fails on a lever without one. A
        // test may change a reference afterwards and call Start again.
        lever->Start();
        return lever;
    }
    // Counts the one-shots of this clip at exactly this volume. A clip played at another volume
    // counts as 0, so each expected count checks the volume as well.
    static int Played(const Ref<TolvaEngine::AudioClip>& clip, float volume)
    {
        int plays = 0;
        for (const OneShot& shot : OneShots())
            plays += shot.clip == clip.Get() && shot.volumeScale == volume;
        return plays;
    }
};
} // namespace

// ---- Rideable cart ----------------------------------------------------------------------------
TEST_F(SetPieceTest, TheCartDropsInTheFrameItsTimeFirstReachesTheInterval)
{
    // The drop falls in the first frame whose summed time is at least the interval. Four frames of
    // 0.25 reach 1.0 exactly, while with an interval of 0.3 the first frame gives 0.25, which is
    // short, and the second 0.5, which is enough. The frame times are powers of two, so their sums
    // carry no rounding error.
    const struct
    {
        float frameTime, interval, scaleX;
        int dropFrame;
    } rows[] = {{0.25f, 1.0f, 1.0f, 4}, {0.5f, 1.0f, -1.0f, 2}, {0.125f, 0.5f, 1.0f, 4}, {0.25f, 0.3f, 1.0f, 2}};
    ForEachCase(rows, [&](const auto& row) {
        TestTime::Delta() = row.frameTime;
        Ref<Game::RideableCart> cart = NewCart(row.scaleX);
        cart->dropInterval = row.interval;
        int firstDrop = 0;
        // Ten frames are the limit, and firstDrop stays 0 if nothing falls, which matches no row.
        // The check also relies on no clone being left over from the case before, as that would
        // count as a drop in frame 1.
        for (int frame = 1; frame <= 10 && firstDrop == 0; ++frame)
        {
            cart->Update();
            if (Clones("Drop") > 0)
                firstDrop = frame;
        }
        EXPECT_EQ(firstDrop, row.dropFrame) << row.frameTime << " " << row.interval;
        // The timer goes back to 0 and does not carry the rest over: in the last row 0.5 was
        // reached against 0.3, and the extra 0.2 is lost.
        EXPECT_EQ(cart->dropTimer, 0.0f) << "the count starts again";
        // The cart moves in the drop frame too. Row one covers 10 * 0.25 * 4 = 10 to the right,
        // row two 10 * 0.5 * 2 = 10 to the left because of its scale of -1.
        EXPECT_NEAR(cart->get_transform()->get_position().x, row.scaleX * 10.0f * row.frameTime * float(row.dropFrame), 1e-4f);
        ASSERT_NE(cart->lastDrop.Get(), nullptr);
        EXPECT_EQ(cart->lastDrop->get_transform()->get_position().y, -2.0f);
        EXPECT_EQ(cart->lastDrop->get_transform()->get_localScale().x, row.scaleX) << "mirrored with the cart";
    });
}

TEST_F(SetPieceTest, TheCartPlaysItsSideStatesOnlyForAnEngagedReleaseAndItsStopSoundOnceAtRest)
{
    Ref<Game::RideableCart> cart = NewCart();
    cart->Release();
    EXPECT_TRUE(OneShots().empty()) << "release without engage does nothing";
    EXPECT_TRUE(StatesOf(cart->animator).empty());
    cart->Engage();
    cart->Release();
    cart->Release();
    // The list is compared as a whole, so the second Release must have added no state of its own:
    // the first one already cleared the engaged flag.
    EXPECT_EQ(StatesOf(cart->animator), (std::vector<int32_t>{Hash("CartEngage"), Hash("CartRelease")}));
    EXPECT_EQ(Played(cart->engageSound, 0.5f), 1);
    EXPECT_EQ(Played(cart->releaseSound, 0.5f), 1);
    EXPECT_FALSE(cart->engaged);

    // A stop trigger halts it; at rest it plays the stop sound a single time.
    cart->OnTriggerEnter2D(NewTagged("Stop", "CartStop", Vector3(0, 0, 0)));
    // The trigger only clears the flag and plays the state; the sound belongs to the updates that
    // follow, which is why frames are run before it is counted.
    EXPECT_FALSE(cart->moving);
    EXPECT_EQ(StatesOf(cart->animator).back(), Hash("CartStop"));
    // The first update at rest plays the sound and the other two must stay silent, so the count of
    // 1 shows that it does not repeat each frame.
    for (int frame = 0; frame < 3; ++frame)
        cart->Update();
    EXPECT_EQ(Played(cart->stopSound, 1.0f), 1);
}

TEST_F(SetPieceTest, ALeverTouchedDuringTheFinaleFinishesTheLevelOutsideItIsOnlyPulled)
{
    // The two flags are set as opposites: a running cart outside the finale, or a halted one in
    // it. The lever is pulled in both cases, and only the finale flag decides whether the level is
    // completed.
    ForEachCase({false, true}, [&](const bool finale) {
        Ref<Game::RideableCart> cart = NewCart();
        Ref<Game::LevelManager> level = NewLevel();
        // The cart reaches the level manager through its HUD object, so the reference has to be
        // set before the trigger.
        cart->hudObject = level->get_gameObject();
        cart->moving = !finale;
        cart->finaleRun = finale;
        Ref<Game::LeverLauncher> lever = NewLever(0.5f);
        cart->OnTriggerEnter2D(lever->GetComponent<TolvaEngine::BoxCollider2D>());
        EXPECT_EQ(StatesOf(lever->leverAnimator), std::vector<int32_t>{Hash("LeverPull")}) << finale;
        EXPECT_EQ(StatesOf(lever->gateAnimator), std::vector<int32_t>{Hash("LeverGate")}) << finale;
        EXPECT_EQ(level->completed, finale);
        EXPECT_EQ(cart->moving, !finale) << "a lever does not stop the cart";
    });
    // A stop trigger in the finale finishes the level too and leaves the cart's flags alone.
    Ref<Game::RideableCart> cart = NewCart();
    Ref<Game::LevelManager> level = NewLevel();
    cart->hudObject = level->get_gameObject();
    cart->moving = false;
    cart->finaleRun = true;
    cart->OnTriggerEnter2D(NewTagged("Stop", "CartStop", Vector3(0, 0, 0)));
    EXPECT_TRUE(level->completed);
    // No CartStop state is played here, unlike when the same trigger halts a running cart outside
    // the finale.
    EXPECT_TRUE(StatesOf(cart->animator).empty());
}

TEST_F(SetPieceTest, TheFinaleRunsBackwardsWithItsSoundOnceAndDropsMirroredBehindThePoint)
{
    // At speed 10 a frame of 0.5 s moves the cart 5 units, so the positions below are whole steps:
    // 5 after the first frame, then 0, then -5.
    TestTime::Delta() = 0.5f;
    Ref<Game::RideableCart> cart = NewCart();
    cart->StartFinaleRun();
    cart->Update();
    EXPECT_EQ(cart->get_transform()->get_position().x, 5.0f) << "a running cart keeps running";
    // The finale was asked for before the first update but takes hold only once the cart is no
    // longer moving.
    cart->moving = false;
    cart->Update();
    cart->Update();
    EXPECT_EQ(cart->get_transform()->get_position().x, -5.0f);
    EXPECT_EQ(Played(cart->finaleStartSound, 1.0f), 1);
    EXPECT_EQ(Played(cart->stopSound, 1.0f), 0) << "the finale is not at rest";
    // The timer ran on from the first frame: 1.0 s in the second. Finale drops appear 25 past
    // the drop point, mirrored.
    EXPECT_EQ(Clones("Drop"), 1);
    // A new template gives the next drop a name apart from the one already out, and as a live
    // object its copy can be found by name. The timer was reset in the second frame and stood at
    // 0.5 after the third, so the first of these two updates brings it to 1.0 and drops.
    cart->dropPrefab = NewGameObject("FinaleDrop");
    cart->Update();
    cart->Update();
    Ref<GameObject> drop = GameObject::Find(Str("FinaleDrop(Clone)"));
    ASSERT_NE(drop.Get(), nullptr);
    // The point itself never moved, so the drop's place depends on the point and the fixed 25, not
    // on how far the cart has run.
    EXPECT_EQ(drop->get_transform()->get_position().x, cart->dropPoint->get_position().x + 25.0f);
    EXPECT_EQ(drop->get_transform()->get_position().y, -2.0f);
    EXPECT_EQ(drop->get_transform()->get_localScale().x, -1.0f);
}

// The rider's seat, its look aboard, shows from the boarding until the rider is put out.
TEST_F(SetPieceTest, BoardThenPlaceRiderLeavesTheRiderInactiveAtTheExitWithItsRendererAndControllerOn)
{
    Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
    Ref<Game::RideableCart> cart = NewCart();
    cart->rider = NewGameObject("Rider");
    Ref<TolvaEngine::SpriteRenderer> sprite = cart->rider->AddComponent<TolvaEngine::SpriteRenderer>();
    Ref<Game::PlayerController> controller = AddPlayerController(cart->rider);
    // Both are switched off beforehand, so finding them on at the end shows that the cart turned
    // them on.
    sprite->set_enabled(false);
    controller->set_enabled(false);
    cart->exitPoint = NewGameObject("Exit");
    cart->exitPoint->get_transform()->set_position(Vector3(-30.0f, 12.5f, 0.0f));
    cart->riderSeat = NewGameObject("Seat");
    cart->riderSeat->SetActive(false);
    // The depth is taken before boarding to tell replacing from pushing. An empty stack grows to
    // 1, and a stack that already holds targets keeps its depth; a push on top would give depth +
    // 1.
    const int depth = camera->StackDepth();
    cart->Board();
    EXPECT_FALSE(cart->rider->get_activeSelf());
    EXPECT_TRUE(cart->riderSeat->get_activeSelf()) << "the rider is drawn aboard";
    EXPECT_EQ(StatesOf(cart->animator), std::vector<int32_t>{Hash("CartBoard")});
    EXPECT_EQ(Played(cart->stopSound, 1.0f), 1);
    EXPECT_EQ(camera->StackDepth(), std::max(depth, 1)) << "the cart replaces the targets";
    cart->PlaceRider();
    EXPECT_FALSE(cart->riderSeat->get_activeSelf()) << "the seat empties as the rider is put out";
    EXPECT_FALSE(cart->rider->get_activeSelf()) << "placing does not wake the rider";
    const Vector3 at = cart->rider->get_transform()->get_position();
    EXPECT_EQ(at.x, -30.0f);
    EXPECT_EQ(at.y, 12.5f);
    // The flag is read from the engine's own renderer, found by instance ID, so the check does not
    // depend on the script wrapper. The rider is still inactive here, and the renderer's own flag
    // is separate from that.
    EXPECT_TRUE(static_cast<::Renderer*>(InstanceIDToLoadedObject(sprite->GetInstanceID()))->GetEnabled());
    EXPECT_TRUE(controller->get_enabled());
    // Without an exit point the placing fails where it needs it.
    cart->exitPoint = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { cart->PlaceRider(); }).className, "System.NullReferenceException");
}

// ---- Lever launcher ---------------------------------------------------------------------------
TEST_F(SetPieceTest, APullThrowsTheObjectWithItsNewSpriteAndSoundsAgainAfterTheDelay)
{
    TestTime::Delta() = 0.25f;
    Ref<Game::LeverLauncher> lever = NewLever(0.5f);
    // The thrown body starts kinematic, so the pull has to release it. A kinematic body does not
    // answer to forces, and the throw would not move it otherwise.
    lever->launched->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    lever->Pull();
    EXPECT_EQ(Played(lever->pullSound, 1.0f), 1);
    Ref<TolvaEngine::Rigidbody2D> body = lever->launchedBody;
    EXPECT_FALSE(body->get_isKinematic());
    // The throw goes up and to the right at 40 on each axis, readable at once without stepping the
    // physics.
    EXPECT_EQ(body->get_velocity().x, 40.0f);
    EXPECT_EQ(body->get_velocity().y, 40.0f);
    EXPECT_EQ(lever->launched->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite().Get(), lever->launchedSprite.Get());
    // The delay of 0.5 loses 0.25 a frame: 0.25 is left after this update, so the sound is not due
    // yet, and 0 after the next, which counts as over.
    lever->Update();
    EXPECT_EQ(Played(lever->delayedSound, 1.0f), 0);
    lever->Update();
    EXPECT_EQ(Played(lever->delayedSound, 1.0f), 1) << "at 0 the delay is over";
    EXPECT_FALSE(lever->armed);
    // The delay is not restored: a second pull sounds on its next frame.
    lever->Pull();
    lever->Update();
    EXPECT_EQ(Played(lever->delayedSound, 1.0f), 2);
}

// ---- Switch block -----------------------------------------------------------------------------
TEST_F(SetPieceTest, ASwitchedOffBlockComesBackOnlyAfterAPositiveDelay)
{
    // The delay is both the waiting time and the switch for coming back: 0 and -1 mean that the
    // block stays off for good, not that it returns at once.
    const struct
    {
        float delay;
        bool backOn;
    } rows[] = {{0.0f, false}, {-1.0f, false}, {2.0f, true}};
    ForEachCase(rows, [&](const auto& row) {
        TestTime::Delta() = 0.25f;
        Ref<GameObject> go = NewBody("Block");
        Ref<Game::BulletMover> mover = go->AddComponent<Game::BulletMover>();
        Ref<Game::SwitchBlock> block = go->AddComponent<Game::SwitchBlock>();
        block->reactivateDelay = row.delay;
        block->activeSprite = NewSprite();
        block->inactiveSprite = NewSprite();
        block->switchEffect = NewPrefab("SwitchPuff");
        go->SetActive(true);
        // One step lets the engine start the components, so the block has its renderer and
        // animator before it is switched.
        Step();
        block->SwitchOff();
        EXPECT_EQ(block->spriteRenderer->get_sprite().Get(), block->inactiveSprite.Get());
        EXPECT_FALSE(mover->get_enabled());
        EXPECT_FALSE(block->animator->get_enabled());
        // Off for 1.75 s lies just before the 2 s delay, and 0.5 s more makes 2.25, just past it.
        // The rows without a delay go through the same waits, to show that nothing brings them
        // back.
        RunUntil(CameraTestTime::Now() + 1.75f);
        EXPECT_FALSE(mover->get_enabled()) << row.delay << " still off just before";
        RunUntil(CameraTestTime::Now() + 0.5f);
        EXPECT_EQ(mover->get_enabled(), row.backOn) << row.delay;
        EXPECT_EQ(block->spriteRenderer->get_sprite().Get(), (row.backOn ? block->activeSprite : block->inactiveSprite).Get());
        // Each switch leaves one effect, so a block that went off and came back has made two.
        EXPECT_EQ(Clones("SwitchPuff"), row.backOn ? 2 : 1);
        EXPECT_FALSE(block->animator->get_enabled()) << "switching on leaves the animator alone";
    });
}

// The effect's own script removes the block as the effect wakes: the switch stops there.
TEST_F(SetPieceTest, ABlockRemovedByItsSwitchEffectWakingSwitchesNoFurther)
{
    ForEachCase({false, true}, [&](const bool switchingOn) {
        Ref<GameObject> go = NewBody("Block");
        go->AddComponent<Game::BulletMover>();
        Ref<Game::SwitchBlock> block = go->AddComponent<Game::SwitchBlock>();
        // A positive delay is needed here: without one no return would be due, and the last count
        // would prove nothing about a removed block.
        block->reactivateDelay = 1.0f;
        block->activeSprite = NewSprite();
        block->inactiveSprite = NewSprite();
        Ref<GameObject> puff = NewGameObject("SwitchPuff");
        puff->AddComponent<RemoverTestScript>();
        block->switchEffect = puff;
        go->SetActive(true);
        Step();
        // The ID is taken while the block still lives, since that is what tells afterwards whether
        // it is gone.
        const int32_t id = go->GetInstanceID();
        // The victim is named only now, after the template has received its script and the frame
        // has run, so it is the copy made by the switch that finds a block to remove.
        RemoverTestScript::Victim() = go;
        const EngineTests::Raised raised = EngineTests::Catch([&] {
            if (switchingOn)
                block->SwitchOn();
            else
                block->SwitchOff();
        });
        // The victim is shared by every copy of the script, so it is cleared before the checks and
        // before any later effect wakes.
        RemoverTestScript::Victim() = nullptr;
        EXPECT_EQ(raised.className, "") << switchingOn << " " << raised.message;
        EXPECT_TRUE(Gone(id)) << switchingOn;
        EXPECT_EQ(Clones("SwitchPuff"), 1) << switchingOn;
        // 1.5 s is past the delay of 1.0, so a return still pending from the removed block would
        // show as a second effect.
        RunUntil(CameraTestTime::Now() + 1.5f);
        EXPECT_EQ(Clones("SwitchPuff"), 1) << "nothing comes back on";
        // The message is built only when the check fails, and then the list is not empty, so
        // front() is not called on an empty list.
        EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
    });
}

TEST_F(SetPieceTest, OnlyAnObjectMoreThanThreeAboveWakesTheBlocksAnimator)
{
    // The limit is strict: exactly 3.0 above does not wake the animator and 3.01 does. The block
    // stands at y 7, so the heights are relative to it; 2.9 puts the target at 9.9 in the world,
    // and that is still too low.
    for (const float height : {-1.0f, 2.9f, 3.0f, 3.01f, 10.0f})
    {
        Ref<GameObject> go = NewBody("Block");
        go->get_transform()->set_position(Vector3(4.0f, 7.0f, 0.0f));
        Ref<Game::SwitchBlock> block = go->AddComponent<Game::SwitchBlock>();
        go->SetActive(true);
        block->Start();
        // It is switched off after Start, so if it is on at the end, WakeIfAbove did it.
        block->animator->set_enabled(false);
        block->WakeIfAbove(NewTarget("Above", Vector3(4.0f, 7.0f + height, 0.0f)));
        EXPECT_EQ(block->animator->get_enabled(), height > 3.0f) << height;
    }
}

// ---- Damage stages ----------------------------------------------------------------------------
TEST_F(SetPieceTest, DamageStagesFollowTheHitPointsBelowSeventyAndFortyPercent)
{
    // With 10 hit points at full health the limits are 7 and 4, and both are strict: 7 is still
    // stage 0, 6 is stage 1, 4 remains stage 1 and 3 is stage 2. A frame moves the look at most
    // one stage on, so a drop straight to 3 shows 1 and then 2, and a single frame at 0 gives only
    // 1.
    const struct
    {
        std::vector<int32_t> hitPoints;  // one a frame
        std::vector<int32_t> stages;     // after each frame
    } rows[] = {{{10, 7, 7}, {0, 0, 0}},
                {{6, 6, 4, 3}, {1, 1, 1, 2}},
                {{3, 3}, {1, 2}},
                {{0}, {1}}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::EnemyHealth> health = NewEnemy([](Game::EnemyHealth& h) { h.hitPoints = 10; });
        // The percentages are taken from this maximum, which follows the hit points given at
        // set-up. The test stops here if it differs, because the rows would no longer fit.
        ASSERT_EQ(health->maxHitPoints, 10);
        Ref<GameObject> go = health->get_gameObject();
        go->SetActive(false);
        Ref<Game::DamageStageLook> look = go->AddComponent<Game::DamageStageLook>();
        look->stageOneSprite = NewSprite();
        look->stageTwoSprite = NewSprite();
        look->stageOneSound = NewClip();
        look->stageTwoSound = NewClip();
        go->SetActive(true);
        for (size_t frame = 0; frame < row.hitPoints.size(); ++frame)
        {
            // The hit points are written directly and not through TakeDamage, so only the look's
            // own reading of them is at work.
            health->hitPoints = row.hitPoints[frame];
            look->Update();
            EXPECT_EQ(look->stage, row.stages[frame]) << ::testing::PrintToString(row.hitPoints) << " frame " << frame;
        }
        const int32_t stage = look->stage;
        // Each stage sounds when it is entered, not in every frame spent in it: the second row has
        // three frames at stage 1 and one sound.
        EXPECT_EQ(Played(look->stageOneSound, 0.5f), stage >= 1 ? 1 : 0);
        EXPECT_EQ(Played(look->stageTwoSound, 0.5f), stage >= 2 ? 1 : 0);
        Ref<TolvaEngine::Sprite> shown = look->spriteRenderer->get_sprite();
        // At stage 0 the renderer shows nothing, because neither the look nor the test has given
        // it a sprite yet.
        const Ref<TolvaEngine::Sprite> expected = stage == 0 ? Ref<TolvaEngine::Sprite>() : stage == 1 ? look->stageOneSprite : look->stageTwoSprite;
        EXPECT_EQ(shown.Get(), expected.Get()) << ::testing::PrintToString(row.hitPoints);
        EXPECT_EQ(look->animator->get_enabled(), stage == 0);
    });
}

TEST_F(SetPieceTest, SmokeAppearsEveryFrameAtWholeOffsetsAroundTheEnemy)
{
    // A fixed seed makes the random offsets the same in every run, so the exact ends checked below
    // are repeatable.
    Seed(208);
    Ref<Game::EnemyHealth> health = NewEnemy([](Game::EnemyHealth& h) { h.hitPoints = 10; });
    Ref<GameObject> go = health->get_gameObject();
    go->get_transform()->set_position(Vector3(100.0f, 50.0f, 0.0f));
    go->SetActive(false);
    Ref<Game::DamageStageLook> look = go->AddComponent<Game::DamageStageLook>();
    // An active template: each frame's clone is found by name, read and renamed.
    look->smokeTrail = NewGameObject("Smoke");
    go->SetActive(true);
    std::set<int> xs, ys;
    for (int frame = 0; frame < 400; ++frame)
    {
        look->Update();
        Ref<GameObject> clone = GameObject::Find(Str("Smoke(Clone)"));
        ASSERT_NE(clone.Get(), nullptr) << "a puff every frame " << frame;
        // Renaming the puff takes it out of the next search, so each frame's Find can only meet a
        // new one.
        clone->set_name(Str("SmokeSeen"));
        const Vector3 at = clone->get_transform()->get_position();
        // The enemy stands on whole coordinates, which floats hold exactly, so the difference can
        // be compared with its rounded value without a tolerance.
        const float dx = at.x - 100.0f, dy = at.y - 50.0f;
        ASSERT_EQ(dx, std::round(dx));
        ASSERT_EQ(dy, std::round(dy));
        xs.insert(int(dx));
        ys.insert(int(dy));
    }
    // The sets are sorted, so begin and rbegin give the smallest and largest offsets seen.
    // Sideways that is -6 to 5, and upwards 2 to 11, so a puff never starts level with the enemy
    // or below it. The checks ask that the ends were really reached, not only kept to.
    EXPECT_EQ(*xs.begin(), -6);
    EXPECT_EQ(*xs.rbegin(), 5);
    EXPECT_EQ(*ys.begin(), 2);
    EXPECT_EQ(*ys.rbegin(), 11);
    // A frame with no time in it (the game paused) leaves no puff.
    TestTime::Delta() = 0.0f;
    look->Update();
    // All earlier puffs were renamed, so finding none by this name shows that the paused frame
    // made no new one.
    EXPECT_EQ(GameObject::Find(Str("Smoke(Clone)")).Get(), nullptr);
}

TEST_F(SetPieceTest, BurstingApartStopsTheMoverAndLeavesThreePiecesWhereTheEnemyStood)
{
    const BurstingEnemy enemy = NewBurstingEnemy([](Game::EnemyHealth& h) { h.hitPoints = 10; }, Vector3(30.0f, 20.0f, 0.0f));
    enemy.look->BurstApart();
    EXPECT_FALSE(enemy.mover->get_enabled());
    for (const char* piece : {"PieceA(Clone)", "PieceB(Clone)", "PieceC(Clone)"})
    {
        Ref<GameObject> clone = GameObject::Find(Str(piece));
        ASSERT_NE(clone.Get(), nullptr) << piece;
        // The pieces are checked before any frame has run, so they stand exactly on the enemy's
        // position and have not moved yet.
        EXPECT_EQ(clone->get_transform()->get_position(), Vector3(30.0f, 20.0f, 0.0f)) << piece;
    }
}

// The enemy's health tells its own scripts of the death by name; the look answers that name
// by bursting the enemy apart.
TEST_F(SetPieceTest, TheEnemysDeathMessageBurstsItApart)
{
    const BurstingEnemy enemy = NewBurstingEnemy([](Game::EnemyHealth& h) { h.hitPoints = 2; }, Vector3(0.0f, 0.0f, 0.0f));
    // The damage equals the 2 hit points, which brings the health to exactly 0 and sets off the
    // death.
    enemy.health->TakeDamage(2);
    const std::vector<std::string> told = Messages();
    EXPECT_NE(std::find(told.begin(), told.end(), Game::Text::kDeathMessage), told.end());
    // The message reaches the scripts' methods by name, as a by-name call does.
    enemy.look->Invoke(Str(Game::Text::kDeathMessage), 0.0f);
    Step();
    EXPECT_FALSE(enemy.mover->get_enabled());
    for (const char* piece : {"PieceA(Clone)", "PieceB(Clone)", "PieceC(Clone)"})
        EXPECT_NE(GameObject::Find(Str(piece)).Get(), nullptr) << piece;
}

// ---- Camera pull zone -------------------------------------------------------------------------

TEST_F(SetPieceTest, ThePullZoneShiftsTheCameraFullyInsideHalfwayBetweenAndNotAtTheRim)
{
    // The share is 1 out to a quarter of the radius, here 25, and then falls in a straight line to
    // 0 at the rim: (100 - distance) / 75. At 62.5 that is 37.5 / 75 = 0.5, at 99 it is 1 / 75,
    // and at 100 and beyond nothing is left.
    const struct
    {
        float distance, share;
    } rows[] = {{0.0f, 1.0f}, {20.0f, 1.0f}, {25.0f, 1.0f}, {62.5f, 0.5f}, {99.0f, 1.0f / 75.0f}, {100.0f, 0.0f}, {150.0f, 0.0f}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<Game::FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
        Ref<GameObject> zoneObject = NewGameObject("Zone");
        zoneObject->get_transform()->set_position(Vector3(10.0f, 5.0f, 0.0f));
        Ref<Game::CameraPullZone> zone = zoneObject->AddComponent<Game::CameraPullZone>();
        zone->pullRadius = 100.0f;
        // The direction (0.6, 0.8) has length 1, so the target is exactly the row's distance from
        // the zone and both axes are tested at once.
        zone->target = NewTarget("Pulled", Vector3(10.0f + row.distance * 0.6f, 5.0f + row.distance * 0.8f, 0.0f))->get_gameObject();
        zone->Start();
        EXPECT_EQ(zone->followCamera.Get(), camera.Get()) << "the main camera's";
        // Start works out the square from the radius, so pullRadius has to be set before it.
        EXPECT_EQ(zone->radiusSquared, 10000.0f);
        // The order matters: the zone hands its shift over in its update, and the camera takes it
        // up in the late update that follows.
        zone->Update();
        camera->LateUpdate();
        const Vector3 offset = camera->get_FollowPosition();
        // The shift points from the target back to the zone, scaled by the share. At 62.5 the
        // target is 37.5 right and 50 above, so the camera shifts by (-18.75, -25).
        EXPECT_NEAR(offset.x, -row.distance * 0.6f * row.share, 1e-3f) << row.distance;
        EXPECT_NEAR(offset.y, -row.distance * 0.8f * row.share, 1e-3f) << row.distance;
    });
}

// A zone without its target, or whose main camera has no follow camera, fails in its update;
// a lever fails in the step that first uses a missing object or animator.
TEST_F(SetPieceTest, MissingReferencesFailInTheStepThatUsesThem)
{
    const char* const kNull = "System.NullReferenceException";
    // This camera has no follow camera on it. Start accepts that and leaves the reference null;
    // the failure comes in the first update.
    NewCameraObject(Vector3(0, 0, -10))->SetActive(true);
    Ref<Game::CameraPullZone> plain = NewGameObject("PlainZone")->AddComponent<Game::CameraPullZone>();
    plain->pullRadius = 100.0f;
    plain->target = NewTarget("Near", Vector3(1.0f, 0.0f, 0.0f))->get_gameObject();
    EXPECT_EQ(EngineTests::Catch([&] { plain->Start(); }).className, "");
    EXPECT_EQ(plain->followCamera.Get(), nullptr);
    EXPECT_EQ(EngineTests::Catch([&] { plain->Update(); }).className, kNull);

    Ref<Game::CameraPullZone> aimless = NewGameObject("AimlessZone")->AddComponent<Game::CameraPullZone>();
    aimless->followCamera = NewFollowCamera(Vector3(0, 0, -10));
    aimless->pullRadius = 100.0f;
    aimless->Start();
    EXPECT_EQ(EngineTests::Catch([&] { aimless->Update(); }).className, kNull);

    Ref<Game::LeverLauncher> armless = NewLever(0.5f);
    // NewLever has already started this lever once with its arm. The second Start looks the arm up
    // again and meets the null.
    armless->leverObject = nullptr;
    EXPECT_EQ(EngineTests::Catch([&] { armless->Start(); }).className, kNull);

    // The sound and the lever's state come before the gate, which has no animator.
    Ref<Game::LeverLauncher> gateless = NewLever(0.5f);
    gateless->gateObject = NewGameObject("BareGate");
    // Start accepts a gate object without an animator, so the failure is put off until the pull
    // tries to play the gate's state.
    gateless->Start();
    EXPECT_EQ(EngineTests::Catch([&] { gateless->Pull(); }).className, kNull);
    EXPECT_EQ(Played(gateless->pullSound, 1.0f), 1);
    EXPECT_EQ(StatesOf(gateless->leverAnimator), std::vector<int32_t>{Hash("LeverPull")});
    // The lever was armed before the gate failed, so the delayed sound is still due even though
    // the pull broke off.
    EXPECT_TRUE(gateless->armed);

    // Without a player the follower stays where it is.
    Ref<GameObject> companion = NewGameObject("Companion");
    companion->get_transform()->set_position(Vector3(3.0f, 4.0f, 0.0f));
    Ref<Game::PlayerFollower> follower = companion->AddComponent<Game::PlayerFollower>();
    // An unseen follower does nothing in its update, so it is made visible first; otherwise the
    // missing player would never be reached.
    follower->OnBecameVisible();
    EXPECT_EQ(EngineTests::Catch([&] { follower->Update(); }).className, "");
    EXPECT_EQ(follower->player.Get(), nullptr);
    EXPECT_EQ(companion->get_transform()->get_position().x, 3.0f);
    EXPECT_EQ(companion->get_transform()->get_position().y, 4.0f);
}

// ---- Player follower --------------------------------------------------------------------------
TEST_F(SetPieceTest, TheFollowerArrivesAboveThePlayerWithoutOvershootAndOnlyWhileVisible)
{
    TestTime::Delta() = 0.125f;
    Ref<GameObject> player = NewGameObject("Followed");
    // The follower finds its player by this tag; the test hands it no reference.
    player->set_tag(Str("Player"));
    player->get_transform()->set_position(Vector3(0.0f, -5.0f, 0.0f));
    Ref<GameObject> go = NewGameObject("Companion");
    Ref<Game::PlayerFollower> follower = go->AddComponent<Game::PlayerFollower>();
    // Ten units below its point (0, 0); out of view it waits.
    go->get_transform()->set_position(Vector3(0.0f, -10.0f, 0.0f));
    follower->Update();
    EXPECT_EQ(go->get_transform()->get_position().y, -10.0f);
    follower->OnBecameVisible();
    int frames = 0;
    float lastY = -10.0f;
    // The cap of 1000 frames ends the loop if the follower never arrives, and the frame count
    // below then fails.
    while (go->get_transform()->get_position().y < 0.0f && frames < 1000)
    {
        follower->Update();
        const float y = go->get_transform()->get_position().y;
        // Every frame must gain height, so a follower that stalls below its point stops the test
        // at once.
        ASSERT_GT(y, lastY);
        ASSERT_LE(y, 0.0f) << "no overshoot";
        lastY = y;
        ++frames;
    }
    // The point lies 5 above the player, at y 0. Ten units in 80 frames of 0.125 s make a speed of
    // 1 a second, or 0.125 a frame. That step is exact in binary, so the last one lands on 0 with
    // no remainder.
    EXPECT_EQ(frames, 80) << "10 s of game time";
    follower->Update();
    EXPECT_EQ(go->get_transform()->get_position().y, 0.0f);
    // Stopped, it stays where it is.
    follower->StopFollowing();
    // The player now stands 20 above its point of before, so a follower still at work would climb
    // in the next update.
    player->get_transform()->set_position(Vector3(0.0f, 20.0f, 0.0f));
    follower->Update();
    EXPECT_EQ(go->get_transform()->get_position().y, 0.0f);
}

TEST_F(SetPieceTest, TheFollowerTurnsOnlyWhenItFacesAwayFromItsPoint)
{
    // A player on the right calls for a scale of -1 and one on the left for 1; a follower that
    // already has it is left alone. A scale of 2 also stays as it is with the player on the right,
    // so the turn does not rewrite every positive scale.
    const struct
    {
        float scaleX, playerX, expected;
    } rows[] = {{-1.0f, 10.0f, -1.0f}, {1.0f, 10.0f, -1.0f}, {1.0f, -10.0f, 1.0f}, {-1.0f, -10.0f, 1.0f}, {2.0f, 10.0f, 2.0f}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<GameObject> player = NewGameObject("Followed");
        player->set_tag(Str("Player"));
        player->get_transform()->set_position(Vector3(row.playerX, 0.0f, 0.0f));
        Ref<GameObject> go = NewGameObject("Companion");
        go->get_transform()->set_localScale(Vector3(row.scaleX, 1.0f, 1.0f));
        Ref<Game::PlayerFollower> follower = go->AddComponent<Game::PlayerFollower>();
        follower->OnBecameVisible();
        follower->Update();
        EXPECT_EQ(go->get_transform()->get_localScale().x, row.expected) << row.scaleX << " " << row.playerX;
    });
}

// ---- Reward box -------------------------------------------------------------------------------
TEST_F(SetPieceTest, TheBoxNamePicksTheRewardAndOtherNamesKeepTheScenesIndex)
{
    const struct
    {
        const char* name;
        int32_t index;
    } rows[] = {{"RewardBox2", 2}, {"RewardBox3", 3}, {"RewardBox4", 4}, {"RewardBox5", 7}, {"Box", 7}};
    TraceEachCase(rows, [&](const auto& row) {
        Ref<GameObject> go = NewGameObject(row.name);
        Ref<Game::RewardBox> box = go->AddComponent<Game::RewardBox>();
        // The scene's index is set to 7, which none of the three matching names gives, so a kept
        // index cannot be mistaken for a picked one.
        box->rewardIndex = 7;
        box->Start();
        EXPECT_EQ(box->rewardIndex, row.index);
    });
}

TEST_F(SetPieceTest, BreakingSpawnsTheCountThenGoesAndBouncingKeepsTheVerticalSpeed)
{
    // Three pieces from a list of two show that the count, not the length of the list, decides how
    // many appear. A count of 0 leaves none, but the box still goes.
    for (const int32_t count : {0, 3})
    {
        Ref<GameObject> go = NewGameObject("Box");
        Ref<Game::RewardBox> box = go->AddComponent<Game::RewardBox>();
        box->pieces = cilnat::Array<Ref<GameObject>>::New(2);
        (*box->pieces)[0] = NewPrefab("PieceA");
        (*box->pieces)[1] = NewPrefab("PieceB");
        box->pieceCount = count;
        const int32_t id = go->GetInstanceID();
        box->BreakApart();
        // The two kinds are added together because only the total is fixed, not how many there are
        // of each.
        EXPECT_EQ(Clones("PieceA") + Clones("PieceB"), count);
        // The box is removed at the end of the frame and not inside BreakApart, so the frame has
        // to end before it counts as gone.
        EndFrame();
        EXPECT_TRUE(Gone(id)) << count;
    }
    // An empty list with pieces due fails before the box goes.
    Ref<GameObject> go = NewGameObject("Box");
    Ref<Game::RewardBox> box = go->AddComponent<Game::RewardBox>();
    box->pieces = cilnat::Array<Ref<GameObject>>::New(0);
    box->pieceCount = 1;
    // Any exception will do here; the test asks only that one was raised.
    EXPECT_NE(EngineTests::Catch([&] { box->BreakApart(); }).className, "");
    EndFrame();
    EXPECT_FALSE(Gone(go->GetInstanceID()));

    // A bounce sets the sideways speed to 0 and adds 40 to the vertical one: -12 becomes 28, 0
    // becomes 40 and 20 becomes 60. A falling box therefore bounces up more slowly than a resting
    // one.
    for (const Vector2 before : {Vector2(5.0f, -12.0f), Vector2(0.0f, 0.0f), Vector2(-3.0f, 20.0f)})
    {
        Ref<GameObject> flyer = NewFlyer("Bouncer");
        Ref<Game::RewardBox> bouncer = flyer->AddComponent<Game::RewardBox>();
        bouncer->bounceBody = flyer->GetComponent<TolvaEngine::Rigidbody2D>();
        // Bounce also starts the flash, so the box needs a renderer even though only the speed is
        // checked here.
        bouncer->flashRenderer = flyer->AddComponent<TolvaEngine::SpriteRenderer>();
        bouncer->Start();
        bouncer->bounceBody->set_velocity(before);
        bouncer->Bounce();
        const Vector2 after = bouncer->bounceBody->get_velocity();
        EXPECT_EQ(after.x, 0.0f);
        EXPECT_EQ(after.y, before.y + 40.0f);
    }
}

TEST_F(SetPieceTest, CollectingShowsTheBoxTakenAndABounceFlashesWhiteThreeTimes)
{
    Ref<GameObject> go = NewBody("Box");
    Ref<Game::RewardBox> box = go->AddComponent<Game::RewardBox>();
    box->bounceBody = go->GetComponent<TolvaEngine::Rigidbody2D>();
    box->flashRenderer = go->GetComponent<TolvaEngine::SpriteRenderer>();
    box->rewardAnimator = go->GetComponent<TolvaEngine::Animator>();
    // One renderer serves both for the flash and for the drawing order, which works because the
    // two touch different properties of it.
    box->orderRenderer = box->flashRenderer;
    go->SetActive(true);
    // The engine starts it, which finds the shaders by name; these replace them.
    Step();
    GiveShaders(box->flashRenderer, box->flashShader, box->normalShader);
    box->Collect();
    EXPECT_EQ(StatesOf(box->rewardAnimator), std::vector<int32_t>{Hash("RewardCollected")});
    EXPECT_EQ(box->orderRenderer->get_sortingOrder(), 5);

    // 0.01 s frames: the flashes and the pauses between them last three frames each.
    TestTime::Delta() = 0.01f;
    box->Bounce();
    std::vector<bool> white;
    // Three flashes and their pauses at three frames each take about 18 frames, so 30 samples
    // reach well past the last one and would catch a fourth.
    for (int frame = 0; frame < 30; ++frame)
    {
        // The sample is taken before each step, so the first one shows the box right after the
        // bounce, before any frame has passed.
        white.push_back(box->flashRenderer->get_material()->get_shader().Get() == box->flashShader.Get());
        Step();
    }
    int flashes = 0;
    // A flash is counted where a white sample follows one that is not white, so its length does
    // not matter. Starting at 1 keeps the look back inside the list.
    for (size_t i = 1; i < white.size(); ++i)
        flashes += white[i] && !white[i - 1];
    EXPECT_FALSE(white.front()) << "it starts on the normal shader";
    EXPECT_EQ(flashes, 3) << ::testing::PrintToString(white);
    EXPECT_FALSE(white.back()) << "and ends on it";
    EXPECT_EQ(box->flashRenderer->get_material()->get_shader().Get(), box->normalShader.Get());
}

TEST_F(SetPieceTest, TheBlockFlashesWhiteForOneFrameAndPlaysSoundsAtHalfVolume)
{
    Ref<GameObject> go = NewBody("Block");
    Ref<Game::SwitchBlock> block = go->AddComponent<Game::SwitchBlock>();
    go->SetActive(true);
    Step();
    // The shaders are handed over after the step, so that what the block sets when it starts does
    // not overwrite them.
    GiveShaders(block->spriteRenderer, block->flashShader, block->normalShader);
    // If both were the same object, the comparisons below would pass without any flash, so the
    // test stops here in that case.
    ASSERT_NE(block->flashShader.Get(), block->normalShader.Get());
    // A coroutine runs at once up to its first wait, so the flash shader is already on in the next
    // line without a step.
    block->StartCoroutine(Str("FlashOnce"));
    EXPECT_EQ(block->spriteRenderer->get_material()->get_shader().Get(), block->flashShader.Get());
    Step();
    Step();
    EXPECT_EQ(block->spriteRenderer->get_material()->get_shader().Get(), block->normalShader.Get());
    // The colour is checked along with the shader, since the block must also end the flash at full
    // red.
    EXPECT_EQ(block->spriteRenderer->get_color().r, 1.0f);
    Ref<TolvaEngine::AudioClip> clip = NewClip();
    block->PlaySound(clip);
    EXPECT_EQ(Played(clip, 0.5f), 1);
}
} // namespace GameTests
