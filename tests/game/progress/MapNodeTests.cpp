// The level-select map in this process: stage nodes unlocking, selecting and completing, their
// celebration (orbit, wobble, flash, slow-motion reveal), the single-entry node, the entry
// selection and the map's refresh, and the two small screens (tap to continue, the fourth
// stage's indicator).
#include "flow/HubTestWorld.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/audio/AudioSource.h"
#include "api/input/Input.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "api/transforms/Transform.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/progress/SingleEntryNode.h"
#include "game/progress/StageNode.h"
#include "game/progress/StageUnlockIndicator.h"
#include "game/progress/TapToContinue.h"
#include "core/math/Random.h"
#include "ui/controls/Button.h"

namespace GameTests
{
namespace
{
using Game::LevelEntry;
using Game::LevelSelectManager;
using Game::StageNode;
using TolvaEngine::GameObject;

// One frame of the test clock. The tests also multiply frame counts by it to get seconds, so 180
// frames read as 3 s.
constexpr float kMapFrame = 1.0f / 60.0f;

// Fixture for the map tests: it supplies the flow manager whose progressLevel and reachedStage the
// nodes and the map go by, a frame time of 1/60 s, and builders for the screen, its nodes and the
// camera.
class MapNodeTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        m_Flow = NewFlowManager();
        TestTime::Delta() = kMapFrame;
        // The managers' instances are statics and outlive a test in this process, so they are
        // cleared on both sides of it; one left by an earlier test would otherwise be seen by the
        // next.
        Game::GameProgressManager::instance = nullptr;
        Game::PersistentSaveManager::instance = nullptr;
    }
    void TearDown() override
    {
        Game::GameProgressManager::instance = nullptr;
        Game::PersistentSaveManager::instance = nullptr;
        Game::TapToContinue::instance = nullptr;
        HubTest::TearDown();
    }

    // The map with four stage buttons, not interactable, and its three indicators.
    Ref<LevelSelectManager> NewMapScreen()
    {
        Ref<GameObject> go = NewGameObject("LevelSelect");
        Ref<LevelSelectManager> map = go->AddComponent<LevelSelectManager>();
        map->stageButtons = LevelSelectManager::Buttons::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            Ref<TolvaEngine::UI::Button> button = NewRectTransform(("Stage" + std::to_string(i)).c_str())->get_gameObject()->AddComponent<TolvaEngine::UI::Button>();
            // The buttons start switched off so that the orbit test can tell that the node's code
            // switched them on. Tests that need them on set that themselves.
            button->set_interactable(false);
            (*map->stageButtons)[i] = button;
        }
        map->progressIndicator = NewRectTransform("ProgressMark")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        map->prerequisiteIndicator = NewRectTransform("PrerequisiteMark")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        map->completedIndicator = NewRectTransform("CompletedMark")->get_gameObject()->AddComponent<TolvaEngine::UI::Image>();
        map->selectionMarker = NewGameObject("SelectionMarker");
        return map;
    }

    // A woken node of the map with its entries (children with animators), two orbiters, its
    // renderer, collider, marker and burst prefab.
    Ref<StageNode> NewNode(const char* name, const Ref<LevelSelectManager>& map, int32_t entries, int32_t orbiters = 2)
    {
        // Built inactive and switched on only at the end, when the renderer, entries and orbiters
        // are assigned, so that whatever activation runs finds them set. The position (100, 50, 0)
        // is the base of the expected coordinates in the orbit and effect tests.
        Ref<GameObject> go = NewInactive(name, 0, Vector3(100, 50, 0));
        GiveAnimator(go);
        go->AddComponent<TolvaEngine::AudioSource>();
        Ref<StageNode> node = go->AddComponent<StageNode>();
        node->levelSelect = map;
        node->nodeRenderer = go->AddComponent<TolvaEngine::SpriteRenderer>();
        // The flash and the node share one renderer, which is why the flash test reads the colour
        // from nodeRenderer.
        node->flashRenderer = node->nodeRenderer;
        // A colour that is neither white nor grey, so the flash's white and the restored colour
        // cannot be mistaken for each other.
        node->nodeRenderer->set_color(TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f));
        node->nodeCollider = go->AddComponent<TolvaEngine::BoxCollider2D>();
        node->unlockedMarker = NewGameObject((std::string(name) + "Marker").c_str());
        // The marker starts hidden, so seeing it active after CheckUnlock shows that the unlock
        // did it. Tests of the hiding switch it on first.
        node->unlockedMarker->SetActive(false);
        node->burstPrefab = NewInactive("Burst", 0, Vector3(0, 0, 0));
        node->entries = StageNode::Objects::New(entries);
        for (int32_t i = 0; i < entries; ++i)
        {
            Ref<GameObject> entry = NewGameObject((std::string(name) + "Entry" + std::to_string(i)).c_str());
            GiveAnimator(entry);
            // Each entry gets its own LevelEntry and animator, so the played states tell which
            // entry was selected or deselected.
            entry->AddComponent<LevelEntry>()->levelSelect = map;
            entry->get_transform()->set_parent(go->get_transform());
            (*node->entries)[i] = entry;
        }
        node->orbiters = StageNode::Transforms::New(orbiters);
        for (int32_t i = 0; i < orbiters; ++i)
        {
            Ref<GameObject> orbiter = NewGameObject((std::string(name) + "Orbiter" + std::to_string(i)).c_str());
            orbiter->AddComponent<TolvaEngine::SpriteRenderer>();
            // Orbiters start hidden; the celebration shows the first one and the reveal shows them
            // all.
            orbiter->SetActive(false);
            (*node->orbiters)[i] = orbiter->get_transform();
        }
        go->SetActive(true);
        return node;
    }

    Ref<GameObject> NewCamera()
    {
        // The tests do not hand this camera to a node: the final node's music stop has to reach
        // its audio source by the node's own lookup.
        Ref<GameObject> camera = NewGameObject("Main Camera");
        camera->AddComponent<Game::ShakeEffect>();
        camera->AddComponent<TolvaEngine::AudioSource>();
        return camera;
    }

    static Ref<TolvaEngine::Animator> AnimatorOf(const Ref<GameObject>& object) { return object->GetComponent<TolvaEngine::Animator>(); }

    // A sprite the engine's renderers can hold (a bare wrapper reads back as none).
    Ref<TolvaEngine::Sprite> RealSprite()
    {
        // Texture and sprite are separate engine objects, so both instance ids are noted in
        // m_Made.
        Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(8), int32_t(8));
        Ref<TolvaEngine::Sprite> sprite = TolvaEngine::Sprite::Create(texture, TolvaEngine::Rect(0, 0, 8, 8), Vector2(0.5f, 0.5f), 1.0f);
        m_Made.push_back(texture->GetInstanceID());
        m_Made.push_back(sprite->GetInstanceID());
        return sprite;
    }

    // A new object on each call. Where a test looks at a clip it compares the pointer, so no sound
    // data is needed.
    static Ref<TolvaEngine::AudioClip> NewClip() { return cilnat::NewObject<TolvaEngine::AudioClip>(); }

    // Updates the node frame by frame until its orbit ends; the frames it took, or -1.
    int32_t OrbitFrames(const Ref<StageNode>& node, int32_t most)
    {
        // Counting starts at 1 and the flag is read after the update, so an orbit that ends in the
        // first update gives 1.
        for (int32_t frame = 1; frame <= most; ++frame)
        {
            node->Update();
            Step();
            if (!node->orbiting)
                return frame;
        }
        // An orbit that does not end in time gives -1, about -0.017 s after the conversion, which
        // fails a check against 2 s or more.
        return -1;
    }
};

