#pragma once
// The game's end-to-end runs: a Data folder the data builder makes from a description of
// tests/game/data, run by the player headless on the null device with the test options, and
// the run's trace read back one frame a line.
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "CaseTable.h"
#include "support/CapturedSound.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace GameTests
{
struct TracedRun
{
    ProgramRun build;
    ProgramRun run;
    // One document per frame, frame 1 first.
    std::vector<rapidjson::Document> frames;
    // The stderr lines that report an error, a warning or an exception, and the traced frames'
    // reports of those types whose line does not say so ("Warning: <message>").
    std::vector<std::string> problems;
};

class GamePlayerTest : public TempFolderFixture
{
protected:
    // Builds tests/game/data/<description> (or the description at an absolute path) into the
    // temporary folder and runs the player on it with the frame count, a 0.02 s fixed frame time
    // and the extra options; traced when traceObjects is not empty. The game's own description
    // (TOLVA_GAME_DESCRIPTION) is not built again: its Data, which the build made, is copied.
    TracedRun BuildAndRun(const std::string& description, int frames, const std::string& traceObjects,
                          const std::vector<std::string>& extra = {});
    // The player again on the Data folder the last BuildAndRun built; `build` is that build's run.
    TracedRun RunAgain(const ProgramRun& build, int frames, const std::string& traceObjects, const std::vector<std::string>& extra = {});
    // The player on a Data folder built before (the build's own build/game/Data); no build run.
    TracedRun RunOn(const std::string& data, int frames, const std::string& traceObjects, const std::vector<std::string>& extra = {});

    // From here on the runs keep their saves under P("home") (XDG_DATA_HOME), as a fresh install
    // has it; the earlier data home comes back at the end of the test.
    void UseFreshDataHome();
    // Every run gets a data home of the test's own: what a player on this machine saved
    // never reaches a test.
    void SetUp() override;
    void TearDown() override;

    // Cleared by runs that draw: they run on the default device (Mesa), presenting frames.
    bool m_NullDevice = true;

private:
    bool m_HomeSet = false;
    bool m_HadHome = false;
    std::string m_OldHome;
};

// Runs on the default device (Mesa's software rasterizer), presenting frames.
class DrawingPlayerTest : public GamePlayerTest
{
protected:
    void SetUp() override;
};

// One traced frame as a test reads it: its own samples of the traced objects by name (a default
// sample for a name not traced that frame) and the live clones per prefab name.
template<class Sample>
struct TracedFrame
{
    std::map<std::string, Sample> objects;
    std::map<std::string, int> clones;
    const Sample& operator[](const char* name) const
    {
        static const Sample none;
        const auto it = objects.find(name);
        return it == objects.end() ? none : it->second;
    }
    int Clones(const char* name) const
    {
        const auto it = clones.find(std::string(name) + "(Clone)");
        return it == clones.end() ? 0 : it->second;
    }
};

// The frame's "clones" member: live game objects per name ending in "(Clone)".
std::map<std::string, int> TracedClones(const rapidjson::Document& frame);

// Where a traced object stands in a frame; not present when the frame does not trace it.
struct TracedPosition
{
    bool present = false;
    double x = NAN, y = NAN;
};
// The named objects' positions in a frame, and its clones.
TracedFrame<TracedPosition> TracedPositions(const rapidjson::Document& frame, const std::vector<const char*>& names);

// How a traced object stands in a frame: its position, its scale's x, the hash of the animator
// state it plays (0 for none) and whether it is active; NaN and false when not traced.
struct TracedPose
{
    double x = NAN, y = NAN, z = NAN, scaleX = NAN;
    int32_t state = 0;
    bool active = false;
};
TracedFrame<TracedPose> TracedPoses(const rapidjson::Document& frame, const std::vector<const char*>& names);
// The run's poses frame by frame, frame 1 at index 1.
std::vector<TracedFrame<TracedPose>> TracedPosesByFrame(const TracedRun& run, const std::vector<const char*>& names);
// The state's hash as the trace writes it.
int32_t TracedStateHash(const char* name);
// The names as -trace-objects takes them.
std::string TraceObjectList(const std::vector<const char*>& names);

// Runs whose saves go to a data home of the test's own from the start (every game player
// test's do).
using FreshDataHomeTest = GamePlayerTest;


// The traced object's member in a frame, or null.
const rapidjson::Value* TracedMember(const rapidjson::Document& frame, const char* object, const char* member);

// The scene a frame was traced in.
std::string TracedScene(const rapidjson::Document& frame);
// The first frame (counted from 1) at or after `from` traced in the scene, or 0.
int FirstTracedFrameIn(const TracedRun& run, const char* scene, int from);
// What the frame's "flow" member says of the game's progress.
struct TracedFlow
{
    int coins = 0;
    int progressLevel = 0;
    std::vector<std::string> completed;
};
TracedFlow TracedFlowOf(const rapidjson::Document& frame);
// A traced object's number member (a health, a fill amount) or text member (a sprite's or an
// image's name); empty when the frame does not trace it.
std::optional<double> TracedNumber(const rapidjson::Document& frame, const char* object, const char* member);
std::optional<std::string> TracedText(const rapidjson::Document& frame, const char* object, const char* member);
// The traced player's health ("Player"'s player member), or -1 where it is not traced.
int TracedPlayerHealth(const rapidjson::Document& frame);
} // namespace GameTests
