// The game flow end to end (tests/game/data/flow.json): "Title" with the flow manager, its Play
// button in the middle of the screen and a FlowProbe; "Hub" with every hub reference and the
// new-game button in the middle; "Level1"; "NewGame". Three runs of the player on one fresh
// data home, as a player restarting the game would have them:
//   1. fresh install: the probe gives 23 coins and weapon set 1, marks "Level1" done and
//      opens the hub, whose start saves;
//   2. Play is tapped: the hub opens with the saved progress;
//   3. Play, then the new-game button twice: the save goes and the new game starts.
// A fourth run taps two of the hub's items (ItemLevel2: stat 4, "xyz"; ItemLevel3: stat 2,
// "pq"; the camera shows 75 pixels a unit around the origin, the items stand at (2, -3) and
// (6, -3)) and follows the showcase.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "GamePlayerRun.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"

namespace GameTests::FlowScene
{
namespace
{
constexpr int kFlowFrames = 150;

class FlowScenePlayer : public FreshDataHomeTest
{
protected:
    void SetUp() override
    {
        FreshDataHomeTest::SetUp();
        // The save is read back here, where no engine resources hold the kit's start-up prefab.
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
    }
    // The input script of taps at the frames, each in the middle of the screen for a frame.
    std::string Taps(std::initializer_list<int> frames, const char* name)
    {
        std::string events;
        for (int frame : frames)
        {
            if (!events.empty())
                events += ",";
            events += "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": 667, \"y\": 375}},";
            events += "{\"frame\": " + std::to_string(frame + 1) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
        }
        const std::string path = P(name);
        std::ofstream(path) << "{\"events\": [" << events << "]}";
        return path;
    }
    // The save the runs left, wherever the data home puts it; empty when there is none.
    std::string SavePath()
    {
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(P("home"), ignored); it != std::filesystem::recursive_directory_iterator();
             it.increment(ignored))
            if (it->path().filename() == "game.sav")
                return it->path().string();
        return std::string();
    }
    static const rapidjson::Value* Flow(const rapidjson::Document& frame) { return frame.HasMember("flow") ? &frame["flow"] : nullptr; }
    static std::string Scene(const rapidjson::Document& frame) { return frame["scene"].GetString(); }
};

std::vector<int> Ints(const rapidjson::Value& array)
{
    std::vector<int> values;
    for (const auto& v : array.GetArray())
        values.push_back(v.GetInt());
    return values;
}

std::vector<std::string> Strings(const rapidjson::Value& array)
{
    std::vector<std::string> values;
    for (const auto& v : array.GetArray())
        values.push_back(v.GetString());
    return values;
}
} // namespace