// The threshold is inclusive, as progress 3 opens a node that requires 3, and a prerequisite is a
// second condition on top of it: progress 5 of 3 stays locked while the node before is not
// completed.
TEST_F(MapNodeTest, CheckUnlockTable)
{
    const struct
    {
        const char* name;
        int32_t progress;
        int32_t required;
        int prerequisite; // -1 none, 0 not completed, 1 completed
        bool unlocks;
    } rows[] = {
        {"below the threshold", 2, 3, -1, false},
        {"equal to the threshold", 3, 3, -1, true},
        {"above the threshold", 5, 3, -1, true},
        {"prerequisite not completed", 5, 3, 0, false},
        {"prerequisite completed", 3, 3, 1, true},
    };
    Ref<LevelSelectManager> map = NewMapScreen();
    TraceEachCase(rows, [&](const auto& row) {
        m_Flow->progressLevel = row.progress;
        Ref<StageNode> node = NewNode("Node", map, 1);
        node->requiredProgress = row.required;
        // With -1 the prerequisite is left null, which has to count as no condition.
        if (row.prerequisite >= 0)
        {
            node->prerequisite = NewNode("Before", map, 1);
            node->prerequisite->completed = row.prerequisite == 1;
        }
        node->CheckUnlock();
        EXPECT_EQ(node->locked, !row.unlocks);
        EXPECT_EQ(node->unlockedMarker->get_activeSelf(), row.unlocks);
        if (row.unlocks)
        {
            // 16 wide and 32 high, with the centre 16 above the origin: the tap area reaches from
            // the node's origin up to 32. Hatch later halves it.
            EXPECT_EQ(node->nodeCollider->get_size(), Vector2(16, 32));
            EXPECT_EQ(node->nodeCollider->get_offset(), Vector2(0, 16));
        }
    });
}

