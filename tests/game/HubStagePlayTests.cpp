// The hub's three stages and its shop, end to end on the game's own Data (null device, 0.1 s
// frames). A saved progress at each stage shows that stage's area open with its levels to pick and
// the next stage behind its lock; the first hub visit after a stage's boss reveals the next area
// while the hub's buttons wait. The shop sells the special offer and upgrades the start weapon;
// in Level1 E and the pause panel's weapon slots choose between them and each fires its own shots.
// And the harness that strings the levels' own win scripts through the hub into one play of a
// whole stage from a fresh install.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GamePlayerRun.h"
#include "GameRoutes.h"
#include "PlayerPictures.h"
#include "datatools/DescriptionIncludes.h"
#include "datatools/DescriptionKinds.h"
#include "datatools/DescriptionParser.h"
#include "game/flow/ProgressSave.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests::HubStagePlay
{
namespace
{
// Screen pixels of the hub's buttons (two a canvas unit, the middle at (667, 375)).
constexpr int kNewGameX = 1167, kNewGameY = 155;
constexpr int kOfferSlotX = 867, kOfferSlotY = 65;
constexpr int kFirstSlotX = 67, kFirstSlotY = 65;
constexpr int kBuyX = 207, kBuyY = 295;
// The pause panel's first weapon slot, 120 canvas units left of the middle and 64 below.
constexpr int kPauseSlot0X = 427, kPauseSlot0Y = 247;

const char kDocuments[] = "home/tolva3d/Documents";
// The hub with stages 2 and 3 open and Level7 picked, drawn on Mesa.
const char kStageThreeGolden[] = TOLVA_TEST_DATA_DIR "/../golden/game_hub_stage3.png";

std::string FrameFile(const std::string& folder, int frame)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    return folder + name;
}

std::string Tap(int frame, int x, int y)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + "}},\n{\"frame\": " + std::to_string(frame + 1) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
}

// A tap on the `frame`th frame of the hub's first visit.
std::string HubTap(int frame, int x, int y)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"scene\": \"Hub\", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " +
           std::to_string(x) + ", \"y\": " + std::to_string(y) + "}},\n{\"frame\": " + std::to_string(frame + 1) +
           ", \"scene\": \"Hub\", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
}

std::string Key(int frame, const char* name, bool down)
{
    return std::string("{\"frame\": ") + std::to_string(frame) + ", \"key\": {\"name\": \"" + name + "\", \"down\": " + (down ? "true" : "false") + "}}";
}

const HubPick& PickOf(const std::string& level)
{
    for (const HubPick& pick : kHubPicks)
        if (level == pick.level)
            return pick;
    ADD_FAILURE() << "no pick button for " << level;
    return kHubPicks[0];
}

const rapidjson::Document& At(const TracedRun& r, int frame) { return r.frames[size_t(frame - 1)]; }

std::string TextAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* text = TracedMember(At(r, frame), object, "text");
    return text == nullptr ? std::string("<untraced>") : text->GetString();
}

std::string SpriteAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* sprite = TracedMember(At(r, frame), object, "sprite");
    return sprite == nullptr ? std::string("<untraced>") : sprite->GetString();
}

// Whether the object's text behaviour (a lock line) is on in the frame.
bool TextOnAt(const TracedRun& r, int frame, const char* object)
{
    const rapidjson::Value* scripts = TracedMember(At(r, frame), object, "scripts");
    EXPECT_NE(scripts, nullptr) << object << " on frame " << frame;
    if (scripts == nullptr)
        return false;
    for (const rapidjson::Value& script : scripts->GetArray())
        if (std::string(script["class"].GetString()) == "Text")
            return script["enabled"].GetBool();
    ADD_FAILURE() << object << " has no text";
    return false;
}

int FirstFrameIn(const TracedRun& r, const char* scene, int from)
{
    for (int f = from; f <= int(r.frames.size()); ++f)
        if (std::string(At(r, f)["scene"].GetString()) == scene)
            return f;
    return 0;
}

void ExpectCleanRun(const TracedRun& r, int frames)
{
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.problems, std::vector<std::string>{});
    ASSERT_EQ(r.frames.size(), size_t(frames));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The coins a level's scene holds: the amounts of its "Coin" pick-ups, read from the game's
