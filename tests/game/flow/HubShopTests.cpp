// The hub's shop in this process: its slots, the special offer, purchases with the coin
// count-down, refusals and their flashes.
#include "HubTestWorld.h"

#include <filesystem>

#include "api/animation/Animator.h"
#include "game/actors/WeaponShot.h"
#include "objects/gameobject/GameObject.h"

namespace GameTests
{
namespace
{
using Game::HubController;
using TolvaEngine::GameObject;

int CountClones(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    int count = 0;
    for (::Object* object : objects)
        count += std::string(object->GetName()) == name;
    return count;
}

class ShopTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        m_Flow = NewFlowManager();
        m_Hub = NewHubScene();
        StartHub(m_Hub);
        m_Sounds = OneShots().size();
        m_Played = PlayedStates().size();
    }
    Ref<TolvaEngine::Sprite> Icon(int32_t set, int32_t entry) { return Weapon(m_Flow, set, entry)->GetComponent<Game::WeaponShot>()->icon; }
    std::vector<System::Object*> Clips() const
    {
        std::vector<System::Object*> clips;
        for (const auto& sound : SoundsSince(m_Sounds))
            clips.push_back(sound.first);
        return clips;
    }
    Ref<HubController> m_Hub;
    size_t m_Sounds = 0;
    size_t m_Played = 0;
};
} // namespace

TEST_F(ShopTest, TheSlotsShowTheWeaponsOwnedAndTheOffer)
{
    EXPECT_EQ(SlotSprite(m_Hub, 0).Get(), Icon(0, 0).Get());
    EXPECT_TRUE(SlotButtonOn(m_Hub, 0));
    for (int32_t slot = 1; slot < 5; ++slot)
    {
        EXPECT_EQ(SlotSprite(m_Hub, slot).Get(), m_Hub->lockedSlotSprite.Get()) << slot;
        EXPECT_FALSE(SlotButtonOn(m_Hub, slot)) << slot;
    }
    EXPECT_EQ(SlotSprite(m_Hub, 5).Get(), Icon(1, 0).Get());
    EXPECT_TRUE(SlotButtonOn(m_Hub, 5));
    // Slot 0 is selected: W00 and what buying it gives.
    EXPECT_EQ(m_Hub->previewImage->get_sprite().Get(), Icon(0, 0).Get());
    EXPECT_EQ(m_Hub->upgradePreviewImage->get_sprite().Get(), Icon(0, 1).Get());
    EXPECT_EQ(Text(m_Hub->priceText->get_text()), "10");
}

TEST_F(ShopTest, TheOfferNeedsOneCoinMoreThanItCostsTable)
{
    const struct
    {
        int32_t coins;
        bool bought;
        int32_t coinsAfter;
    } rows[] = {{20, false, 20}, {21, true, 1}, {35, true, 15}};
    for (const auto& row : rows)
    {
        m_Flow->coins = row.coins;
        m_Flow->specialBought = false;
        m_Flow->weapons->Clear();
        m_Flow->weapons->Add(Weapon(m_Flow, 0, 0));
        m_Hub->SelectSlot(5);
        const size_t sounds = OneShots().size();
        const size_t played = PlayedStates().size();
        m_Hub->OnBuyPressed();
        EXPECT_EQ(m_Flow->coins, row.coinsAfter) << row.coins;
        EXPECT_EQ(m_Flow->specialBought, row.bought) << row.coins;
        const auto sound = SoundsSince(sounds);
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(sound[0].first, m_Hub->buyClip.Get());
        EXPECT_EQ(sound[0].second, 1.0f);
        if (!row.bought)
        {
            ASSERT_EQ(sound.size(), 2u);
            EXPECT_EQ(sound[1].first, m_Hub->deniedClip.Get());
            EXPECT_EQ(StatesOf(m_Hub->coinsAnimator, played), (std::vector<int32_t>{Hash("Bump")}));
            EXPECT_TRUE(m_Hub->flashing) << "the coin line flashes";
            RunFor(0.34f);
            EXPECT_FALSE(m_Hub->flashing);
            continue;
        }
        ASSERT_EQ(m_Flow->weapons->Count(), 2);
        EXPECT_EQ((*m_Flow->weapons)[1].Get(), Weapon(m_Flow, 1, 0).Get());
        // Bought: slot 5 shows weapon 5 when there is one, else the locked sprite.
        EXPECT_EQ(SlotSprite(m_Hub, 5).Get(), m_Hub->lockedSlotSprite.Get());
        EXPECT_FALSE(SlotButtonOn(m_Hub, 5));
        EXPECT_EQ(SlotSprite(m_Hub, 1).Get(), Icon(1, 0).Get());
        EXPECT_TRUE(std::filesystem::exists(ProgressPath()));
    }
    // With six weapons slot 5 shows the sixth like any other slot.
    for (int32_t set = 0; set < 4; ++set)
        m_Flow->weapons->Add(Weapon(m_Flow, set, 2));
    m_Hub->RefreshShop();
    EXPECT_EQ(SlotSprite(m_Hub, 5).Get(), Icon(3, 2).Get());
    EXPECT_TRUE(SlotButtonOn(m_Hub, 5));
}