// Follows one node through its three conditions: locked, open and completed. A tap does something
// only in the middle one, where it goes from the node to the map, which remembers both the node
// and the entry at entryIndex.
TEST_F(MapNodeTest, TapsSelectTheCurrentEntryOnlyOnAnUnlockedOpenNode)
{
    Ref<LevelSelectManager> map = NewMapScreen();
    m_Flow->progressLevel = 1;
    Ref<StageNode> node = NewNode("Node", map, 3);
    node->requiredProgress = 2;
    node->OnMouseDown();
    EXPECT_TRUE(StatesOf(AnimatorOf(node->get_gameObject())).empty()) << "locked";
    EXPECT_TRUE(map->selectedEntry == nullptr);

    m_Flow->progressLevel = 2;
    // The node keeps its own locked flag, so the test has the new progress checked before it taps
    // again.
    node->CheckUnlock();
    node->entryIndex = 1;
    node->OnMouseDown();
    // One tap plays MapSelect on two animators, the node's here and the chosen entry's below.
    EXPECT_EQ(StatesOf(AnimatorOf(node->get_gameObject())), (std::vector<int32_t>{Hash("MapSelect")}));
    EXPECT_EQ(map->selectedEntry.Get(), (*node->entries)[1].Get());
    EXPECT_EQ(map->currentNode.Get(), node->get_gameObject().Get());
    EXPECT_EQ(StatesOf(AnimatorOf((*node->entries)[1])), (std::vector<int32_t>{Hash("MapSelect")}));

    // Another entry of the same node: the first is deselected.
    map->SelectEntry(2);
    // SelectEntry works on currentNode, which the tap has set, and writes the index back to that
    // node, so a later tap would start from entry 2.
    EXPECT_EQ(node->entryIndex, 2);
    EXPECT_EQ(map->selectedEntry.Get(), (*node->entries)[2].Get());
    EXPECT_EQ(StatesOf(AnimatorOf((*node->entries)[1])), (std::vector<int32_t>{Hash("MapSelect"), Hash("MapDeselect")}));

    node->completed = true;
    const size_t played = PlayedStates().size();
    node->OnMouseDown();
    // Compares the count over all animators, so a state played on an entry would be noticed as
    // well as one on the node.
    EXPECT_EQ(PlayedStates().size(), played) << "a completed node ignores taps";
}

// Index 0 is valid in a list of one, yet nothing is selected or played: the number of entries
// decides, not the index.
TEST_F(MapNodeTest, SelectEntryNeedsANodeWithTwoEntries)
{
    Ref<LevelSelectManager> map = NewMapScreen();
    Ref<StageNode> single = NewNode("Single", map, 1);
    map->currentNode = single->get_gameObject();
    map->SelectEntry(0);
    EXPECT_TRUE(map->selectedEntry == nullptr);
    EXPECT_TRUE(StatesOf(AnimatorOf((*single->entries)[0])).empty());
}

// entryIndex counts finished entries, so with three entries it may reach 3, one past the last
// index. Row {3, 2} goes to 3 and completes the node; row {3, 3} stays at 3 instead of counting
// on.
TEST_F(MapNodeTest, AdvanceEntryCountsToCompletionTable)
{
    const struct
    {
        int32_t entries;
        int32_t index;
        int32_t after;
        bool completed;
    } rows[] = {{3, 0, 1, false}, {3, 2, 3, true}, {3, 3, 3, true}, {1, 0, 1, true}};
    Ref<LevelSelectManager> map = NewMapScreen();
    for (const auto& row : rows)
    {
        Ref<StageNode> node = NewNode("Node", map, row.entries);
        node->entryIndex = row.index;
        // A node whose index already stands at the end starts as completed, the state an earlier
        // advance would have left it in.
        node->completed = row.index >= row.entries;
        node->AdvanceEntry();
        EXPECT_EQ(node->entryIndex, row.after) << row.entries << " " << row.index;
        EXPECT_EQ(node->completed, row.completed) << row.entries << " " << row.index;
        const std::vector<int32_t> completedState{Hash("NodeCompleted")};
        // NodeCompleted is expected whenever the node ends up completed, so advancing an already
        // completed node plays it too.
        EXPECT_EQ(StatesOf(AnimatorOf(node->get_gameObject())), row.completed ? completedState : std::vector<int32_t>{});
    }
}

// Each orbiter adds a growth step to the shared radius in an update, so more orbiters end the
// orbit sooner. At 60 frames a second all three rows come to 360 steps: 180 frames with two
// orbiters, 360 with one, 120 with three.
TEST_F(MapNodeTest, TwoOrbitersEndTheirOrbitAfterThreeSeconds)
{
    const struct
    {
        int32_t orbiters;
        float seconds;
    } rows[] = {{2, 3.0f}, {1, 6.0f}, {3, 2.0f}};
    Ref<LevelSelectManager> map = NewMapScreen();
    for (const auto& row : rows)
    {
        Ref<StageNode> node = NewNode("Node", map, 1, row.orbiters);
        node->orbitEndClip = NewClip();
        node->orbiting = true;
        const size_t sounds = OneShots().size();
        const int32_t frames = OrbitFrames(node, 1000);
        EXPECT_NEAR(float(frames) * kMapFrame, row.seconds, 1.5f * kMapFrame) << row.orbiters;
        const auto played = SoundsSince(sounds);
        ASSERT_GE(played.size(), 1u) << row.orbiters;
        // The number depends on which orbiter takes the radius over its limit: with two of them,
        // the first gives two sounds and the second gives one.
        EXPECT_LE(played.size(), size_t(row.orbiters)) << "one per orbiter from the one that crossed";
        for (const auto& sound : played)
            EXPECT_EQ(sound.first, node->orbitEndClip.Get());
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE((*map->stageButtons)[i]->get_interactable()) << "the map's buttons are back";
        // The rows share one map, so its buttons are switched off again; otherwise the next row
        // would find them on without its orbit having done it.
        for (int32_t i = 0; i < 4; ++i)
            (*map->stageButtons)[i]->set_interactable(false);
    }
}