// description with its placements written out.
int CoinsIn(const std::string& level)
{
    const std::string text = ReadFile(TOLVA_GAME_DESCRIPTION);
    rapidjson::Document d;
    std::string error;
    DescriptionIncludes includes;
    DescriptionKinds kinds;
    if (!ParseDescription(text.data(), text.size(), d, error) ||
        !includes.Expand(d, std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path().string(), error) || !kinds.Expand(d, error))
    {
        ADD_FAILURE() << "the game's description does not read: " << error;
        return 0;
    }
    // Scene i of the description is the build settings' scene i.
    const std::string path = "Assets/Scenes/" + level + ".tolva";
    const rapidjson::Value* scene = nullptr;
    for (const rapidjson::Value& manager : d["managers"].GetArray())
        if (std::string(manager["class"].GetString()) == "BuildSettings")
            for (rapidjson::SizeType i = 0; i < manager["fields"]["scenes"].Size(); ++i)
                if (manager["fields"]["scenes"][i].GetString() == path)
                    scene = &d["scenes"][i];
    if (scene == nullptr)
    {
        ADD_FAILURE() << "the build settings have no " << path;
        return 0;
    }
    int coins = 0;
    for (const rapidjson::Value& object : (*scene)["objects"].GetArray())
    {
        if (std::string(object["name"].GetString()).rfind("Coin", 0) != 0 || !object.HasMember("components"))
            continue;
        for (const rapidjson::Value& component : object["components"].GetArray())
            if (component.HasMember("script") && std::string(component["script"].GetString()) == "Pickup Script")
                coins += component["fields"]["amount"].GetInt();
    }
    return coins;
}

class HubStagePlay : public FreshDataHomeTest
{
protected:
    void TearDown() override
    {
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        FreshDataHomeTest::TearDown();
    }
    bool ReadBack(Game::ProgressRecords& out)
    {
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(P(kDocuments));
        const bool read = Game::ReadProgress(out);
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        return read;
    }
};
} // namespace