TEST_F(FlowScenePlayer, ProgressSurvivesARestartAndANewGameForgetsIt)
{
    const std::string slots = "Slot0,Slot1,Slot2,Slot3,Slot4,Slot5,PopupText,NewGameLabel";

    // Run 1: the fresh install's hub start saves the probe's progress.
    const TracedRun first = BuildAndRun("flow.json", kFlowFrames, slots);
    ASSERT_EQ(first.build.status, 0) << first.build.err;
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    EXPECT_TRUE(first.problems.empty()) << first.problems.front();
    ASSERT_EQ(first.frames.size(), size_t(kFlowFrames));
    EXPECT_EQ(Scene(first.frames[0]), "Title");
    EXPECT_EQ(Scene(first.frames.back()), "Hub");
    const rapidjson::Value* flow = Flow(first.frames.back());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ((*flow)["coins"].GetInt(), 23);
    // The saving popup: "Saving..." at the start, "Saved" 1.5 s later, hidden 1.0 s after that.
    size_t hubFrame = 0, savedFrame = 0, hiddenFrame = 0;
    for (size_t f = 0; f < first.frames.size(); ++f)
    {
        const rapidjson::Value* popup = TracedMember(first.frames[f], "PopupText", "text");
        const rapidjson::Value* active = TracedMember(first.frames[f], "PopupText", "active");
        if (hubFrame == 0 && popup != nullptr && std::string(popup->GetString()) == "Saving...")
            hubFrame = f;
        if (savedFrame == 0 && popup != nullptr && std::string(popup->GetString()) == "Saved")
            savedFrame = f;
        if (savedFrame != 0 && hiddenFrame == 0 && active != nullptr && !active->GetBool())
            hiddenFrame = f;
    }
    ASSERT_NE(hubFrame, 0u);
    ASSERT_NE(savedFrame, 0u);
    ASSERT_NE(hiddenFrame, 0u);
    // The frame after the hub's load does not advance the game time.
    EXPECT_NEAR(double(savedFrame - hubFrame), 76.0, 1.0) << "1.5 s at 0.02 s a frame, and the frame after the load";
    EXPECT_NEAR(double(hiddenFrame - savedFrame), 50.0, 1.0);

    // The save: nine records, the coins one ending in its type and the value 23.
    const std::string save = SavePath();
    ASSERT_FALSE(save.empty());
    std::ifstream in(save, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::vector<uint8_t> coinsEnd = {0xFF, 0x56, 0x08, 0xA8, 0xE2, 0x17, 0x00, 0x00, 0x00, 0x7B};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), coinsEnd.begin(), coinsEnd.end()), bytes.end());
    {
        auto stored = cilnat::Array<uint8_t>::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), stored->begin());
        cilnat::Ref<savekit::SaveKitReader> reader =
            cilnat::NewObject<savekit::SaveKitReader>(stored, cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory));
        std::vector<std::string> tags;
        auto found = reader->GetTags();
        for (int32_t i = 0; i < found->Count(); ++i)
            tags.push_back((*found)[i]->ToUtf8());
        EXPECT_EQ(tags, (std::vector<std::string>{"areas", "weaponLevels", "completion", "coins", "progressLevel", "counts", "storedValue",
                                                  "groupIndex", "specialBought"}));
        auto completion = reader->ReadDictionary<cilnat::Ref<System::String>, bool>(System::String::New("completion"));
        std::vector<std::string> keys;
        for (auto entry : *completion)
            keys.push_back(entry.Key->ToUtf8() + (entry.Value ? "+" : ""));
        reader->Dispose();
        ASSERT_EQ(keys.size(), 22u);
        EXPECT_EQ(keys[0], "Level1+");
        EXPECT_EQ(keys[1], "Level2");
        EXPECT_EQ(keys[16], "Level17");
        EXPECT_EQ((std::vector<std::string>(keys.begin() + 17, keys.end())),
                  (std::vector<std::string>{"Level18", "Level19", "Level20", "Level21", "Ending"}));
    }

    // Run 2: Play opens the hub with the progress as it was saved.
    const TracedRun second = BuildAndRun("flow.json", 60, slots, {"-input-script", Taps({5}, "play.json")});
    ASSERT_EQ(second.run.status, 0) << second.run.err;
    EXPECT_TRUE(second.problems.empty()) << second.problems.front();
    ASSERT_EQ(second.frames.size(), 60u);
    EXPECT_EQ(Scene(second.frames.back()), "Hub");
    flow = Flow(second.frames.back());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ((*flow)["coins"].GetInt(), 23);
    EXPECT_EQ(Ints((*flow)["weaponLevels"]), (std::vector<int>{0, 0, 4, 4, 4}));
    EXPECT_EQ((*flow)["weapons"].GetInt(), 2);
    EXPECT_EQ(Strings((*flow)["completed"]), (std::vector<std::string>{"Level1"}));
    // Set 1 came with the probe, not from the shop: its first weapon is still the offer.
    const std::vector<std::string> shownSlots = {"Icon00", "Icon10", "Locked", "Locked", "Locked", "Icon10"};
    for (size_t i = 0; i < shownSlots.size(); ++i)
    {
        const std::string name = "Slot" + std::to_string(i);
        const rapidjson::Value* image = TracedMember(second.frames.back(), name.c_str(), "image");
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(std::string(image->GetString()), shownSlots[i]) << name;
    }

    // Run 3: the new-game button asks, then forgets the save.
    const TracedRun third = BuildAndRun("flow.json", 60, slots, {"-input-script", Taps({5, 20, 30}, "newgame.json")});
    ASSERT_EQ(third.run.status, 0) << third.run.err;
    EXPECT_TRUE(third.problems.empty()) << third.problems.front();
    ASSERT_EQ(third.frames.size(), 60u);
    bool asked = false;
    for (const rapidjson::Document& frame : third.frames)
        if (const rapidjson::Value* label = TracedMember(frame, "NewGameLabel", "text"))
            asked = asked || std::string(label->GetString()) == "Sure?";
    EXPECT_TRUE(asked);
    EXPECT_EQ(Scene(third.frames.back()), "NewGame");
    flow = Flow(third.frames.back());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ((*flow)["coins"].GetInt(), 0);
    EXPECT_EQ(Ints((*flow)["weaponLevels"]), (std::vector<int>{0, 4, 4, 4, 4}));
    EXPECT_TRUE(SavePath().empty());
}

