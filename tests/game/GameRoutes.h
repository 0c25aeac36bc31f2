#pragma once
// The ways a scripted play reaches a level of the game's own Data: the progress a player would
// have saved (so a level of a later stage is open), and the taps from the title through the hub
// to a level's item and the go button. The hub's pick buttons are placed where kHubPicks says:
// a layout change of the hub changes this table and nothing else.
#include <string>
#include <vector>

namespace GameTests
{
// Screen pixels from the bottom left on the player's 1334 x 750 screen; the hub's canvas is
// drawn at twice its units, its middle at (667, 375).
struct HubPick
{
    const char* level;
    int x, y;
};
inline constexpr HubPick kHubPicks[] = {
    // In the order the hub opens them, each once the one before it is won.
    // Stage 1 in the middle: Level1 and Level2, then Level3, Level4 and the stage's boss below.
    {"Level1", 479, 315}, {"Level2", 855, 315}, {"Level3", 507, 235}, {"Level4", 667, 235}, {"Level21", 827, 235},
    // Stages 2 and 3 in the two columns on the right, each behind its lock until its stage.
    {"Level5", 1067, 503}, {"Level6", 1067, 443}, {"Level20", 1067, 383},
    {"Level7", 1237, 503}, {"Level8", 1237, 443}, {"Level19", 1237, 383},
    // Stages 4 and 5 at the top: the way home and the closing scene.
    {"Level18", 627, 685}, {"Ending", 867, 685},
};
// The title's Play button, the first-play card's button and the hub's go button.
inline constexpr int kTitlePlayX = 667, kTitlePlayY = 335;
inline constexpr int kFirstPlayCardX = 667, kFirstPlayCardY = 275;
inline constexpr int kHubGoX = 667, kHubGoY = 155;

// What the flow manager saves, as a player who got this far has it.
struct SavedProgress
{
    std::vector<std::string> completedLevels;
    int coins = 0;
    int progressLevel = 0;
    // Per weapon set the owned upgrade (0 to 2, the set's three weapons), 4 for a set not owned; set 0
    // is the start set.
    std::vector<int> weaponLevels = {0, 4, 4, 4, 4};
    std::vector<bool> areas = {false, false, false, false};
};
// The levels a player has won when the hub opens `level`: those before it in kHubPicks.
// Throws for a level the hub has no pick button for.
std::vector<std::string> LevelsBefore(const std::string& level);

// Writes the flow manager's save under `documents` (the game's documents folder in the data
// home, ".../home/tolva3d/Documents") through the game's own writer; false when it failed.
bool SaveGameProgress(const std::string& documents, const SavedProgress& progress);

// The input script's events (the JSON objects, comma separated, no brackets) that play from the
// title to `level`: Play on frame 140, the first-play card's button on 180 when there is no
// save, the level's pick button on 240 and go on 250 (0.1 s frames); the level starts some
// frames later, when its load ends.
std::string RouteToLevelEvents(const std::string& level, bool firstPlay);

// A level's own events from tests/game/data/<file> (each counted from the level's start), those
// before frame `until`, each after a comma: to follow RouteToLevelEvents. Empty when the file
// does not read.
std::string LevelScriptEvents(const char* file, int until = 1 << 30);
} // namespace GameTests