// A save at each stage: the hub shows the reached stages' areas open and the
// next stage's lock; the first visit after a boss's win reveals its area a second after the start,
// the buttons off until then (a New game tap during the reveal is not taken; one after it asks
// "Sure?"); Go with nothing picked enters nothing and leaves the hub answering. A tap on a level not open yet (the next stage's column, or the one after the level
// still to win) picks nothing; the stage's open level is picked for the showcase, which shows its
// tag line and its time limit; the save the hub writes keeps the opened area. The third stage's
// hub is drawn on Mesa.
TEST_F(HubStagePlay, EachStageOpensItsAreaAndLevelsAndKeepsTheNextLocked)
{
    const std::vector<std::string> stageOne = {"Level1", "Level2", "Level3", "Level4", "Level21"};
    const std::vector<std::string> stageTwo = {"Level5", "Level6", "Level20"};
    struct Case
    {
        int stage;
        std::vector<std::string> completed;
        std::vector<bool> areasBefore;
        const char* lockedPick;  // a level of the next stage, or null
        const char* ownPick;     // a level of the reached stage
        const char* ownTag;
        const char* ownLimit; // the level's own limit, as its LevelManager has it
        bool reveals;
        const char* area0;
        const char* area1;
        bool lock2, lock3;
    };
    std::vector<std::string> throughTwo = stageOne;
    throughTwo.insert(throughTwo.end(), stageTwo.begin(), stageTwo.end());
    const Case cases[] = {
        {1, {"Level1"}, {false, false, false, false}, "Level3", "Level2", "The boss", "150", false, "ClosedSprite", "ClosedSprite", true, true},
        {2, stageOne, {false, false, false, false}, "Level7", "Level5", "Stage 2", "45", true, "OpenSprite", "ClosedSprite", false, true},
        {3, throughTwo, {true, false, false, false}, "Level8", "Level7", "Stage 3", "100", true, "OpenSprite", "OpenSprite", false, false},
    };
    // The hub's frames: the New game tap during the reveal on its third, the reveal over by its 12th.
    constexpr int kFrames = 275, kRevealTap = 3, kEmptyGoTap = 225, kLockedTap = 230, kOwnTap = 250, kLateNewGame = 262;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        std::filesystem::remove_all(P("home"));
        SavedProgress progress;
        progress.completedLevels = c.completed;
        progress.progressLevel = int(c.completed.size());
        progress.areas = c.areasBefore;
        ASSERT_TRUE(SaveGameProgress(P(kDocuments), progress));
        std::string events = Tap(140, kTitlePlayX, kTitlePlayY);
        if (c.reveals)
            events += ",\n" + HubTap(kRevealTap, kNewGameX, kNewGameY);
        // Go with nothing picked, once any reveal is over: nothing to enter, so the hub stays open.
        events += ",\n" + Tap(kEmptyGoTap, kHubGoX, kHubGoY);
        if (c.lockedPick != nullptr)
            events += ",\n" + Tap(kLockedTap, PickOf(c.lockedPick).x, PickOf(c.lockedPick).y);
        events += ",\n" + Tap(kOwnTap, PickOf(c.ownPick).x, PickOf(c.ownPick).y) + ",\n" + Tap(kLateNewGame, kNewGameX, kNewGameY);
        WriteFile("stage.json", "{\"events\": [\n" + events + "]}");
        // The last stage's hub is drawn: both later areas open.
        const bool drawn = c.stage == 3;
        std::vector<std::string> options = {"-fixed-frame-time", "0.1", "-input-script", P("stage.json")};
        if (drawn)
        {
            setenv("GALLIUM_DRIVER", "llvmpipe", 1);
            m_NullDevice = false;
            options.insert(options.end(), {"-capture-frames", P("frames"), "-capture-frame-list", std::to_string(kFrames)});
        }
        const std::string ownItem = std::string("Item") + c.ownPick;
        const TracedRun r =
            BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Area0,Area1,Stage2Lock,Stage3Lock,ItemName,ItemTag,Value,NewGameLabel,Guide," + ownItem, options);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
        const int hub = FirstFrameIn(r, "Hub", 1);
        ASSERT_NE(hub, 0);
        ASSERT_LT(hub, kLockedTap - 20) << "the hub came too late for the script";
        EXPECT_EQ(At(r, kFrames)["flow"]["reachedStage"].GetInt(), c.stage);
        if (c.reveals)
        {
            // The newly reached area is still closed at the start and opens within the reveal.
            const char* area = c.stage == 2 ? "Area0" : "Area1";
            EXPECT_EQ(SpriteAt(r, hub + 1, area), "ClosedSprite");
            EXPECT_EQ(TextAt(r, hub + kRevealTap + 3, "NewGameLabel"), "New game") << "a tap during the reveal was taken";
            EXPECT_EQ(SpriteAt(r, hub + 15, area), "OpenSprite");
        }
        EXPECT_EQ(SpriteAt(r, kFrames, "Area0"), c.area0);
        EXPECT_EQ(SpriteAt(r, kFrames, "Area1"), c.area1);
        EXPECT_EQ(TextOnAt(r, kFrames, "Stage2Lock"), c.lock2);
        EXPECT_EQ(TextOnAt(r, kFrames, "Stage3Lock"), c.lock3);
        if (c.lockedPick != nullptr)
        {
            EXPECT_EQ(TextAt(r, kOwnTap - 2, "ItemName"), "") << "the lock let " << c.lockedPick << " be picked";
        }
        EXPECT_EQ(TextAt(r, kOwnTap + 8, "ItemName"), c.ownPick) << "the hub took no pick after a Go with nothing picked";
        EXPECT_EQ(TextAt(r, kOwnTap + 8, "ItemTag"), c.ownTag);
        EXPECT_EQ(TextAt(r, kOwnTap + 8, "Value"), c.ownLimit);
        // Left alone the guide dozes off; the pick's line wakes it and it types.
        const auto stateAt = [&](int f, const char* object) {
            const rapidjson::Value* state = TracedMember(At(r, f), object, "state");
            return state == nullptr ? 0 : state->GetInt();
        };
        EXPECT_EQ(stateAt(kOwnTap - 1, "Guide"), TracedStateHash("Rest"));
        int typing = 0;
        for (int f = kOwnTap; f <= kOwnTap + 8 && typing == 0; ++f)
            typing = stateAt(f, "Guide") == TracedStateHash("Typing") ? f : 0;
        EXPECT_NE(typing, 0) << "the guide did not type the picked level's line";
        EXPECT_EQ(stateAt(kFrames, ownItem.c_str()), TracedStateHash("Idle")) << ownItem << " is not at rest";
        EXPECT_EQ(TextAt(r, kFrames, "NewGameLabel"), "Sure?") << "the hub's buttons did not come back";
        if (drawn)
        {
            Picture hub;
            ASSERT_TRUE(ReadPicture(FrameFile(P("frames"), kFrames), hub));
            ExpectMatchesGolden(hub, kStageThreeGolden, "the hub with stages 2 and 3 open");
        }
        Game::ProgressRecords reread;
        ASSERT_TRUE(ReadBack(reread));
        EXPECT_EQ((*reread.areas)[0], c.stage >= 2);
        EXPECT_EQ((*reread.areas)[1], c.stage >= 3);
    }
}