// Checks a single update by numbers. The orbit's centre is 8 above the node, so y starts from 58,
// and the angle is measured from straight up, with sine for x and cosine for y.
TEST_F(MapNodeTest, TheOrbitSpiralsOutwards)
{
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1, 2);
    node->orbitRadius = 10.0f;
    node->orbitGrowth = 0.5f;
    node->orbiting = true;
    TestTime::Now() = 2.0f;
    node->Update();
    const float a0 = 2.0f, a1 = 2.0f + node->orbitSpacing;
    const Vector3 p0 = (*node->orbiters)[0]->get_position(), p1 = (*node->orbiters)[1]->get_position();
    EXPECT_NEAR(p0.x, 100.0f + std::sin(a0) * 10.0f, 1e-3f);
    EXPECT_NEAR(p0.y, 58.0f + std::cos(a0) * 10.0f, 1e-3f);
    // The radius grows after each orbiter is placed, not once per update: the first stands at 10,
    // the second at 10.5, and 11 is left for the next update.
    EXPECT_NEAR(p1.x, 100.0f + std::sin(a1) * 10.5f, 1e-3f);
    EXPECT_NEAR(p1.y, 58.0f + std::cos(a1) * 10.5f, 1e-3f);
    EXPECT_EQ(p1.z, 0.0f);
    EXPECT_FLOAT_EQ(node->orbitRadius, 11.0f);
}

// 1.2 s are 72 frames of 1/60 s, and the routine makes as many steps. As each step lasts two
// frames, the end comes at frame 144, which is 2.4 s.
TEST_F(MapNodeTest, TheWobbleTakesSeventyTwoStepsOfTwoFrames)
{
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1);
    Ref<TolvaEngine::Transform> transform = node->get_transform();
    Step();
    node->StartCoroutine(node->WobbleRoutine(1.2f));
    // The step's scale has a z of 0, which shows that a step has run before any frame has passed.
    EXPECT_EQ(transform->get_localScale().z, 0.0f) << "the first step runs at once";
    // Each step draws a new scale and turn; the end only takes the turn away. Exact components:
    // the engine's equality of rotations takes a tiny turn for none.
    auto look = [&] {
        const TolvaEngine::Quaternion q = transform->get_rotation();
        const Vector3 scale = transform->get_localScale();
        return std::vector<float>{q.x, q.y, q.z, q.w, scale.x, scale.y};
    };
    std::vector<int32_t> changes;
    // Taken after the first step, so that step is not counted as a change below.
    std::vector<float> last = look();
    // 200 frames leave room behind the expected end at 144, so a change that came too late would
    // still be recorded.
    for (int32_t frame = 1; frame <= 200; ++frame)
    {
        Step();
        const std::vector<float> now = look();
        if (now != last)
            changes.push_back(frame);
        last = now;
    }
    ASSERT_FALSE(changes.empty());
    const int32_t endFrame = changes.back();
    // The first step ran at the start; the last change is the end's.
    const int32_t steps = int32_t(changes.size());
    // Index 3 is the quaternion's w, which is 1 when there is no rotation.
    EXPECT_EQ(last[3], 1.0f) << "no turn left";
    EXPECT_EQ(steps, 72);
    EXPECT_NEAR(float(endFrame) * kMapFrame, 2.4f, 1.5f * kMapFrame) << endFrame;
    EXPECT_NE(transform->get_localScale().y, 1.0f) << "the scale stays as the last step set it";
}

// A flash has two halves: the node's own colour, then white. The routine runs up to its first wait
// when started, so the own colour is already checked before any frame, and white two frames later.
TEST_F(MapNodeTest, TheFlashAlternatesThenRestoresTheNodesColour)
{
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1);
    node->StartCoroutine(node->FlashRoutine(2));
    EXPECT_EQ(node->nodeRenderer->get_color(), TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f));
    Step();
    Step();
    EXPECT_EQ(node->nodeRenderer->get_color(), TolvaEngine::Color(1, 1, 1, 1)) << "second half of the first flash";
    // 0.2 s are 12 frames, enough for the second flash to pass and the colour to be put back.
    RunFor(0.2f);
    EXPECT_EQ(node->nodeRenderer->get_color(), TolvaEngine::Color(0.2f, 0.4f, 0.6f, 1.0f));
}

