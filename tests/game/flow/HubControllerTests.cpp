// The hub's start, its saving popup, the item groups, the turn pass, entering a level and the
// new-game button, in this process.
#include "HubTestWorld.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "game/hub/HubItem.h"
#include "game/hub/ItemGroup.h"
#include "game/hub/ItemRack.h"

namespace GameTests
{
namespace
{
using Game::HubController;
using Game::HubItem;
using TolvaEngine::GameObject;

bool AllButtonsOn(const Ref<HubController>& hub, bool on)
{
    for (int32_t i = 0; i < hub->allButtons->Length(); ++i)
        if ((*hub->allButtons)[i]->get_interactable() != on)
            return false;
    return true;
}

class HubFlowTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        m_Flow = NewFlowManager();
    }
    // A tagged item with a renderer, a source and an animator.
    Ref<HubItem> NewItem(const char* name, int32_t turns, bool done = false)
    {
        Ref<GameObject> go = NewInactive(name, 0, Vector3(0, 0, 0));
        go->set_tag(Str("HubItem"));
        go->AddComponent<TolvaEngine::SpriteRenderer>();
        go->AddComponent<TolvaEngine::AudioSource>();
        GiveAnimator(go);
        Ref<HubItem> item = go->AddComponent<HubItem>();
        go->SetActive(true);
        item->turnsLeft = turns;
        item->done = done;
        item->soundClip = cilnat::NewObject<TolvaEngine::AudioClip>();
        item->levelName = Str("Level7");
        return item;
    }
    static Ref<Game::ItemGroup> Group(std::initializer_list<Ref<GameObject>> members)
    {
        Ref<Game::ItemGroup> group = cilnat::NewObject<Game::ItemGroup>();
        group->members = HubController::Refs<GameObject>::New(int32_t(members.size()));
        int32_t i = 0;
        for (const Ref<GameObject>& member : members)
            (*group->members)[i++] = member;
        return group;
    }
};
} // namespace

// The hub's start reveals the area of the stage just reached (its buttons off until the reveal)
// and shows the areas of the stages before it open at once, whatever the save kept of them.
TEST_F(HubFlowTest, StartRevealsTheAreaJustReachedAndOpensTheOnesBeforeItTable)
{
    const struct
    {
        const char* name;
        int32_t stage;
        bool areaZeroSaved;
        int32_t unlockedArea;   // -1 for none
        bool buttonsOff;
        int32_t openAtOnce;     // the areas before the one reached, open without a reveal
    } rows[] = {
        {"stage 1", 1, false, -1, false, 0},
        {"stage 6: every area open", 6, false, -1, false, 4},
        {"stage 2, already open", 2, true, -1, false, 0},
        {"stage 2, newly reached", 2, false, 0, true, 0},
        {"stage 3 from a save that kept area 0 shut", 3, false, 1, true, 1},
        {"stage 5, newly reached", 5, false, 3, true, 3},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<HubController> hub = NewHubScene();
        m_Flow->hub = nullptr;
        m_Flow->reachedStage = row.stage;
        for (int32_t i = 0; i < 4; ++i)
            (*m_Flow->areaUnlocked)[i] = i == 0 && row.areaZeroSaved;
        const size_t errorsBefore = Errors().size();
        StartHub(hub);
        EXPECT_EQ(Errors().size(), errorsBefore);
        EXPECT_EQ(hub->flow.Get(), m_Flow.Get());
        EXPECT_EQ(AllButtonsOn(hub, false), row.buttonsOff);
        EXPECT_EQ(AllButtonsOn(hub, true), !row.buttonsOff);
        for (int32_t i = 0; i < 4; ++i)
        {
            const bool open = (i == 0 && row.areaZeroSaved) || i == row.unlockedArea || i < row.openAtOnce;
            EXPECT_EQ((*hub->areas)[i]->unlocked, open) << "area " << i;
            if (i < row.openAtOnce)
            {
                EXPECT_FALSE((*hub->areas)[i]->gate->get_enabled()) << "area " << i << "'s lock text";
            }
        }
        if (row.unlockedArea >= 0)
        {
            Ref<Game::UnlockableArea> area = (*hub->areas)[row.unlockedArea];
            EXPECT_TRUE(area->gate->get_enabled()) << "shown open only by its reveal";
            RunFor(0.98f);
            EXPECT_TRUE(AllButtonsOn(hub, false));
            RunFor(0.04f);
            EXPECT_TRUE(AllButtonsOn(hub, true));
            EXPECT_FALSE(area->gate->get_enabled());
        }
        if (row.areaZeroSaved)
        {
            EXPECT_FALSE((*hub->areas)[0]->gate->get_enabled());
        }
        // The save has the areas as the hub has them.
        EXPECT_EQ((*m_Flow->areaUnlocked)[0], row.areaZeroSaved || row.unlockedArea == 0 || row.openAtOnce > 0);
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    });
}