// The coins of Level1 and Level2 (counted from their scenes) and the 21 the special offer needs:
// the offer is bought (20), then the start weapon's upgrade (5 more). In Level1 the upgrade is in
// hand and fires its own shots; E chooses the bought offer, whose shots fly; the pause panel's
// first slot goes back to the upgrade. The save holds both purchases.
TEST_F(HubStagePlay, TheShopSellsTheOfferAndTheUpgradeAndLevel1FiresEach)
{
    const int firstLevelsCoins = CoinsIn("Level1") + CoinsIn("Level2");
    ASSERT_GT(firstLevelsCoins, 5) << "the upgrade costs more than Level1 and Level2 hold";
    const int seeded = firstLevelsCoins + 21;
    SavedProgress progress;
    progress.completedLevels = {"Level1", "Level2"};
    progress.progressLevel = 2;
    progress.coins = seeded;
    ASSERT_TRUE(SaveGameProgress(P(kDocuments), progress));
    constexpr int kFrames = 390;
    constexpr int kFireUpgrade = 300, kPressE = 320, kFireOffer = 330, kPause = 350, kSlotTap = 355, kFireAgain = 365;
    std::string events = Tap(140, kTitlePlayX, kTitlePlayY) + ",\n" + Tap(200, kOfferSlotX, kOfferSlotY) + ",\n" + Tap(205, kBuyX, kBuyY) +
                         ",\n" + Tap(212, kFirstSlotX, kFirstSlotY) + ",\n" + Tap(217, kBuyX, kBuyY) + ",\n" +
                         Tap(240, PickOf("Level1").x, PickOf("Level1").y) + ",\n" + Tap(250, kHubGoX, kHubGoY);
    for (int from : {kFireUpgrade, kFireOffer, kFireAgain})
        events += ",\n" + Key(from, "d", true) + ",\n" + Key(from + 10, "d", false);
    events += ",\n" + Key(kPressE, "e", true) + ",\n" + Key(kPressE + 1, "e", false);
    events += ",\n" + Key(kPause, "p", true) + ",\n" + Key(kPause + 1, "p", false) + ",\n" + Tap(kSlotTap, kPauseSlot0X, kPauseSlot0Y);
    WriteFile("shop.json", "{\"events\": [\n" + events + "]}");
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player,HUD", {"-fixed-frame-time", "0.1", "-input-script", P("shop.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    // The purchases in the hub: the offer's 20, then the upgrade's 5.
    EXPECT_EQ(At(r, 204)["flow"]["coins"].GetInt(), seeded);
    EXPECT_EQ(At(r, 210)["flow"]["coins"].GetInt(), seeded - 20);
    EXPECT_EQ(At(r, 230)["flow"]["coins"].GetInt(), seeded - 25);
    const int level = FirstFrameIn(r, "Level1", 251);
    ASSERT_NE(level, 0);
    ASSERT_LT(level, kFireUpgrade - 10) << "Level1 came too late for the script";
    // Both purchases are in hand: the upgraded start weapon and the offer.
    const rapidjson::Value& flow = At(r, level)["flow"];
    EXPECT_EQ(flow["weapons"].GetInt(), 2);
    const std::vector<int> owned = {1, 0, 4, 4, 4};
    std::vector<int> tracedLevels;
    for (const rapidjson::Value& v : flow["weaponLevels"].GetArray())
        tracedLevels.push_back(v.GetInt());
    EXPECT_EQ(tracedLevels, owned);

    auto clones = [&](int frame, const char* prefab) { return TracedPositions(At(r, frame), {}).Clones(prefab); };
    // Each purchase throws two bursts and two sparks over its slot; they are gone before Level1.
    int mostSparks = 0, mostBursts = 0;
    for (int f = 205; f < 240; ++f)
    {
        mostSparks = std::max(mostSparks, clones(f, "Spark"));
        mostBursts = std::max(mostBursts, clones(f, "Burst"));
    }
    EXPECT_GE(mostSparks, 2);
    EXPECT_GE(mostBursts, 2);
    EXPECT_EQ(clones(239, "Spark") + clones(239, "Burst"), 0) << "the purchase effects stayed in the hub";
    auto weaponIndex = [&](int frame) { return (*TracedMember(At(r, frame), "Player", "player"))["weaponIndex"].GetInt(); };
    // Most live shots of the prefab within the frames, less those at the first.
    auto fired = [&](int from, int to, const char* prefab) {
        int most = 0;
        for (int f = from; f <= to; ++f)
            most = std::max(most, clones(f, prefab));
        return most - clones(from - 1, prefab);
    };
    EXPECT_EQ(weaponIndex(kFireUpgrade - 1), 0);
    EXPECT_GT(fired(kFireUpgrade, kFireUpgrade + 12, "Shot01"), 0) << "the upgrade fired no shots of its own";
    EXPECT_EQ(fired(kFireUpgrade, kFireUpgrade + 12, "Shot10"), 0);
    EXPECT_EQ(weaponIndex(kPressE + 3), 1) << "E did not choose the bought offer";
    EXPECT_GT(fired(kFireOffer, kFireOffer + 12, "Shot10"), 0) << "the offer fired no shots of its own";
    EXPECT_EQ(fired(kFireOffer, kFireOffer + 12, "Shot01"), 0);
    EXPECT_FALSE((*TracedMember(At(r, kSlotTap + 3), "HUD", "level"))["paused"].GetBool()) << "choosing a weapon closes the pause";
    // The slot arms the upgrade again, and the weapon keys step on from it.
    EXPECT_EQ(weaponIndex(kSlotTap + 3), 0);
    EXPECT_GT(fired(kFireAgain, kFireAgain + 12, "Shot01"), 0) << "the pause panel's first slot did not choose the upgrade";
    EXPECT_EQ(fired(kFireAgain, kFireAgain + 12, "Shot10"), 0);

    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBack(reread));
    EXPECT_EQ(reread.coins, seeded - 25);
    EXPECT_TRUE(reread.specialBought);
    std::vector<int> levels;
    for (int32_t i = 0; i < reread.weaponLevels->Length(); ++i)
        levels.push_back((*reread.weaponLevels)[i]);
    EXPECT_EQ(levels, owned);
}