// The delay runs on scaled time. At a scale of 0.1 a frame adds 1/600 s, so 0.5 s take 300 frames,
// which are 5 s of real time.
TEST_F(MapNodeTest, SlowMotionRevealComesTenTimesLaterInRealTime)
{
    NewCamera();
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1, 2);
    node->revealClip = NewClip();
    node->completedSprite = RealSprite();
    node->SlowMotionReveal(0.5f);
    EXPECT_FLOAT_EQ(TestTime::Scale(), 0.1f);
    // Frames of 1/60 s real time, so each advances the scaled clock by a tenth of that.
    TestTime::Delta() = kMapFrame * 0.1f;
    int32_t frames = 0;
    // The limit keeps a reveal that does not come from looping forever; 1000 frames then fail the
    // check for 5 s.
    while (!node->orbiting && frames < 1000)
    {
        Step();
        ++frames;
    }
    EXPECT_NEAR(float(frames) * kMapFrame, 5.0f, 1.5f * kMapFrame);
    // The reveal has to put the time scale back, or the rest of the game would go on at a tenth of
    // its speed.
    EXPECT_FLOAT_EQ(TestTime::Scale(), 1.0f);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE((*node->orbiters)[i]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(node->nodeRenderer->get_sprite().Get(), node->completedSprite.Get());
    EXPECT_FALSE(node->animator->get_enabled()) << "an ordinary node stops its animator";
}

TEST_F(MapNodeTest, StartCelebrationShowsTheFirstOrbiterAndHidesTheMarker)
{
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1, 2);
    Ref<TolvaEngine::Sprite> look = RealSprite();
    node->nodeRenderer->set_sprite(look);
    // The helper leaves the marker hidden, so it is switched on here; without that the check for a
    // hidden marker would hold before the celebration did anything.
    node->unlockedMarker->SetActive(true);
    node->StartCelebration();
    EXPECT_TRUE(node->celebrated);
    EXPECT_FALSE(node->unlockedMarker->get_activeSelf());
    Ref<GameObject> first = (*node->orbiters)[0]->get_gameObject();
    EXPECT_TRUE(first->get_activeSelf());
    // The first orbiter takes over the sprite the node shows at that moment, so it looks like the
    // node itself. The second stays hidden until the reveal.
    EXPECT_EQ(first->GetComponent<TolvaEngine::SpriteRenderer>()->get_sprite().Get(), look.Get());
    EXPECT_FALSE((*node->orbiters)[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(StatesOf(AnimatorOf(node->get_gameObject())), (std::vector<int32_t>{Hash("NodeCompleted")}));
    node->HideFirstOrbiter();
    EXPECT_FALSE(first->get_activeSelf());
}

TEST_F(MapNodeTest, HatchShowsTheCompletedLookAndShrinksTheTapArea)
{
    NewCamera();
    Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1);
    node->completedSprite = RealSprite();
    node->unlockedMarker->SetActive(true);
    node->Hatch();
    EXPECT_EQ(node->nodeRenderer->get_sprite().Get(), node->completedSprite.Get());
    EXPECT_FALSE(node->unlockedMarker->get_activeSelf());
    // Half the height of the unlocked area. The centre moves from 16 down to 8 with it, so the
    // lower edge stays at the node's origin.
    EXPECT_EQ(node->nodeCollider->get_size(), Vector2(16, 16));
    EXPECT_EQ(node->nodeCollider->get_offset(), Vector2(0, 8));
}