// An area opens on the levels won, each counted once: replaying a won level counts as a
// completion (the progress level) but brings no area nearer.
TEST_F(HubFlowTest, AnAreaOpensOnTheLevelsWonEachCountedOnceTable)
{
    const struct
    {
        const char* name;
        std::vector<const char*> wins;   // in order, a level as often as it is won
        int32_t threshold;
        bool opens;
    } rows[] = {
        {"nothing won", {}, 1, false},
        {"one level won four times", {"Level1", "Level1", "Level1", "Level1"}, 3, false},
        {"two levels, one replayed thirty times", {"Level1", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2",
                                                   "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2",
                                                   "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2",
                                                   "Level2", "Level2", "Level2", "Level2", "Level2", "Level2", "Level2"}, 3, false},
        {"three levels won", {"Level1", "Level2", "Level3"}, 3, true},
        {"three levels won with replays", {"Level1", "Level1", "Level2", "Level3", "Level3"}, 3, true},
        {"the closing scene counts as one", {"Level18", "Ending", "Ending"}, 2, true},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<Game::GameFlowManager> flow = NewFlowManager();
        Ref<HubController> hub = NewHubScene();
        for (const char* level : row.wins)
        {
            ActiveSceneName() = level;
            flow->currentScene = TolvaEngine::SceneManagement::SceneManager::GetActiveScene();
            flow->StartCoroutine(flow->CompleteLevel());
        }
        EXPECT_EQ(flow->progressLevel, int32_t(row.wins.size())) << "every completion counts for the progress level";
        Ref<Game::UnlockableArea> area = (*hub->areas)[0];
        area->progressThreshold = row.threshold;
        area->Refresh();
        EXPECT_EQ(area->unlocked, row.opens);
        EXPECT_EQ(area->gate->get_enabled(), !row.opens);
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    });
}

TEST_F(HubFlowTest, TheSavingPopupConfirmsAfterItsPauseAndHides)
{
    Ref<HubController> hub = NewHubScene();
    StartHub(hub);
    Ref<GameObject> popup = hub->popup->get_gameObject();
    EXPECT_TRUE(popup->get_activeSelf());
    EXPECT_TRUE(hub->popupText->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Text(hub->popupText->get_text()), "Saving...");
    EXPECT_TRUE(hub->firstRunHint->get_activeSelf()) << "set 0 at its first weapon shows the hint";
    Ref<TolvaEngine::Animator> popupAnimator = popup->GetComponent<TolvaEngine::Animator>();
    const size_t sounds = OneShots().size();
    RunFor(1.48f);
    EXPECT_TRUE(StatesOf(popupAnimator).empty());
    EXPECT_EQ(Text(hub->popupText->get_text()), "Saving...");
    RunFor(0.04f);
    EXPECT_EQ(StatesOf(popupAnimator), (std::vector<int32_t>{Hash("Confirm")}));
    EXPECT_EQ(Text(hub->popupText->get_text()), "Saved");
    const auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, hub->popupClip.Get());
    EXPECT_EQ(played[0].second, 0.5f);
    RunFor(0.96f);
    EXPECT_TRUE(popup->get_activeSelf());
    RunFor(0.06f);
    EXPECT_FALSE(popup->get_activeSelf());
    EXPECT_FALSE(hub->popupText->get_gameObject()->get_activeSelf());
}