// ---- a whole stage from a fresh install ---------------------------------------------------------

// One level of a stage's play: its name and its win script under tests/game/data, whose frames
// count from the level's first frame and which ends with the results' continue tap.
struct StageLevel
{
    const char* level;
    const char* winScript;
};

// The first stage's levels in the order the hub opens them, its boss last: the whole-stage play
// below runs through them into the second area.
const StageLevel kStageOneLevels[] = {
    {"Level1", "win_level1.json"},
    {"Level2", "win_level2.json"},
    {"Level3", "win_level3.json"},
    {"Level4", "win_level4.json"},
    {"Level21", "win_level21.json"},
};

// The hub's pick and go taps, in frames of the hub's visit (the first visit after a boss waits
// for its area's reveal, a second).
constexpr int kHubPickFrame = 40, kHubGoFrame = 50;

// One input script from a fresh install (or, without the first-play card, from a save) through
// the levels in order: Play and the first-play card's button on the title's absolute frames, then per level the hub's taps anchored to the
// hub's visit before it and the level's own win events anchored to the level's visit (a level
// played twice counts its visits). Throws when a win script does not read.
std::string StagePlayScript(const std::vector<StageLevel>& levels, const std::string& dataDir, bool firstPlay = true)
{
    rapidjson::Document script(rapidjson::kObjectType);
    auto& alloc = script.GetAllocator();
    rapidjson::Value events(rapidjson::kArrayType);
    auto touch = [&](rapidjson::Value&& at, const char* phase, int x, int y) {
        rapidjson::Value event(rapidjson::kObjectType);
        for (auto& m : at.GetObject())
            event.AddMember(rapidjson::Value(m.name, alloc), rapidjson::Value(m.value, alloc), alloc);
        rapidjson::Value t(rapidjson::kObjectType);
        t.AddMember("id", 0, alloc);
        t.AddMember("phase", rapidjson::Value(phase, alloc), alloc);
        if (x >= 0)
        {
            t.AddMember("x", x, alloc);
            t.AddMember("y", y, alloc);
        }
        event.AddMember("touch", t, alloc);
        events.PushBack(event, alloc);
    };
    auto anchored = [&](int frame, const std::string& scene, int visit) {
        rapidjson::Value at(rapidjson::kObjectType);
        at.AddMember("frame", frame, alloc);
        if (!scene.empty())
        {
            at.AddMember("scene", rapidjson::Value(scene.c_str(), alloc), alloc);
            at.AddMember("visit", visit, alloc);
        }
        return at;
    };
    auto tap = [&](int frame, const std::string& scene, int visit, int x, int y) {
        touch(anchored(frame, scene, visit), "began", x, y);
        touch(anchored(frame + 1, scene, visit), "ended", -1, -1);
    };
    tap(140, "", 0, kTitlePlayX, kTitlePlayY);
    if (firstPlay)
        tap(180, "", 0, kFirstPlayCardX, kFirstPlayCardY);
    std::map<std::string, int> visits;
    for (const StageLevel& entry : levels)
    {
        const int hubVisit = ++visits["Hub"];
        const HubPick& pick = PickOf(entry.level);
        tap(kHubPickFrame, "Hub", hubVisit, pick.x, pick.y);
        tap(kHubGoFrame, "Hub", hubVisit, kHubGoX, kHubGoY);
        const int levelVisit = ++visits[entry.level];
        rapidjson::Document win;
        win.Parse(ReadFile(dataDir + "/" + entry.winScript).c_str());
        if (win.HasParseError() || !win.IsObject() || !win.HasMember("events") || !win["events"].IsArray())
            throw std::runtime_error(std::string("the win script does not read: ") + entry.winScript);
        for (auto& source : win["events"].GetArray())
        {
            rapidjson::Value event(source, alloc);
            if (event.HasMember("scene"))
                event.RemoveMember("scene");
            if (event.HasMember("visit"))
                event.RemoveMember("visit");
            event.AddMember("scene", rapidjson::Value(entry.level, alloc), alloc);
            event.AddMember("visit", levelVisit, alloc);
            events.PushBack(event, alloc);
        }
    }
    script.AddMember("events", events, alloc);
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    script.Accept(writer);
    return out.GetString();
}