// The sparkle, the hatch's burst and the ambient effect each stand at their own random offset:
// whole units drawn x first, the upper bound left out; the sparkle and the burst from the node
// (the burst around its centre, 8 above its origin) turned as the node is, the ambient around
// its centre object without a turn.
TEST_F(MapNodeTest, TheEffectsStandAtTheirDrawnOffsetsTable)
{
    enum class Effect { Sparkle, Burst, Ambient };
    const struct
    {
        const char* name;
        Effect effect;
        int32_t xLow, xHigh, yLow, yHigh;
        Vector3 base;
        bool turned;
    } rows[] = {
        {"sparkle", Effect::Sparkle, -8, 8, 0, 16, Vector3(100, 50, 0), true},
        {"hatch burst", Effect::Burst, -8, 8, -8, 8, Vector3(100, 58, 0), true},
        {"ambient", Effect::Ambient, -88, 88, -64, 64, Vector3(10, 20, 0), false},
    };
    ForEachCase(rows, [&](const auto& row) {
        NewCamera();
        Ref<StageNode> node = NewNode("Node", NewMapScreen(), 1);
        // The node is turned by 30 degrees so that an effect which ignores the turn, or wrongly
        // takes it, differs from the expected rotation.
        node->get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 30.0f));
        node->sparklePrefab = NewGameObject("SparkleFx");
        node->burstPrefab = NewGameObject("BurstFx");
        node->ambientPrefab = NewGameObject("AmbientFx");
        node->sparkleClip = NewClip();
        node->ambientCentre = NewGameObject("AmbientCentre")->get_transform();
        // The centre lies at z 5 while the row expects z 0: the ambient effect takes only x and y
        // from it.
        node->ambientCentre->set_position(Vector3(10, 20, 5));
        const RandomState saved = GetGlobalRandomState();
        GetGlobalRandomState().SetSeed(11);
        // The expected offset is drawn from the same seed the code will start with. This works
        // only while x is drawn before y and nothing else is drawn ahead of them.
        const int32_t dx = TolvaEngine::Random::Range(row.xLow, row.xHigh);
        const int32_t dy = TolvaEngine::Random::Range(row.yLow, row.yHigh);
        GetGlobalRandomState().SetSeed(11);
        const size_t sounds = OneShots().size();
        const char* clone = "SparkleFx(Clone)";
        if (row.effect == Effect::Sparkle)
            node->SpawnSparkle();
        else if (row.effect == Effect::Burst)
        {
            node->Hatch();
            clone = "BurstFx(Clone)";
        }
        else
        {
            node->SpawnAmbient();
            clone = "AmbientFx(Clone)";
        }
        // Puts the shared generator back before the first ASSERT, which could leave the case
        // early.
        GetGlobalRandomState() = saved;
        Ref<GameObject> made = GameObject::Find(Str(clone));
        ASSERT_NE(made, nullptr);
        // The offset is added along the world's axes: the 30 degree turn affects the effect's
        // rotation but not where it stands.
        EXPECT_EQ(made->get_transform()->get_position(), row.base + Vector3(float(dx), float(dy), 0.0f));
        const TolvaEngine::Quaternion turn = row.turned ? node->get_transform()->get_rotation() : TolvaEngine::Quaternion::get_identity();
        // A quaternion and its negative are the same rotation, so the absolute value of the dot
        // product is compared with 1.
        EXPECT_NEAR(std::fabs(TolvaEngine::Quaternion::Dot(made->get_transform()->get_rotation(), turn)), 1.0f, 1e-5f);
        const auto played = SoundsSince(sounds);
        if (row.effect == Effect::Sparkle)
        {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].first, node->sparkleClip.Get());
            EXPECT_FLOAT_EQ(played[0].second, 0.5f);
        }
    });
}

// Unlike the nodes of the other tests, this one is named "FinalStage" and has a music clip. Its
// reveal stops the camera's audio source, plays FinalReveal and leaves the animator on, as that
// state needs it.
TEST_F(MapNodeTest, TheFinalNodeSwitchesTheMusicAndKeepsItsAnimator)
{
    Ref<GameObject> camera = NewCamera();
    Ref<StageNode> node = NewNode("FinalStage", NewMapScreen(), 1, 1);
    node->musicClip = NewClip();
    const size_t calls = SourceCalls().size();
    node->Reveal();
    // Exactly one new call on any audio source, so the reveal stops the old music without starting
    // the new clip in the same call.
    ASSERT_EQ(SourceCalls().size(), calls + 1);
    EXPECT_EQ(SourceCalls().back().source, camera->GetComponent<TolvaEngine::AudioSource>().Get());
    EXPECT_EQ(SourceCalls().back().call, "Stop");
    EXPECT_TRUE(node->animator->get_enabled());
    EXPECT_EQ(StatesOf(AnimatorOf(node->get_gameObject())), (std::vector<int32_t>{Hash("FinalReveal")}));
    EXPECT_TRUE(node->orbiting);
    const auto logs = Logged(3);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Final stage revealed"), logs.end());
}

