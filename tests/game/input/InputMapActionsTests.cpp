// The input-mapping kit's actions: held, pressed and released from keys or a controller button,
// the second quick press, one reading per frame, and the maps switched off and on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "inputmap/InputMap.h"

namespace
{
// The reader lambdas compare these codes by equality alone, so the tests need them to be distinct
// and nothing more.
constexpr int32_t kMapKeyA = 32;
constexpr int32_t kMapKeyB = 330;
// At this spacing, presses in frames 0 and 2 lie 0.04 s apart and must make the gesture. The row
// that spaces frames by 0.2 s puts them 0.4 s apart and must not.
constexpr double kMapFrame = 0.02;

// One frame of one action: what is held, then what the four queries answer.
struct MapStep
{
    bool key;
    bool button;
    bool mapsOn;
    bool held, pressed, released, gesture;
};

struct MapRow
{
    const char* name;
    std::vector<MapStep> steps;
    // Seconds between frames.
    double spacing = kMapFrame;
};

// Players live in the kit rather than in the fixture, so the shutdown after each test keeps them
// from reaching the next one. The table test has already shut the kit down by then, so a second
// call in a row must be harmless.
class InputMapActions : public testing::Test
{
protected:
    void TearDown() override { inputmap::Kit::Shutdown(); }
};

TEST_F(InputMapActions, QueriesFrameByFrameTable)
{
    // In the gesture row the presses fall at 0.00, 0.04 and 0.08 s. The third is as close to the
    // second as the second was to the first, yet it must not count, because a completed gesture
    // uses up its presses.
    const MapRow rows[] = {
        {"press, hold, release",
         {{true, false, true, true, true, false, false},
          {true, false, true, true, false, false, false},
          {false, false, true, false, false, true, false},
          {false, false, true, false, false, false, false}}},
        {"a second press within the window is the gesture, a third starts again",
         {{true, false, true, true, true, false, false},
          {false, false, true, false, false, true, false},
          {true, false, true, true, true, false, true},
          {false, false, true, false, false, true, false},
          {true, false, true, true, true, false, false}}},
        {"a second press after the window is no gesture",
         {{true, false, true, true, true, false, false},
          {false, false, true, false, false, true, false},
          {true, false, true, true, true, false, false}},
         0.2},
        {"the controller button counts like the keys",
         {{false, true, true, true, true, false, false},
          {true, true, true, true, false, false, false},
          {true, false, true, true, false, false, false},
          {false, false, true, false, false, true, false}}},
        {"maps off: everything false, a press made meanwhile is lost",
         {{false, false, false, false, false, false, false},
          {true, false, false, false, false, false, false},
          {true, false, true, true, false, false, false},
          {false, false, true, false, false, true, false}}},
    };
    for (const MapRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A fresh player for each row keeps held state and the last press time from leaking
        // between rows.
        inputmap::Player* player = inputmap::Kit::AddPlayer(0);
        inputmap::CustomController* pad = player->AddCustomController("Pad", 2);
        player->MapAction({"Jump", {kMapKeyA, kMapKeyB}, "Pad", 1});
        std::set<int32_t> keys;
        // The set is captured by reference, so the reader sees whatever keys the current frame put
        // in it.
        const inputmap::KeyReader reader = [&](int32_t key) { return keys.contains(key); };
        for (size_t i = 0; i < row.steps.size(); ++i)
        {
            const MapStep& step = row.steps[i];
            keys.clear();
            // The key alternates by frame: a hold over frames 0 and 1 goes from the first key to
            // the second. The action must stay held with no release or new press between them.
            if (step.key)
                keys.insert(i % 2 == 0 ? kMapKeyA : kMapKeyB);
            pad->SetButtonValue(1, step.button);
            player->SetMapsEnabled(step.mapsOn);
            // Sampling comes last because the button and the map switch set above must count in
            // this same frame.
            player->Sample(int64_t(i), double(i) * row.spacing, reader);
            const std::vector<bool> got = {player->Held("Jump"), player->Pressed("Jump"), player->Released("Jump"),
                                           player->Gesture("Jump")};
            EXPECT_EQ(got, (std::vector<bool>{step.held, step.pressed, step.released, step.gesture})) << "frame " << i;
        }
        inputmap::Kit::Shutdown();
    }
}

TEST_F(InputMapActions, OneReadingPerFrameAndUnknownActions)
{
    inputmap::Player* player = inputmap::Kit::AddPlayer(3);
    player->MapAction({"Fire", {kMapKeyA}, "", -1});
    bool down = true;
    const inputmap::KeyReader reader = [&](int32_t key) { return down && key == kMapKeyA; };
    player->Sample(7, 0.0, reader);
    EXPECT_TRUE(player->Pressed("Fire"));
    // Read again in the same frame: the press stays, the new key state waits for the next frame.
    down = false;
    player->Sample(7, 0.0, reader);
    EXPECT_TRUE(player->Pressed("Fire"));
    EXPECT_TRUE(player->Held("Fire"));
    player->Sample(8, kMapFrame, reader);
    EXPECT_TRUE(player->Released("Fire"));
    EXPECT_FALSE(player->Held("Fire"));
    EXPECT_FALSE(player->HasAction("Jump"));
    // An unmapped name answers false to each query instead of failing.
    EXPECT_FALSE(player->Held("Jump") || player->Pressed("Jump") || player->Released("Jump") || player->Gesture("Jump"));
    // Mapping the name again replaces its binding.
    player->MapAction({"Fire", {kMapKeyB}, "", -1});
    // The reader reports just the first key as down, and the action now listens to the second, so
    // a leftover of the old binding would show up as held.
    down = true;
    player->Sample(9, 2 * kMapFrame, reader);
    EXPECT_FALSE(player->Held("Fire"));
}
} // namespace