TEST_F(HubFlowTest, TheNextGroupComesOnlyWhenEveryItemOnShowIsDone)
{
    Ref<HubController> hub = NewHubScene();
    // Started before the groups are set: the start's room is not what this test is about.
    StartHub(hub);
    Ref<HubItem> a = NewItem("A", 3, true), b = NewItem("B", 3, false);
    Ref<GameObject> c = NewInactive("C", 0, Vector3(0, 0, 0)), d = NewInactive("D", 0, Vector3(0, 0, 0));
    (*hub->currentGroup)[0] = a->get_gameObject();
    (*hub->currentGroup)[1] = b->get_gameObject();
    hub->groups = HubController::Refs<Game::ItemGroup>::New(2);
    (*hub->groups)[0] = Group({a->get_gameObject(), b->get_gameObject()});
    (*hub->groups)[1] = Group({c, nullptr, d});

    // One item not done: nothing changes.
    hub->StartCoroutine(hub->RevealNextGroup());
    EXPECT_EQ(hub->groupIndex, 0);
    EXPECT_EQ((*hub->currentGroup)[0].Get(), a->get_gameObject().Get());
    EXPECT_FALSE(c->get_activeSelf());

    // All done: the null member keeps B in its slot, and each entry comes on 0.2 s apart.
    b->done = true;
    b->get_gameObject()->SetActive(false);
    hub->StartCoroutine(hub->RevealNextGroup());
    EXPECT_EQ(hub->groupIndex, 1);
    EXPECT_EQ((*hub->currentGroup)[0].Get(), c.Get());
    EXPECT_EQ((*hub->currentGroup)[1].Get(), b->get_gameObject().Get());
    EXPECT_EQ((*hub->currentGroup)[2].Get(), d.Get());
    EXPECT_TRUE(c->get_activeSelf());
    EXPECT_FALSE(b->get_gameObject()->get_activeSelf());
    RunFor(0.18f);
    EXPECT_FALSE(b->get_gameObject()->get_activeSelf());
    RunFor(0.04f);
    EXPECT_TRUE(b->get_gameObject()->get_activeSelf()) << "the kept occupant is activated again";
    EXPECT_FALSE(d->get_activeSelf());
    RunFor(0.16f);
    EXPECT_FALSE(d->get_activeSelf());
    RunFor(0.06f);
    EXPECT_TRUE(d->get_activeSelf());
}