// The harness: the title's taps on absolute frames; per level the hub's pick and go on the hub's
// own visit and the level's win events on the level's visit, a replayed level on its second.
TEST(HubStageScript, StringsTheLevelsWinScriptsThroughTheHubWithVisitsCounted)
{
    // Level1 played again after Level2: its second play counts as its second visit.
    const std::vector<StageLevel> levels = {kStageOneLevels[0], kStageOneLevels[1], kStageOneLevels[0]};
    rapidjson::Document script;
    script.Parse(StagePlayScript(levels, TOLVA_TEST_DATA_DIR).c_str());
    ASSERT_FALSE(script.HasParseError());
    const rapidjson::Value& events = script["events"];
    ASSERT_GE(events.Size(), 4u);
    EXPECT_FALSE(events[0].HasMember("scene"));
    EXPECT_EQ(events[0]["frame"].GetInt(), 140);
    std::map<std::string, std::vector<int>> visitsSeen;
    std::vector<std::string> order;
    for (const rapidjson::Value& event : events.GetArray())
    {
        if (!event.HasMember("scene"))
            continue;
        const std::string scene = event["scene"].GetString();
        const int visit = event["visit"].GetInt();
        if (order.empty() || order.back() != scene + "#" + std::to_string(visit))
            order.push_back(scene + "#" + std::to_string(visit));
        if (scene == "Hub" && event["touch"]["phase"] == "began")
            visitsSeen[scene].push_back(event["touch"]["x"].GetInt());
    }
    const std::vector<std::string> expected = {"Hub#1", "Level1#1", "Hub#2", "Level2#1", "Hub#3", "Level1#2"};
    EXPECT_EQ(order, expected);
    // Per hub visit the level's pick and the go button.
    const std::vector<int> hubTaps = {PickOf("Level1").x, kHubGoX, PickOf("Level2").x, kHubGoX, PickOf("Level1").x, kHubGoX};
    EXPECT_EQ(visitsSeen["Hub"], hubTaps);
    EXPECT_THROW(StagePlayScript({{"Level1", "no_such_win.json"}}, TOLVA_TEST_DATA_DIR), std::runtime_error);
}

// The showcase types a picked level's line centred under the top stages, where it must end before
// the stage columns' "done" marks: at 25 characters it does, a longer line runs into them.
TEST(HubStageScript, EveryLevelsShowcaseLineEndsBeforeTheStageColumns)
{
    constexpr size_t kLongestLine = 25;
    const std::filesystem::path game = std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path();
    rapidjson::Document kinds, hub;
    kinds.Parse(ReadFile((game / "kinds/hub.json").string()).c_str());
    hub.Parse(ReadFile((game / "scenes/hub.json").string()).c_str());
    ASSERT_TRUE(!kinds.HasParseError() && kinds.IsArray() && !hub.HasParseError());
    // A placement without a line of its own shows its kind's.
    std::string kindLine;
    for (const rapidjson::Value& kind : kinds.GetArray())
        if (kind.HasMember("kind") && std::string(kind["kind"].GetString()) == "LevelItem")
            for (const rapidjson::Value& component : kind["components"].GetArray())
                if (component.HasMember("script") && std::string(component["script"].GetString()) == "HubItem Script")
                    kindLine = component["fields"]["description"].GetString();
    ASSERT_FALSE(kindLine.empty());
    size_t lines = 0;
    for (const rapidjson::Value& object : hub["objects"].GetArray())
    {
        if (!object.HasMember("fields") || !object["fields"].HasMember("HubItem"))
            continue;
        const rapidjson::Value& item = object["fields"]["HubItem"];
        const std::string line = item.HasMember("description") ? item["description"].GetString() : kindLine;
        EXPECT_LE(line.size(), kLongestLine) << object["name"].GetString() << ": " << line;
        ++lines;
    }
    EXPECT_EQ(lines, std::size(kHubPicks)) << "one line per pick button";
}

// A fresh install played through the first stage's levels, each from the hub and back to it: every
// level of kStageOneLevels is won in order, the completions counted and saved. Once the list ends
// with the stage's boss (Level21) the play goes on into the second area: stage 2 reached, area 0
// revealed and its lock gone.
TEST_F(HubStagePlay, AFreshInstallPlaysTheFirstStageIntoTheSecondArea)
{
    const std::vector<StageLevel> levels(std::begin(kStageOneLevels), std::end(kStageOneLevels));
    WriteFile("stage.json", StagePlayScript(levels, TOLVA_TEST_DATA_DIR));
    // About 36 s a level from the hub's taps to the results' continue, the boss's fight 80 s more.
    const int frames = 260 + 360 * int(levels.size()) + (std::string(levels.back().level) == "Level21" ? 800 : 0);
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, frames, "Area0,Stage2Lock", {"-fixed-frame-time", "0.1", "-input-script", P("stage.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, frames));
    int from = 1;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const int start = FirstFrameIn(r, levels[i].level, from);
        ASSERT_NE(start, 0) << levels[i].level << " was not reached";
        from = FirstFrameIn(r, "Hub", start);
        ASSERT_NE(from, 0) << levels[i].level << " did not lead back to the hub";
        const rapidjson::Value& completed = At(r, from)["flow"]["completed"];
        ASSERT_EQ(completed.Size(), i + 1) << levels[i].level << " was not won";
        EXPECT_EQ(std::string(completed[rapidjson::SizeType(i)].GetString()), levels[i].level);
    }
    EXPECT_EQ(At(r, frames)["flow"]["progressLevel"].GetInt(), int(levels.size()));
    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBack(reread));
    EXPECT_EQ(reread.progressLevel, int(levels.size()));
    for (const StageLevel& entry : levels)
    {
        bool done = false;
        EXPECT_TRUE(reread.completion->TryGetValue(System::String::New(entry.level), done) && done) << entry.level;
    }
    if (std::string(levels.back().level) != "Level21")
        return;
    // Level2's goal, Level3's reward box and Level4's goal give sets 4, 2 and 3; the offer's set 1
    // is left for the shop.
    EXPECT_EQ(std::vector<int>(reread.weaponLevels->begin(), reread.weaponLevels->end()), (std::vector<int>{0, 4, 0, 0, 0}));
    EXPECT_EQ(At(r, frames)["flow"]["reachedStage"].GetInt(), 2) << "the stage's boss was won but stage 2 not reached";
    EXPECT_EQ(SpriteAt(r, frames, "Area0"), "OpenSprite");
    EXPECT_FALSE(TextOnAt(r, frames, "Stage2Lock"));
    EXPECT_TRUE((*reread.areas)[0]);
}
} // namespace GameTests::HubStagePlay