// A goal gave the offer's set: the offer still shows, but a press on it takes no coins and
// gives no second copy.
TEST_F(ShopTest, TheOfferIsNotSoldWhenItsSetIsInHand)
{
    m_Flow->coins = 30;
    m_Flow->UnlockWeaponSet(1);
    m_Hub->RefreshShop();
    EXPECT_EQ(SlotSprite(m_Hub, 5).Get(), Icon(1, 0).Get());
    EXPECT_EQ(SlotSprite(m_Hub, 1).Get(), Icon(1, 0).Get());
    m_Hub->SelectSlot(5);
    const size_t sounds = OneShots().size();
    m_Hub->OnBuyPressed();
    EXPECT_EQ(m_Flow->coins, 30);
    EXPECT_FALSE(m_Flow->specialBought);
    EXPECT_EQ(m_Flow->weapons->Count(), 2);
    const auto sound = SoundsSince(sounds);
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_EQ(sound[1].first, m_Hub->deniedClip.Get());
}

// The first stage's goals and reward box give sets 4, 2 and 3, never the offer's: after them a
// player with 21 coins buys the offer.
TEST_F(ShopTest, AfterTheFirstStageTheOfferIsStillForSale)
{
    for (int32_t set : {4, 2, 3})
        m_Flow->UnlockWeaponSet(set);
    m_Flow->coins = 21;
    m_Hub->RefreshShop();
    EXPECT_EQ(SlotSprite(m_Hub, 5).Get(), Icon(1, 0).Get());
    m_Hub->SelectSlot(5);
    m_Hub->OnBuyPressed();
    EXPECT_TRUE(m_Flow->specialBought);
    EXPECT_EQ(m_Flow->coins, 1);
    EXPECT_EQ((*m_Flow->weaponLevels)[1], 0);
    ASSERT_EQ(m_Flow->weapons->Count(), 5);
    // Bought last, the offer still takes its set's place in the list.
    EXPECT_EQ((*m_Flow->weapons)[1].Get(), Weapon(m_Flow, 1, 0).Get());
}

TEST_F(ShopTest, AnUpgradeCountsTheCoinsDownAndReplacesTheWeapon)
{
    Ref<Game::WeaponShot> shot = Weapon(m_Flow, 0, 0)->GetComponent<Game::WeaponShot>();
    shot->upgradePrice = 25;
    m_Flow->coins = 100;
    m_Hub->SelectSlot(0);
    const size_t sounds = OneShots().size();
    m_Hub->OnBuyPressed();
    EXPECT_EQ(m_Flow->coins, 75);
    EXPECT_EQ((*m_Flow->weapons)[0].Get(), Weapon(m_Flow, 0, 1).Get());
    EXPECT_EQ(m_Flow->selectedWeapon.Get(), Weapon(m_Flow, 0, 1).Get());
    EXPECT_FALSE(m_Hub->buyButton->get_interactable());
    for (int32_t slot = 0; slot < 6; ++slot)
        EXPECT_FALSE(SlotButtonOn(m_Hub, slot)) << slot;
    // Ten steps of 25 / 10 = 2, 0.04 s apart, then the real count.
    std::vector<std::string> shown = {Text(m_Hub->coinsText->get_text())};
    for (int step = 1; step < 10; ++step)
    {
        RunFor(0.04f);
        shown.push_back(Text(m_Hub->coinsText->get_text()));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"98", "96", "94", "92", "90", "88", "86", "84", "82", "80"}));
    RunFor(0.04f);
    EXPECT_EQ(Text(m_Hub->coinsText->get_text()), "75");
    EXPECT_EQ(SlotSprite(m_Hub, 0).Get(), m_Hub->soldSprite.Get());
    EXPECT_EQ(CountClones("Burst(Clone)"), 2);
    EXPECT_EQ(CountClones("Spark(Clone)"), 2);
    int counts = 0;
    for (const auto& sound : SoundsSince(sounds))
        counts += sound.first == m_Hub->countClip.Get();
    EXPECT_EQ(counts, 10);
    RunFor(0.08f);
    EXPECT_FALSE(m_Hub->buyButton->get_interactable());
    RunFor(0.04f);
    EXPECT_TRUE(m_Hub->buyButton->get_interactable());
    EXPECT_EQ(SlotSprite(m_Hub, 0).Get(), Icon(0, 1).Get()) << "refreshed with the upgrade";
    // The save has the new level.
    Ref<Game::GameFlowManager> next = NewFlowManager();
    next->LoadProgress();
    EXPECT_EQ(next->coins, 75);
    EXPECT_EQ((*next->weaponLevels)[0], 1);
}

