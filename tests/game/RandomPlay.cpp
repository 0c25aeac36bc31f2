#include "RandomPlay.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace GameTests
{
namespace
{
// A whole number from `low` to `high`, both included.
int Draw(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
bool Chance(std::mt19937& random, double p) { return std::bernoulli_distribution(p)(random); }

// A weapon set's upgrades: the flow manager's weapon set lists hold three weapons each.
constexpr int kWeaponsPerSet = 3;

// One key event of the random play, its frame counted from the level's start.
struct KeyEvent
{
    int frame;
    const char* key;
    bool down;
};

// A key pressed and released on its own at random: held for `holdMin`..`holdMax` frames after a
// gap of `gapMin`..`gapMax` frames, again and again until `frames`.
struct KeyHabit
{
    const char* key;
    int gapMin, gapMax, holdMin, holdMax;
};
// Fire ahead held often and long, the other fire keys, looking up and jumps in short goes, the
// weapon steps now and then (taps: the hold is a frame or two).
constexpr KeyHabit kHabits[] = {
    {"return", 5, 60, 5, 90}, {"space", 8, 70, 1, 25}, {"a", 40, 240, 1, 40}, {"d", 40, 240, 1, 40},
    {"w", 40, 240, 1, 40},    {"up", 40, 200, 5, 40},  {"q", 80, 400, 1, 2},  {"e", 80, 400, 1, 2},
};

void AddHabit(std::mt19937& random, const KeyHabit& habit, int frames, std::vector<KeyEvent>& out)
{
    for (int frame = 1 + Draw(random, habit.gapMin, habit.gapMax); frame < frames;)
    {
        const int up = std::min(frame + Draw(random, habit.holdMin, habit.holdMax), frames);
        out.push_back({frame, habit.key, true});
        out.push_back({up, habit.key, false});
        frame = up + Draw(random, habit.gapMin, habit.gapMax);
    }
}

// The runs: goes of 4 to 60 frames to the right (half of them), to the left (a quarter) or
// standing; a go starts with a dash (a quick second press) one time in five.
void AddRuns(std::mt19937& random, int frames, std::vector<KeyEvent>& out)
{
    for (int frame = 1; frame < frames;)
    {
        const int length = Draw(random, 4, 60);
        const int pick = Draw(random, 0, 3);
        const char* key = pick < 2 ? "right" : pick == 2 ? "left" : nullptr;
        const int end = std::min(frame + length, frames);
        if (key != nullptr)
        {
            int from = frame;
            if (Chance(random, 0.2) && end - frame > 8)
            {
                out.push_back({frame, key, true});
                out.push_back({frame + 2, key, false});
                from = frame + Draw(random, 3, 6);
            }
            out.push_back({from, key, true});
            out.push_back({end, key, false});
        }
        frame = end + 1;
    }
}

// Pause and resume: P or Escape pressed for a frame, the pause held for 10 to 120 frames, then
// either key again, every 200 to 700 frames.
void AddPauses(std::mt19937& random, int frames, std::vector<KeyEvent>& out)
{
    for (int frame = Draw(random, 200, 700); frame + 2 < frames;)
    {
        const char* pause = Chance(random, 0.5) ? "p" : "escape";
        const char* resume = Chance(random, 0.5) ? "p" : "escape";
        const int back = std::min(frame + Draw(random, 10, 120), frames - 2);
        out.insert(out.end(), {{frame, pause, true}, {frame + 1, pause, false}, {back, resume, true}, {back + 1, resume, false}});
        frame = back + Draw(random, 200, 700);
    }
}

std::vector<KeyEvent> RandomKeys(uint32_t seed, int frames)
{
    std::mt19937 random(seed);
    std::vector<KeyEvent> events;
    AddRuns(random, frames, events);
    for (const KeyHabit& habit : kHabits)
        AddHabit(random, habit, frames, events);
    AddPauses(random, frames, events);
    // Frame order; within a frame a key's release before its next press.
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.down && b.down);
    });
    return events;
}

std::string Anchored(int frame, const std::string& scene)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"scene\": \"" + scene + "\", ";
}
std::string AnchoredTap(int frame, const std::string& scene, int x, int y)
{
    return Anchored(frame, scene) + "\"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(x) + ", \"y\": " +
           std::to_string(y) + "}},\n" + Anchored(frame + 1, scene) + "\"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
}

// The route's taps in 0.02 s frames, each counted from its scene's start: the title's Play, the
// first-play card's button (the intro's) and the hub's pick and go, after the hub's area reveal.
constexpr int kTitlePlayFrame = 60, kFirstPlayCardFrame = 50, kHubPickFrame = 100, kHubGoFrame = 150;

const HubPick& PickFor(const std::string& level)
{
    for (const HubPick& pick : kHubPicks)
        if (level == pick.level)
            return pick;
    throw std::invalid_argument("the hub has no pick button for " + level);
}
} // namespace

int MaxLiveCopiesOf(const std::string& prefab)
{
    for (const BurstBound& bound : kBurstBounds)
        if (prefab == bound.prefab)
            return bound.most;
    return kMaxLiveCopiesOfAPrefab;
}

const char* ArmsName(RandomPlayArms arms) { return arms == RandomPlayArms::StartSet ? "start-set" : "all-sets"; }