TEST_F(FlowScenePlayer, TappedItemsAreShownWithTheirMeterLineAndPiece)
{
    // Item centres on the 1334 x 750 screen, and the frames of the two taps.
    struct Tap
    {
        int frame, x, y;
    };
    // The hub's load takes some frames: the first tap comes after it.
    const Tap taps[] = {{100, 667 + 2 * 75, 375 - 3 * 75}, {260, 667 + 6 * 75, 375 - 3 * 75}};
    std::string events;
    for (const Tap& tap : taps)
        events += (events.empty() ? "" : ",") + std::string("{\"frame\": ") + std::to_string(tap.frame) +
                  ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(tap.x) + ", \"y\": " + std::to_string(tap.y) +
                  "}}, {\"frame\": " + std::to_string(tap.frame + 1) + ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
    const std::string script = P("items.json");
    std::ofstream(script) << "{\"events\": [" << events << "]}";

    const TracedRun r = BuildAndRun("flow.json", 380, "DialogueText,Meter,Stage", {"-input-script", script});
    ASSERT_EQ(r.build.status, 0) << r.build.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.frames.size(), 380u);
    auto pieces = [](const rapidjson::Document& frame) {
        return frame["clones"].HasMember("Piece(Clone)") ? frame["clones"]["Piece(Clone)"].GetInt() : 0;
    };
    const rapidjson::Document& before = r.frames[taps[0].frame - 2];
    ASSERT_EQ(Scene(before), "Hub");
    EXPECT_EQ(TracedMember(before, "Stage", "children")->GetInt(), 0);
    EXPECT_EQ(pieces(before), 0);

    // 100 frames after each tap: the typed line with the cursor as the blink has it, the meter at
    // stat / 6 and one piece on the stage; the second tap drops the first piece.
    const struct
    {
        int frame;
        const char* line;
        double meter;
        int pieces;
    } shown[] = {{taps[0].frame + 100, "> xyz", 4.0 / 6.0, 1}, {taps[1].frame + 100, "> pq", 2.0 / 6.0, 2}};
    for (const auto& s : shown)
    {
        const rapidjson::Document& frame = r.frames[s.frame - 1];
        const std::string text = TracedMember(frame, "DialogueText", "text")->GetString();
        EXPECT_TRUE(text == s.line || text == std::string(s.line) + "_") << "frame " << s.frame << ": " << text;
        EXPECT_NEAR(TracedMember(frame, "Meter", "value")->GetDouble(), s.meter, 0.01) << "frame " << s.frame;
        EXPECT_EQ(TracedMember(frame, "Stage", "children")->GetInt(), 1) << "frame " << s.frame;
        EXPECT_EQ(pieces(frame), s.pieces) << "frame " << s.frame;
    }
}
} // namespace GameTests::FlowScene