// A hub scene loaded afresh shows the groups the progress revealed: one level a group, an item
// done once its level is won. Back from a level whose first win revealed the next group, the
// room opens as it was before and the return step marks the item done and reveals that group;
// a replay, a loss or the last group's level reveals nothing more.
TEST_F(HubFlowTest, StartShowsTheGroupsTheProgressRevealedAndTheReturnStepTheNextAfterAFirstWin)
{
    const struct
    {
        const char* name;
        std::vector<const char*> won;
        const char* returningFrom;
        int32_t groupIndex;
        bool returnStep;
    } rows[] = {
        {"fresh", {}, nullptr, 0, false},
        {"two won, from the title", {"Level1", "Level2"}, nullptr, 2, false},
        {"back from a first win", {"Level1", "Level2"}, "Level2", 2, true},
        {"back from a replay", {"Level1", "Level2"}, "Level1", 2, false},
        {"back from a loss", {"Level1"}, "Level2", 1, false},
        {"back from the last group's level", {"Level1", "Level2", "Level3"}, "Level3", 2, false},
    };
    TraceEachCase(rows, [&](const auto& row) {
        Ref<HubController> hub = NewHubScene();
        m_Flow->hub = nullptr;
        m_Flow->reachedStage = 1;
        for (const char* level : {"Level1", "Level2", "Level3"})
            m_Flow->levelCompleted->Set(Str(level), false);
        for (const char* level : row.won)
            m_Flow->levelCompleted->Set(Str(level), true);
        m_Flow->returningFrom = row.returningFrom != nullptr ? Str(row.returningFrom) : Ref<System::String>();
        std::vector<Ref<HubItem>> items;
        hub->groups = HubController::Refs<Game::ItemGroup>::New(3);
        for (int32_t g = 0; g < 3; ++g)
        {
            const std::string level = "Level" + std::to_string(g + 1);
            Ref<GameObject> go = NewInactive(level.c_str(), 0, Vector3(0, 0, 0));
            go->set_tag(Str("HubItem"));
            go->AddComponent<TolvaEngine::SpriteRenderer>();
            go->AddComponent<TolvaEngine::BoxCollider2D>();
            go->AddComponent<TolvaEngine::AudioSource>();
            GiveAnimator(go);
            Ref<HubItem> item = go->AddComponent<HubItem>();
            item->levelName = Str(level.c_str());
            items.push_back(item);
            (*hub->groups)[g] = Group({go});
        }
        const size_t errorsBefore = Errors().size();
        StartHub(hub);
        EXPECT_EQ(Errors().size(), errorsBefore);
        EXPECT_EQ(m_Flow->returningFrom.Get(), nullptr) << "the return is taken once";
        EXPECT_EQ(hub->groupIndex, row.groupIndex);
        EXPECT_EQ((*hub->currentGroup)[0].Get(), items[size_t(row.groupIndex)]->get_gameObject().Get());
        for (size_t g = 0; g < items.size(); ++g)
            EXPECT_EQ(items[g]->get_gameObject()->get_activeSelf(), int32_t(g) <= row.groupIndex) << "group " << g;
        EXPECT_EQ(hub->selectedItem.Get(), nullptr);
        const size_t returned = row.returningFrom == nullptr ? 0 : size_t(row.returningFrom[5] - '1');
        EXPECT_EQ(StatesOf(items[returned]->animator) == std::vector<int32_t>{Hash("Done")}, row.returnStep);
        for (Ref<HubItem>& item : items)
            TolvaEngine::Object::DestroyImmediate(item->get_gameObject());
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    });
}

// The last group's items all done: there is no group after it to reveal.
TEST_F(HubFlowTest, TheLastGroupDoneRevealsNothingMore)
{
    Ref<HubController> hub = NewHubScene();
    Ref<HubItem> a = NewItem("A", 3, true);
    (*hub->currentGroup)[0] = a->get_gameObject();
    hub->groups = HubController::Refs<Game::ItemGroup>::New(1);
    (*hub->groups)[0] = Group({a->get_gameObject()});
    const size_t errorsBefore = Errors().size();
    hub->StartCoroutine(hub->RevealNextGroup());
    EXPECT_EQ(Errors().size(), errorsBefore);
    EXPECT_EQ(hub->groupIndex, 0);
}