// The stage just completed is node reachedStage - 2: reaching stage 2 celebrates node 0 and stage
// 4 node 2. Stage 1 gives -1 and stage 7 gives 5, both outside the five nodes, so nothing is
// celebrated.
TEST_F(MapNodeTest, RefreshMapCelebratesTheJustCompletedStageOnce)
{
    const struct
    {
        int32_t reachedStage;
        bool celebratedBefore;
        int32_t celebratedNode;
    } rows[] = {{1, false, -1}, {2, false, 0}, {4, false, 2}, {3, true, -1}, {7, false, -1}};
    for (const auto& row : rows)
    {
        Ref<LevelSelectManager> map = NewMapScreen();
        map->stageNodes = LevelSelectManager::Nodes::New(5);
        for (int32_t i = 0; i < 5; ++i)
            (*map->stageNodes)[i] = NewNode(("Node" + std::to_string(i)).c_str(), map, 1);
        if (row.celebratedBefore)
            (*map->stageNodes)[row.reachedStage - 2]->celebrated = true;
        // Switched on first, so that a refresh which starts a celebration can be seen switching
        // them off until the orbit gives them back.
        for (int32_t i = 0; i < 4; ++i)
            (*map->stageButtons)[i]->set_interactable(true);
        m_Flow->reachedStage = row.reachedStage;
        m_Flow->progressLevel = 0;
        map->RefreshMap();
        EXPECT_FALSE(map->selectionMarker->get_activeSelf());
        EXPECT_EQ((*map->stageButtons)[0]->get_interactable(), row.celebratedNode < 0) << row.reachedStage;
        // The celebration waits one second. 0.98 s stop just short of it, and the further 0.04 s
        // go just past it, to 1.02 s.
        RunFor(0.98f);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_TRUE(StatesOf(AnimatorOf((*map->stageNodes)[i]->get_gameObject())).empty()) << "not before 1 s";
        RunFor(0.04f);
        for (int32_t i = 0; i < 5; ++i)
        {
            Ref<StageNode> node = (*map->stageNodes)[i];
            const bool celebrates = i == row.celebratedNode;
            EXPECT_EQ(!StatesOf(AnimatorOf(node->get_gameObject())).empty(), celebrates) << row.reachedStage << " node " << i;
            // A node celebrated earlier keeps its flag but plays nothing, which is what makes the
            // celebration happen once.
            EXPECT_EQ(node->celebrated, celebrates || (row.celebratedBefore && i == row.reachedStage - 2)) << row.reachedStage << " node " << i;
            EXPECT_FALSE(node->locked) << "every node checked its lock (threshold 0)";
        }
    }
}

// The three indicators show separate conditions: progress against the node's threshold, the
// prerequisite's completion and the node's own completion. White means met and grey unmet.
TEST_F(MapNodeTest, ShowSelectionColoursTheConditionsOfTheEntry)
{
    Ref<LevelSelectManager> map = NewMapScreen();
    Ref<StageNode> node = NewNode("Node", map, 2);
    Ref<StageNode> earlier = NewNode("Earlier", map, 1);
    node->requiredProgress = 3;
    m_Flow->progressLevel = 3;
    (*node->entries)[1]->GetComponent<LevelEntry>()->prerequisite = earlier;
    map->currentNode = node->get_gameObject();
    map->selectedEntry = (*node->entries)[1];
    map->ShowSelection();
    const TolvaEngine::Color met(1, 1, 1, 1), unmet(0.5f, 0.5f, 0.5f, 1);
    EXPECT_EQ(node->prerequisite.Get(), earlier.Get()) << "the entry's prerequisite replaces the node's";
    EXPECT_EQ(map->progressIndicator->get_color(), met);
    EXPECT_EQ(map->prerequisiteIndicator->get_color(), unmet);
    EXPECT_EQ(map->completedIndicator->get_color(), unmet);
    // Turns the first two conditions round, with the prerequisite now completed and progress 2
    // below 3, so the second call has to work the colours out anew.
    earlier->completed = true;
    m_Flow->progressLevel = 2;
    map->ShowSelection();
    EXPECT_EQ(map->progressIndicator->get_color(), unmet);
    EXPECT_EQ(map->prerequisiteIndicator->get_color(), met);
}

// The second tap finds the point itself as the old selection. It plays MapSelect first and then
// deselects the old entry, which is the same object; without a LevelEntry there is nothing to
// deselect, so MapDeselect is missing.
TEST_F(MapNodeTest, SingleEntryNodeTappedTwiceTable)
{
    const struct
    {
        bool isEntry;
        std::vector<std::string> states;
    } rows[] = {{true, {"MapSelect", "MapSelect", "MapDeselect"}}, {false, {"MapSelect", "MapSelect"}}};
    for (const auto& row : rows)
    {
        Ref<LevelSelectManager> map = NewMapScreen();
        Ref<GameObject> go = NewInactive("Point", 0, Vector3(0, 0, 0));
        GiveAnimator(go);
        if (row.isEntry)
            go->AddComponent<LevelEntry>();
        Ref<Game::SingleEntryNode> point = go->AddComponent<Game::SingleEntryNode>();
        point->levelSelect = map;
        go->SetActive(true);
        point->OnMouseDown();
        EXPECT_EQ(StatesOf(AnimatorOf(go)), (std::vector<int32_t>{Hash("MapSelect")})) << "nothing selected before";
        point->OnMouseDown();
        std::vector<int32_t> expected;
        for (const std::string& state : row.states)
            expected.push_back(Hash(state.c_str()));
        EXPECT_EQ(StatesOf(AnimatorOf(go)), expected) << row.isEntry;
        EXPECT_EQ(map->currentNode.Get(), go.Get());
        EXPECT_EQ(map->selectedEntry.Get(), go.Get());
    }
}

