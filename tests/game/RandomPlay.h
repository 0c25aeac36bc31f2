#pragma once
// Random play of the game's levels on the game's own Data: a seeded stream of key presses held
// and released at random (runs and dashes both ways, jumps, fire ahead, left, right and up,
// looking up, the weapon steps, pause and resume), anchored to the level's scene, after the
// taps from the title through the hub; the save a player who reaches the level has (the start
// weapon alone, or all five weapon sets owned); and what a run must keep to: no problem line
// and no prefab's live copies past a bound.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GamePlayerRun.h"
#include "GameRoutes.h"

namespace GameTests
{
// The levels in the order the hub opens them: stage one's four levels and its boss, stage two's
// two and its boss, stage three's two and its boss, and stage four's way home.
inline constexpr const char* kLevelsInPlayOrder[] = {"Level1", "Level2", "Level3", "Level4", "Level21", "Level5",
                                                     "Level6", "Level20", "Level7", "Level8", "Level19", "Level18"};

// The weapons of the save a random play starts from.
enum class RandomPlayArms
{
    // The start weapon set alone, as a fresh install has it (Level1: no save at all).
    StartSet,
    // All five weapon sets owned, each at an upgrade drawn from the seed.
    AllSets,
};
const char* ArmsName(RandomPlayArms arms);

// The frame time of the random plays: one physics step a frame, so 1,500 frames are 30 s of a
// level, within every level's time limit.
inline constexpr const char* kRandomPlayFrameTime = "0.02";
// The frames of random input in the level, counted from the level's first frame.
inline constexpr int kRandomPlayLevelFrames = 1500;
// The frames from the player's start to the level's first frame are at most this many.
inline constexpr int kRandomPlayRouteFrames = 500;

// How far apart the player's leftmost and rightmost places in a random play are at least.
inline constexpr double kRandomPlayRunsAtLeast = 200;

// Nothing the game makes while played may pile up: at no frame does one prefab have more live
// copies than this, nor all prefabs together more than the total.
inline constexpr int kMaxLiveCopiesOfAPrefab = 24;
inline constexpr int kMaxLiveCopies = 80;
// A prefab the game makes in bursts that fade at once has its own bound, with the reason.
struct BurstBound
{
    const char* prefab;
    int most;
    const char* why;
};
inline constexpr BurstBound kBurstBounds[] = {
    {"StompChip(Clone)", 39,
     "a boulder that hits the stomp boss breaks into 13 chips that fade in 0.55 s; up to three boulders hit it within one stun"},
};
// The bound on one prefab's live copies: its burst bound, or kMaxLiveCopiesOfAPrefab.
int MaxLiveCopiesOf(const std::string& prefab);

// The save of a player who reaches `level` having won every level before it in play order
// (so the hub has it open), with the arms' weapon sets; none for Level1 with the start set,
// which a fresh install plays.
std::optional<SavedProgress> ProgressReaching(const std::string& level, RandomPlayArms arms, uint32_t seed);

// The input script of a random play: the route from the title to the level in 0.02 s frames
// (the first-play card's button when there is no save), then `frames` frames of random keys
// drawn from `seed`, counted from the level's start.
std::string RandomPlayScript(const std::string& level, bool firstPlay, uint32_t seed, int frames);

// What a random play's trace shows.
struct RandomPlaySummary
{
    // Frames traced in the level's scene.
    int levelFrames = 0;
    std::vector<std::string> problems;
    // The level's frame (its first is 1) whose trace first reports a problem; 0 for none.
    int firstProblemFrame = 0;
    // The most live copies of one prefab at one frame, which prefab and on which frame.
    int mostCopies = 0;
    std::string mostCopiesPrefab;
    int mostCopiesFrame = 0;
    // The first prefab whose live copies went past its bound (MaxLiveCopiesOf), how many and on
    // which frame; empty when none did.
    std::string pastBoundPrefab;
    int pastBoundCopies = 0;
    int pastBoundFrame = 0;
    // The most live copies of all prefabs together at one frame.
    int mostCopiesInAll = 0;
    // The player's lowest traced health in the level.
    int lowestHealth = 0;
    // Frames the level was paused in (time scale 0), and how far apart the player's leftmost
    // and rightmost places were: the keys reached the game.
    int pausedFrames = 0;
    double ranAcross = 0;
    // The level's frame on which it ended (won, timed out or knocked out); 0 while it runs on.
    int endedFrame = 0;
};
// The level's frame of the first pause key a random play's keys press; 0 for none.
int FirstRandomPauseFrame(uint32_t seed, int frames);
RandomPlaySummary SummarizeRandomPlay(const TracedRun& run, const std::string& level);
// One line of the table scripts/random-play prints, its fields separated by tabs: level, save,
// seed, level frames, problems, the most copies of one prefab (with which and the level's frame),
// the most copies in all, the lowest health, and the first problem with its level frame.
std::string RandomPlayTableLine(const std::string& level, RandomPlayArms arms, uint32_t seed, const RandomPlaySummary& summary);
} // namespace GameTests