TEST_F(ShopTest, RefusalsFlashOnceAndASecondPressOnlySounds)
{
    m_Flow->coins = 5;
    m_Hub->SelectSlot(0);
    const size_t sounds = OneShots().size();
    const size_t played = PlayedStates().size();
    m_Hub->OnBuyPressed();
    m_Hub->OnBuyPressed();
    std::vector<System::Object*> clips;
    for (const auto& sound : SoundsSince(sounds))
        clips.push_back(sound.first);
    EXPECT_EQ(clips, (std::vector<System::Object*>{m_Hub->buyClip.Get(), m_Hub->deniedClip.Get(), m_Hub->buyClip.Get()}));
    EXPECT_EQ(StatesOf(m_Hub->coinsAnimator, played).size(), 1u);
    EXPECT_EQ(m_Flow->coins, 5);
    // The coin line goes white and red four times, then back to its colour.
    const TolvaEngine::Color before = TolvaEngine::Color(0.2f, 0.3f, 0.4f, 1.0f);
    RunFor(0.4f);
    m_Hub->coinsText->set_color(before);
    m_Hub->OnBuyPressed();
    EXPECT_EQ(m_Hub->coinsText->get_color().r, 1.0f);
    RunFor(0.04f);
    EXPECT_EQ(m_Hub->coinsText->get_color().g, 0.0f) << "red";
    RunFor(0.3f);
    EXPECT_EQ(m_Hub->coinsText->get_color().b, before.b);
    EXPECT_FALSE(m_Hub->flashing);

    // A weapon without an upgrade flashes the price line instead.
    Weapon(m_Flow, 0, 0)->GetComponent<Game::WeaponShot>()->nextLevel = nullptr;
    m_Hub->SelectSlot(0);
    EXPECT_EQ(Text(m_Hub->priceText->get_text()), "MAX");
    EXPECT_EQ(m_Hub->upgradePreviewImage->get_sprite().Get(), Icon(0, 0).Get());
    const size_t priceStates = PlayedStates().size();
    m_Hub->OnBuyPressed();
    EXPECT_EQ(StatesOf(m_Hub->priceAnimator, priceStates), (std::vector<int32_t>{Hash("Bump")}));
    EXPECT_TRUE(m_Hub->flashing);
}