// The request follows the press, not the hold. "Title" serves as a mark: a request would overwrite
// it with "Map", so finding it unchanged means that none was made.
TEST_F(MapNodeTest, HoldingThePressRequestsTheMapOnce)
{
    Ref<GameObject> holder = NewGameObject("GameProgress");
    Ref<Game::GameProgressManager> progress = holder->AddComponent<Game::GameProgressManager>();
    progress->requestedScene = Str("Title");
    Ref<Game::TapToContinue> tap = NewGameObject("Tap")->AddComponent<Game::TapToContinue>();
    EXPECT_EQ(Ref<Game::TapToContinue>(Game::TapToContinue::instance).Get(), tap.Get());
    const int32_t mouse = int32_t(TolvaEngine::KeyCode::Mouse0);
    tap->Update();
    EXPECT_EQ(Text(progress->requestedScene), "Title") << "no press";
    TestKeys::Down() = {mouse};
    TestKeys::Held() = {mouse};
    tap->Update();
    EXPECT_EQ(Text(progress->requestedScene), "Map");
    progress->requestedScene = Str("Title");
    // The button is no longer newly pressed but still held, as on the frames after a press.
    TestKeys::Down().clear();
    tap->Update();
    tap->Update();
    EXPECT_EQ(Text(progress->requestedScene), "Title") << "held: no further request";
    Ref<Game::TapToContinue> later = NewGameObject("LaterTap")->AddComponent<Game::TapToContinue>();
    // The later screen took over instance when it was added, so destroying the earlier one must
    // not clear it. Only the screen that instance points to may do that.
    tap->OnDestroy();
    EXPECT_EQ(Ref<Game::TapToContinue>(Game::TapToContinue::instance).Get(), later.Get()) << "the later screen keeps it";
    later->OnDestroy();
    EXPECT_TRUE(Game::TapToContinue::instance == nullptr);
}

// The fourth stage is button 3. With buttons 0 to 2 on, neither animator plays anything.
TEST_F(MapNodeTest, TheIndicatorShowsOnlyOnceTheFourthStageOpens)
{
    Ref<LevelSelectManager> map = NewMapScreen();
    Ref<Game::StageUnlockIndicator> indicator = NewGameObject("Indicator")->AddComponent<Game::StageUnlockIndicator>();
    indicator->levelSelectObject = map->get_gameObject();
    indicator->panelObject = NewGameObject("Panel");
    indicator->markerObject = NewGameObject("Marker");
    Ref<TolvaEngine::Animator> panel = GiveAnimator(indicator->panelObject);
    Ref<TolvaEngine::Animator> marker = GiveAnimator(indicator->markerObject);
    for (int32_t i = 0; i < 3; ++i)
        (*map->stageButtons)[i]->set_interactable(true);
    indicator->Update();
    EXPECT_TRUE(StatesOf(panel).empty());
    EXPECT_TRUE(StatesOf(marker).empty());
    (*map->stageButtons)[3]->set_interactable(true);
    indicator->Update();
    indicator->Update();
    // Two updates give two plays on each animator: the indicator keeps no note of having shown
    // itself and plays again while the button is on.
    EXPECT_EQ(StatesOf(panel), (std::vector<int32_t>{Hash("StageSelectShow"), Hash("StageSelectShow")}));
    EXPECT_EQ(StatesOf(marker), (std::vector<int32_t>{Hash("StageSelectUnlocked"), Hash("StageSelectUnlocked")}));
}

TEST_F(MapNodeTest, OpenLevelSelectShowsTheHudsMapOnlyTheFirstTime)
{
    Ref<GameObject> cover = NewGameObject("MapCover");
    // The HUD is made before the save manager, which already holds it right after being added.
    Ref<Game::LevelManager> hud = NewGameObject("HUD")->AddComponent<Game::LevelManager>();
    Ref<LevelSelectManager> map = NewMapScreen();
    map->get_gameObject()->SetActive(false);
    hud->levelSelectScreen = map->get_gameObject();
    Ref<Game::PersistentSaveManager> saves = NewGameObject("Saves")->AddComponent<Game::PersistentSaveManager>();
    EXPECT_EQ(saves->hud.Get(), hud.Get());
    saves->OpenLevelSelect();
    EXPECT_FALSE(cover->get_activeSelf());
    EXPECT_TRUE(map->get_gameObject()->get_activeSelf());
    EXPECT_EQ(saves->levelSelectObject.Get(), map->get_gameObject().Get());
    // The builder leaves the marker active, and RefreshMap hides it, so a hidden marker shows that
    // opening the map also refreshed it.
    EXPECT_FALSE(map->selectionMarker->get_activeSelf()) << "refreshed";

    // Puts the screen back as it was before the first opening. The manager now has
    // levelSelectObject set, and that is the difference the second call goes by: it hides the
    // cover but does not activate the map.
    map->get_gameObject()->SetActive(false);
    cover->SetActive(true);
    map->selectionMarker->SetActive(true);
    saves->OpenLevelSelect();
    EXPECT_FALSE(cover->get_activeSelf());
    EXPECT_FALSE(map->get_gameObject()->get_activeSelf()) << "an already known map keeps its active state";
}
} // namespace
} // namespace GameTests