namespace GameTests::HubStagePlay
{
// After the last boss: a save with the eleven levels won, as Level19's win leaves it. The hub
// opens stage 4 (its area's reveal) with the way home, Level18, whose HUD has no foe's bar; its
// win reveals the closing
// scene's item through the return step and stage 5's area. The ending says how the game ends
// and leads back to the hub, which then has every stage done: the closing scene is recorded
// and saved, the stage rule's last stage reached, each level marked won.
TEST_F(HubStagePlay, TheLastBossLeadsThroughTheWayHomeToTheEndingAndBackToAHubWithEveryStageDone)
{
    SavedProgress progress;
    progress.completedLevels = LevelsBefore("Level18");
    ASSERT_EQ(progress.completedLevels.size(), 11u);
    progress.progressLevel = 11;
    progress.areas = {true, true, false, false};
    ASSERT_TRUE(SaveGameProgress(P(kDocuments), progress));
    WriteFile("ending.json", StagePlayScript({{"Level18", "win_level18.json"}, {"Ending", "leave_ending.json"}}, TOLVA_TEST_DATA_DIR, false));
    std::string traced = "Stage4Lock,Stage5Lock,ItemLevel18,ItemEnding,EndingText,FoeFrame,FoeIcon,HealthFrame,Value";
    for (int stage = 1; stage <= 5; ++stage)
        traced += ",Stage" + std::to_string(stage) + "Done";
    for (const HubPick& pick : kHubPicks)
        traced += std::string(",Pick") + pick.level + "Won,Item" + pick.level;
    constexpr int kFrames = 460;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, traced, {"-fixed-frame-time", "0.1", "-input-script", P("ending.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    auto active = [&](int frame, const char* object) {
        const rapidjson::Value* on = TracedMember(At(r, frame), object, "active");
        return on != nullptr && on->GetBool();
    };
    auto completed = [&](int frame, const char* level) {
        for (const rapidjson::Value& name : At(r, frame)["flow"]["completed"].GetArray())
            if (std::string(name.GetString()) == level)
                return true;
        return false;
    };

    // Stage 4: its lock lifts with the area's reveal; the way home is on show.
    const int hub = FirstFrameIn(r, "Hub", 1);
    ASSERT_NE(hub, 0);
    EXPECT_EQ(At(r, hub)["flow"]["reachedStage"].GetInt(), 4);
    EXPECT_TRUE(TextOnAt(r, hub + 1, "Stage4Lock"));
    EXPECT_FALSE(TextOnAt(r, hub + 15, "Stage4Lock"));
    EXPECT_TRUE(TextOnAt(r, hub + 15, "Stage5Lock"));
    EXPECT_TRUE(active(hub + 1, "ItemLevel18"));
    EXPECT_FALSE(active(hub + 1, "ItemEnding"));

    // The way home won: the return step shows the closing scene's item a moment after the start.
    const int home = FirstFrameIn(r, "Level18", hub);
    ASSERT_NE(home, 0) << "the way home was not entered";
    // The way home has no foe: its HUD shows the player's bar but no foe's bar or portrait.
    for (const char* part : {"FoeFrame", "FoeIcon", "HealthFrame"})
    {
        const rapidjson::Value* on = TracedMember(At(r, home + 2), part, "active");
        ASSERT_NE(on, nullptr) << part << " not traced in Level18";
        EXPECT_EQ(on->GetBool(), std::string(part) == "HealthFrame") << part;
    }
    const int back = FirstFrameIn(r, "Hub", home);
    ASSERT_NE(back, 0) << "Level18 did not lead back to the hub";
    EXPECT_TRUE(completed(back, "Level18"));
    EXPECT_EQ(At(r, back)["flow"]["reachedStage"].GetInt(), 5);
    EXPECT_TRUE(active(back + 3, "ItemEnding"));
    EXPECT_FALSE(TextOnAt(r, back + 15, "Stage5Lock"));

    // The ending says how the game ends and leads back to the hub. Its item, picked, showed no
    // time: the closing scene has no limit.
    const int ending = FirstFrameIn(r, "Ending", back);
    ASSERT_NE(ending, 0) << "the closing scene was not reached";
    EXPECT_TRUE(active(back + 1, "Value")) << "the value line is on show before the pick";
    const rapidjson::Value* valueLine = TracedMember(At(r, ending - 1), "Value", "active");
    ASSERT_NE(valueLine, nullptr);
    EXPECT_FALSE(valueLine->GetBool()) << "the showcase showed a time for the closing scene";
    EXPECT_EQ(TextAt(r, ending + 5, "EndingText").substr(0, 25), "The last boss is beaten a");
    EXPECT_FALSE(completed(ending + 5, "Ending"));
    const int last = FirstFrameIn(r, "Hub", ending);
    ASSERT_NE(last, 0) << "the ending did not lead back to the hub";
    EXPECT_TRUE(completed(last, "Ending"));
    EXPECT_EQ(At(r, last)["flow"]["reachedStage"].GetInt(), 6);
    EXPECT_EQ(At(r, kFrames)["flow"]["progressLevel"].GetInt(), 13);
    for (int stage = 1; stage <= 5; ++stage)
        EXPECT_TRUE(active(kFrames, ("Stage" + std::to_string(stage) + "Done").c_str())) << "stage " << stage << " not shown done";
    for (const HubPick& pick : kHubPicks)
        EXPECT_TRUE(active(kFrames, (std::string("Pick") + pick.level + "Won").c_str())) << pick.level << " not marked won";
    // With every stage done the hub turns every item's renderer on; the pick buttons stand for
    // the items, which stand below the room's view (the camera's 5 units round the middle, an
    // item 2 units high) so none is drawn over the buttons.
    constexpr float kRoomHalfHeight = 5.0f, kItemHalfHeight = 1.0f;
    for (const HubPick& pick : kHubPicks)
    {
        const std::string item = std::string("Item") + pick.level;
        const rapidjson::Value* at = TracedMember(At(r, kFrames), item.c_str(), "position");
        ASSERT_NE(at, nullptr) << item << " not traced";
        EXPECT_GT(std::abs((*at)["y"].GetFloat()) - kItemHalfHeight, kRoomHalfHeight) << item << " is drawn in the room";
    }
    Game::ProgressRecords reread;
    ASSERT_TRUE(ReadBack(reread));
    bool closed = false;
    EXPECT_TRUE(reread.completion->TryGetValue(System::String::New("Ending"), closed) && closed) << "the closing scene was not saved";
    EXPECT_EQ(reread.progressLevel, 13);
}
} // namespace GameTests::HubStagePlay


namespace GameTests::HubStagePlay
{
// The way home is not won by holding Right with fire held: its block stops the run until the
// time is up (its limit, 60 s), the level not completed.
TEST_F(HubStagePlay, TheWayHomeIsNotWonByHoldingRightWithFireHeld)
{
    SavedProgress progress;
    progress.completedLevels = LevelsBefore("Level18");
    progress.progressLevel = 11;
    progress.areas = {true, true, true, false};
    ASSERT_TRUE(SaveGameProgress(P(kDocuments), progress));
    WriteFile("hold.json", "{\"events\": [" + RouteToLevelEvents("Level18", false) + ",\n" +
                               "{\"frame\": 5, \"scene\": \"Level18\", \"key\": {\"name\": \"right\", \"down\": true}},\n" +
                               "{\"frame\": 5, \"scene\": \"Level18\", \"key\": {\"name\": \"return\", \"down\": true}}]}");
    constexpr int kFrames = 900;
    const TracedRun r = BuildAndRun(TOLVA_GAME_DESCRIPTION, kFrames, "Player", {"-fixed-frame-time", "0.1", "-input-script", P("hold.json")});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanRun(r, kFrames));
    const int level = FirstFrameIn(r, "Level18", 1);
    ASSERT_NE(level, 0);
    ASSERT_LT(level, kFrames - 610) << "Level18 came too late for its time limit";
    for (int f = level; f <= kFrames; ++f)
    {
        for (const rapidjson::Value& name : At(r, f)["flow"]["completed"].GetArray())
            ASSERT_NE(std::string(name.GetString()), "Level18") << "won on frame " << f;
        if (std::string(At(r, f)["scene"].GetString()) == "Level18")
        {
            ASSERT_LT((*TracedMember(At(r, f), "Player", "position"))["x"].GetDouble(), 600.0) << "past the block on frame " << f;
        }
    }
}
} // namespace GameTests::HubStagePlay