TEST_F(HubFlowTest, TheTurnPassCountsDownFadesFinishesAndEntersThePickedLevel)
{
    Ref<HubController> hub = NewHubScene();
    const struct
    {
        const char* name;
        int32_t turns;
        float alpha;
        bool finished;
    } rows[] = {{"Three", 3, 1.0f, false}, {"Two", 2, 0.75f, false}, {"One", 1, 1.0f, true}};
    std::vector<Ref<HubItem>> items;
    for (const auto& row : rows)
        items.push_back(NewItem(row.name, row.turns));
    Ref<HubItem> picked = NewItem("Picked", 1);
    // The items' Start gives each three turns and full opacity: the turns left are set after it.
    Step();
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i]->turnsLeft, 3);
        EXPECT_EQ(items[i]->GetComponent<TolvaEngine::Renderer>()->get_material()->get_color().a, 1.0f);
        items[i]->turnsLeft = rows[i].turns;
    }
    picked->turnsLeft = 1;
    picked->levelName = Str("Level9");
    hub->selectedItem = picked->get_gameObject();
    m_Flow->hub = hub;
    const size_t sounds = OneShots().size();
    hub->OnGoPressed();
    // The last turn holds the pass 0.7 s, wherever it comes; then the guide enters.
    Ref<TolvaEngine::Animator> guide = hub->guide->GetComponent<TolvaEngine::Animator>();
    RunFor(0.68f);
    EXPECT_TRUE(StatesOf(guide).empty());
    RunFor(0.04f);
    EXPECT_EQ(StatesOf(guide), (std::vector<int32_t>{Hash("Enter")}));
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i]->turnsLeft, rows[i].turns - 1) << rows[i].name;
        const float alpha = items[i]->GetComponent<TolvaEngine::Renderer>()->get_material()->get_color().a;
        EXPECT_NEAR(alpha, rows[i].alpha, 1e-6f) << rows[i].name;
        EXPECT_EQ(StatesOf(items[i]->animator), rows[i].finished ? std::vector<int32_t>{Hash("Finished")} : std::vector<int32_t>{})
            << rows[i].name;
    }
    EXPECT_EQ(picked->turnsLeft, 1) << "the picked item keeps its turns";
    const auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].first, hub->goClip.Get());
    EXPECT_EQ(played[0].second, 1.0f);
    EXPECT_EQ(played[1].first, items[2]->soundClip.Get());
    // 0.5 s after the guide's entrance the level loads.
    RunFor(0.46f);
    EXPECT_TRUE(SceneLoads().empty());
    RunFor(0.06f);
    ASSERT_EQ(SceneLoads().size(), 1u);
    EXPECT_EQ(SceneLoads()[0].scene, "Level9");
    EXPECT_FALSE(SceneLoads()[0].allowed);
}

// A picked object that is no item (a rack's piece): the return hides the bubble and reveals the
// rack a second later; the entry logs the object's name, with a suffix when it is no rack
// either, and loads the scene of that name.
TEST_F(HubFlowTest, APickedObjectThatIsNoItemRevealsTheRackAndEntersTheSceneOfItsNameTable)
{
    const struct
    {
        const char* name;
        bool pickedIsRack;
        const char* line;
    } rows[] = {{"plain object", false, "Piece (no rack)"}, {"a rack itself", true, "Piece"}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<HubController> hub = NewHubScene();
        StartHub(hub);
        Ref<Game::ItemRack> rack = hub->rack->GetComponent<Game::ItemRack>();
        if (rack == nullptr)
            rack = hub->rack->AddComponent<Game::ItemRack>();
        rack->ready = false;
        Ref<GameObject> piece = NewGameObject("Piece");
        if (row.pickedIsRack)
            piece->AddComponent<Game::ItemRack>();
        hub->bubble->SetActive(true);
        hub->selectedItem = piece;
        hub->OnReturnToHub();
        EXPECT_EQ(hub->selectedItem.Get(), nullptr);
        EXPECT_FALSE(hub->bubble->get_activeSelf());
        RunFor(0.98f);
        EXPECT_FALSE(rack->ready);
        RunFor(0.04f);
        EXPECT_TRUE(rack->ready) << "the rack's reveal runs a second after the return";

        hub->selectedItem = piece;
        const size_t logs = Logged(3).size();
        const size_t loads = SceneLoads().size();
        hub->StartCoroutine(hub->EnterSelectedLevel());
        RunFor(0.52f);
        const std::vector<std::string> lines = Logged(3);
        ASSERT_GT(lines.size(), logs);
        EXPECT_EQ(lines[logs], row.line);
        ASSERT_EQ(SceneLoads().size(), loads + 1);
        EXPECT_EQ(SceneLoads().back().scene, "Piece");
        TolvaEngine::Object::DestroyImmediate(piece);
        TolvaEngine::Object::DestroyImmediate(hub->get_gameObject());
    });
}