std::optional<SavedProgress> ProgressReaching(const std::string& level, RandomPlayArms arms, uint32_t seed)
{
    const auto at = std::find_if(std::begin(kLevelsInPlayOrder), std::end(kLevelsInPlayOrder), [&](const char* l) { return level == l; });
    if (at == std::end(kLevelsInPlayOrder))
        throw std::invalid_argument("no level " + level + " in the play order");
    if (at == std::begin(kLevelsInPlayOrder) && arms == RandomPlayArms::StartSet)
        return std::nullopt;
    SavedProgress progress;
    progress.completedLevels.assign(std::begin(kLevelsInPlayOrder), at);
    progress.progressLevel = int(progress.completedLevels.size());
    progress.coins = 10 * progress.progressLevel;
    if (arms == RandomPlayArms::AllSets)
    {
        // Its own stream, so the keys drawn from the seed stay the same for both saves.
        std::mt19937 random(seed ^ 0x5eed5e75u);
        for (int& upgrade : progress.weaponLevels)
            upgrade = Draw(random, 0, kWeaponsPerSet - 1);
    }
    return progress;
}

int FirstRandomPauseFrame(uint32_t seed, int frames)
{
    int first = 0;
    for (const KeyEvent& key : RandomKeys(seed, frames))
        if (key.down && (std::string(key.key) == "p" || std::string(key.key) == "escape") && (first == 0 || key.frame < first))
            first = key.frame;
    return first;
}

std::string RandomPlayScript(const std::string& level, bool firstPlay, uint32_t seed, int frames)
{
    const HubPick& pick = PickFor(level);
    std::string events = AnchoredTap(kTitlePlayFrame, "Title", kTitlePlayX, kTitlePlayY);
    if (firstPlay)
        events += ",\n" + AnchoredTap(kFirstPlayCardFrame, "Intro", kFirstPlayCardX, kFirstPlayCardY);
    events += ",\n" + AnchoredTap(kHubPickFrame, "Hub", pick.x, pick.y) + ",\n" + AnchoredTap(kHubGoFrame, "Hub", kHubGoX, kHubGoY);
    for (const KeyEvent& key : RandomKeys(seed, frames))
        events += ",\n" + Anchored(key.frame, level) + "\"key\": {\"name\": \"" + key.key + "\", \"down\": " + (key.down ? "true" : "false") +
                  "}}";
    return "{\"events\": [\n" + events + "\n]}\n";
}

RandomPlaySummary SummarizeRandomPlay(const TracedRun& run, const std::string& level)
{
    RandomPlaySummary summary;
    summary.problems = run.problems;
    summary.lowestHealth = 1 << 30;
    const int start = FirstTracedFrameIn(run, level.c_str(), 1);
    double leftmost = INFINITY, rightmost = -INFINITY;
    for (size_t f = 0; f < run.frames.size(); ++f)
    {
        const rapidjson::Document& frame = run.frames[f];
        if (!frame.IsObject() || !frame.HasMember("scene") || TracedScene(frame) != level)
            continue;
        ++summary.levelFrames;
        if (summary.firstProblemFrame == 0 && frame.HasMember("problems"))
            summary.firstProblemFrame = int(f) + 2 - start;
        int all = 0;
        for (const auto& [prefab, count] : TracedClones(frame))
        {
            all += count;
            if (summary.pastBoundPrefab.empty() && count > MaxLiveCopiesOf(prefab))
            {
                summary.pastBoundPrefab = prefab;
                summary.pastBoundCopies = count;
                summary.pastBoundFrame = int(f) + 2 - start;
            }
            if (count > summary.mostCopies)
            {
                summary.mostCopies = count;
                summary.mostCopiesPrefab = prefab;
                summary.mostCopiesFrame = int(f) + 2 - start;
            }
        }
        summary.mostCopiesInAll = std::max(summary.mostCopiesInAll, all);
        if (const int health = TracedPlayerHealth(frame); health != -1)
            summary.lowestHealth = std::min(summary.lowestHealth, health);
        if (frame.HasMember("timeScale") && frame["timeScale"].GetDouble() == 0)
            ++summary.pausedFrames;
        if (summary.endedFrame == 0 && frame.HasMember("levelEnded") && frame["levelEnded"].GetBool())
            summary.endedFrame = int(f) + 2 - start;
        if (const TracedPosition player = TracedPositions(frame, {"Player"})["Player"]; player.present)
        {
            leftmost = std::min(leftmost, player.x);
            rightmost = std::max(rightmost, player.x);
        }
    }
    summary.ranAcross = rightmost >= leftmost ? rightmost - leftmost : 0;
    if (summary.lowestHealth == 1 << 30)
        summary.lowestHealth = -1;
    return summary;
}

std::string RandomPlayTableLine(const std::string& level, RandomPlayArms arms, uint32_t seed, const RandomPlaySummary& summary)
{
    std::ostringstream line;
    line << level << '\t' << ArmsName(arms) << '\t' << seed << '\t' << summary.levelFrames << '\t' << summary.problems.size() << '\t'
         << summary.mostCopies << ' ' << (summary.mostCopiesPrefab.empty() ? "-" : summary.mostCopiesPrefab) << '@' << summary.mostCopiesFrame
         << '\t' << summary.mostCopiesInAll << '\t' << summary.lowestHealth << '\t';
    if (summary.problems.empty())
        line << '-';
    else
        line << "frame " << summary.firstProblemFrame << ": " << summary.problems.front();
    return line.str();
}
} // namespace GameTests