// A tab press refreshes the shop and clicks, tells the strip its tab and switches it, closes the
// stage when the stage's tab (2) was the open one, leaves only the pressed tab unpressable and
// opens the stage on tab 2. The fourth tab's toggle opens the stage while its button is
// pressable and closes it otherwise.
TEST_F(ShopTest, TheTabsSwitchTheStripAndOpenOrCloseTheStageTable)
{
    const struct
    {
        const char* name;
        int32_t openFirst; // a tab selected before the press, or -1
        int32_t press;     // the tab selected, or -1 for the fourth tab's toggle
        bool tabThreeOn;   // whether the fourth tab's button is pressable before the press
        std::vector<const char*> stage;
        std::vector<bool> pressable;
        int32_t stripTab;  // the strip's tab parameter after the press
        bool tabThreeFlag;
    } rows[] = {
        {"tab 2 opens the stage", -1, 2, true, {"Open"}, {true, true, false, true}, 2, false},
        {"tab 1 after tab 2 closes it", 2, 1, true, {"Close"}, {true, false, true, true}, 1, false},
        {"tab 3 from the start leaves it", -1, 3, true, {}, {true, true, true, false}, 3, false},
        {"the toggle on a pressable tab opens it", -1, -1, true, {"Open"}, {true, true, true, true}, 0, true},
        {"the toggle on an unpressable tab closes it", -1, -1, false, {"Close"}, {true, true, true, false}, 0, false},
    };
    ForEachCase(rows, [&](const auto& row) {
        if (row.openFirst >= 0)
            m_Hub->SelectTab(row.openFirst);
        (*m_Hub->tabButtons)[3]->set_interactable(row.tabThreeOn);
        const size_t sounds = OneShots().size();
        const size_t played = PlayedStates().size();
        Ref<TolvaEngine::Animator> strip = m_Hub->tabAnimatorObject->GetComponent<TolvaEngine::Animator>();
        Ref<TolvaEngine::Animator> stage = m_Hub->stage->GetComponent<TolvaEngine::Animator>();
        if (row.press >= 0)
            m_Hub->SelectTab(row.press);
        else
            m_Hub->ToggleTab3();
        std::vector<int32_t> stageStates;
        for (const char* state : row.stage)
            stageStates.push_back(Hash(state));
        EXPECT_EQ(StatesOf(stage, played), stageStates);
        EXPECT_EQ(StatesOf(strip, played), (std::vector<int32_t>{Hash("Switch")}));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ((*m_Hub->tabButtons)[i]->get_interactable(), row.pressable[size_t(i)]) << "tab " << i;
        if (row.press >= 0)
        {
            EXPECT_EQ(AnimatorRecordOf(strip.Get()).integers["Tab"], row.stripTab);
        }
        else
        {
            EXPECT_EQ(AnimatorRecordOf(strip.Get()).bools["Tab3"], row.tabThreeFlag);
        }
        // The shop refreshes (its selection clicks) on every tab press and on the toggle that opens.
        const bool refreshes = row.press >= 0 || row.tabThreeOn;
        std::vector<System::Object*> clips;
        for (const auto& sound : SoundsSince(sounds))
            clips.push_back(sound.first);
        std::vector<System::Object*> expected;
        if (row.press >= 0)
            expected = {m_Hub->selectClip.Get(), m_Hub->tabClip.Get()};
        else if (refreshes)
            expected = {m_Hub->tabClip.Get(), m_Hub->selectClip.Get()};
        else
            expected = {m_Hub->tabClip.Get()};
        EXPECT_EQ(clips, expected);
    });
}

// The fourth tab stays pressable, so its toggle closes on the press after the one that opened
// the stage, also when another tab was pressed in between; the strip's tab-3 flag follows.
TEST_F(ShopTest, TheFourthTabsToggleClosesWhatItOpenedTable)
{
    const struct
    {
        const char* name;
        std::vector<int32_t> presses;                // a tab selected, or -1 for the toggle
        std::vector<const char*> lastStage;          // the stage states of the last press
        bool tabThreeFlag;                           // the strip's flag after the presses
    } rows[] = {
        {"one press opens", {-1}, {"Open"}, true},
        {"the second press closes", {-1, -1}, {"Close"}, false},
        {"the third opens again", {-1, -1, -1}, {"Open"}, true},
        {"a tab between keeps it open for the toggle to close", {-1, 0, -1}, {"Close"}, false},
    };
    ForEachCase(rows, [&](const auto& row) {
        Ref<TolvaEngine::Animator> strip = m_Hub->tabAnimatorObject->GetComponent<TolvaEngine::Animator>();
        Ref<TolvaEngine::Animator> stage = m_Hub->stage->GetComponent<TolvaEngine::Animator>();
        size_t played = 0;
        for (int32_t press : row.presses)
        {
            played = PlayedStates().size();
            if (press >= 0)
                m_Hub->SelectTab(press);
            else
                m_Hub->ToggleTab3();
        }
        std::vector<int32_t> stageStates;
        for (const char* state : row.lastStage)
            stageStates.push_back(Hash(state));
        EXPECT_EQ(StatesOf(stage, played), stageStates);
        EXPECT_EQ(AnimatorRecordOf(strip.Get()).bools["Tab3"], row.tabThreeFlag);
        EXPECT_TRUE((*m_Hub->tabButtons)[3]->get_interactable()) << "the toggle could not be pressed again";
    });
}

TEST_F(ShopTest, ANullWeaponSlotIsRefusedAndKeepsThePreview)
{
    m_Flow->weapons->Add(nullptr);
    Ref<TolvaEngine::Sprite> preview = m_Hub->previewImage->get_sprite();
    const size_t sounds = OneShots().size();
    m_Hub->SelectSlot(1);
    const auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].first, m_Hub->deniedClip.Get());
    EXPECT_EQ(m_Hub->previewImage->get_sprite().Get(), preview.Get());
    EXPECT_EQ(m_Hub->selectedSlot, 1);
}
} // namespace GameTests