// Go with nothing picked (an area's reveal turns it on with the other buttons) enters nothing.
TEST_F(HubFlowTest, GoWithNothingPickedEntersNothing)
{
    Ref<HubController> hub = NewHubScene();
    StartHub(hub);
    const size_t errorsBefore = Errors().size();
    hub->OnGoPressed();
    RunFor(1.5f);
    EXPECT_EQ(Errors().size(), errorsBefore);
    EXPECT_TRUE(SceneLoads().empty());
}

TEST_F(HubFlowTest, TheNewGameButtonAsksFirstAndStartsOnTheSecondPress)
{
    Ref<HubController> hub = NewHubScene();
    StartHub(hub);
    Ref<TolvaEngine::UI::Text> label = NewRectTransform("NewGameLabel")->get_gameObject()->AddComponent<TolvaEngine::UI::Text>();
    label->set_text(Str("New game"));
    m_Flow->coins = 30;
    const size_t loads = SceneLoads().size();
    hub->OnNewGamePressed(label);
    EXPECT_EQ(Text(label->get_text()), "Sure?");
    EXPECT_EQ(SceneLoads().size(), loads);
    EXPECT_EQ(m_Flow->coins, 30);
    hub->OnNewGamePressed(label);
    ASSERT_EQ(SceneLoads().size(), loads + 1);
    EXPECT_EQ(SceneLoads().back().scene, "NewGame");
    EXPECT_EQ(m_Flow->coins, 0);
}
// While a level's load waits for its transition, the guide greets unless it is idle.
TEST_F(HubFlowTest, TheGuideGreetsTheWaitUnlessItIsIdleTable)
{
    const struct
    {
        const char* name;
        const char* current;
        bool greets;
    } rows[] = {{"idle", "Idle", false}, {"entering", "Enter", true}, {"greeting already", "Greet", true}};
    ForEachCase(rows, [&](const auto& row) {
        Ref<HubController> hub = NewHubScene();
        StartHub(hub);
        Ref<TolvaEngine::Animator> guide = hub->guide->GetComponent<TolvaEngine::Animator>();
        AnimatorRecordOf(guide.Get()).state = Hash(row.current);
        const size_t played = PlayedStates().size();
        hub->PlayGuideIdle();
        EXPECT_EQ(StatesOf(guide, played), row.greets ? std::vector<int32_t>{Hash("Greet")} : std::vector<int32_t>{});
    });
}
// The item's own sounds play on its source at their volumes; hiding deactivates it.
TEST_F(HubFlowTest, TheItemsSoundsPlayAtTheirVolumesAndHidingDeactivatesIt)
{
    Ref<HubItem> item = NewItem("Sounding", 3);
    item->pickClip = cilnat::NewObject<TolvaEngine::AudioClip>();
    item->cueClipA = cilnat::NewObject<TolvaEngine::AudioClip>();
    item->cueClipB = cilnat::NewObject<TolvaEngine::AudioClip>();
    const size_t sounds = OneShots().size();
    item->PlayPickSound();
    item->PlayCueA();
    item->PlayCueB();
    const auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0], std::make_pair(static_cast<System::Object*>(item->pickClip.Get()), 1.0f));
    EXPECT_EQ(played[1], std::make_pair(static_cast<System::Object*>(item->cueClipA.Get()), 0.7f));
    EXPECT_EQ(played[2], std::make_pair(static_cast<System::Object*>(item->cueClipB.Get()), 0.5f));
    item->Hide();
    EXPECT_FALSE(item->get_gameObject()->get_activeSelf());
}

} // namespace GameTests
