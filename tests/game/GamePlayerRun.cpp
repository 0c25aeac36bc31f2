/*
 * Runs the data builder and the player as separate programs inside a test's temporary folder and
 * turns the player's trace into values a test can compare. BuildAndRun makes the Data folder,
 * RunAgain reuses it, and both end in RunOn, which starts the player, filters its stderr and
 * parses the trace one line to a document. The free functions then read single frames of that
 * result. Frames count from 1 while the vector starts at 0, so frame n is frames[n - 1]. SetUp
 * must have run before a player starts, because it points the data home into the temporary folder.
 */
#include "GamePlayerRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/hash/CRC32.h"

namespace GameTests
{
namespace
{
// The search is case sensitive, hence both spellings in the list. The extension test comes first
// and drops the whole line, whatever else it says.
bool ReportsProblem(const std::string& line)
{
    // The drawing device's extension list names "GL_KHR_no_error", which is no problem.
    if (line.find("GL_KHR_no_error") != std::string::npos)
        return false;
    // The engine's error lines do not all say "error" ("Failed to update dynamic font ...").
    for (const char* word : {"Error", "error", "Warning", "warning", "Exception", "Failed", "failed"})
        if (line.find(word) != std::string::npos)
            return true;
    return false;
}
// Under the address sanitizer the allocator hands out addresses above 16 GB, which the engine's
// allocator reports once; a build without it never does.
bool SanitizerAllocation(const std::string& message)
{
#if defined(__SANITIZE_ADDRESS__)
    return message == "Using memoryadresses from more that 16GB of memory";
#else
    (void)message;
    return false;
#endif
}
} // namespace

void GamePlayerTest::UseFreshDataHome()
{
    // Only the first call records the old value. A second call would otherwise store the test's
    // own home as the one to restore.
    if (!m_HomeSet)
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_HadHome = old != nullptr;
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // The flag keeps an unset variable apart from an empty one.
        if (m_HadHome)
            m_OldHome = old;
        m_HomeSet = true;
    }
    setenv("XDG_DATA_HOME", P("home").c_str(), 1);
}

void GamePlayerTest::TearDown()
{
    // The environment belongs to the whole process, so a later test would inherit a path into this
    // test's folder if it were not put back. A variable that was unset is removed again, not left
    // empty.
    if (m_HomeSet)
    {
        if (m_HadHome)
            setenv("XDG_DATA_HOME", m_OldHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    TempFolderFixture::TearDown();
}

TracedRun GamePlayerTest::BuildAndRun(const std::string& description, int frames, const std::string& traceObjects,
                                      const std::vector<std::string>& extra)
{
    TracedRun result;
    const std::string data = P("Data");
    const std::string source = !description.empty() && description[0] == '/' ? description : std::string(TOLVA_TEST_DATA_DIR) + "/" + description;
    // An exact string comparison: another spelling of the same path goes through the data builder.
    if (source == TOLVA_GAME_DESCRIPTION)
    {
        // The build makes the game's own Data (build/game/Data) from this description: a copy
        // of it is the same bytes for a hundredth of the data builder's CPU second.
        std::error_code ec;
        // With the error_code overload a failed copy is reported through ec instead of thrown, and
        // overwriting lets one test call BuildAndRun twice on the same folder.
        std::filesystem::copy(TOLVA_BUILD_DIR "/game/Data", data,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
        result.build = ec ? ProgramRun{1, "", "the game's Data could not be copied: " + ec.message()} : ProgramRun{0, "", ""};
    }
    else
        result.build = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, source, data});
    // After a failed build the player is not started: run keeps its defaults and frames is empty,
    // so build.status is the first thing to check.
    if (result.build.status != 0)
        return result;
    return RunAgain(result.build, frames, traceObjects, extra);
}

TracedRun GamePlayerTest::RunAgain(const ProgramRun& build, int frames, const std::string& traceObjects, const std::vector<std::string>& extra)
{
    TracedRun result = RunOn(P("Data"), frames, traceObjects, extra);
    result.build = build;
    return result;
}

TracedRun GamePlayerTest::RunOn(const std::string& data, int frames, const std::string& traceObjects, const std::vector<std::string>& extra)
{
    TracedRun result;
    // The trace is read below even when this run does not write one. Without the removal an
    // untraced run would return the frames of the run before it.
    std::remove(P("t.jsonl").c_str());
    std::vector<std::string> arguments = {"-data", data, "-fixed-frame-time", "0.02", "-frames", std::to_string(frames)};
    // Batch mode presents no frames, so drawing runs leave it out.
    if (m_NullDevice)
        arguments.insert(arguments.end(), {"-batchmode", "-null-gfx-device"});
    if (!traceObjects.empty())
        arguments.insert(arguments.end(), {"-trace", P("t.jsonl"), "-trace-objects", traceObjects});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    result.run = RunProgram(TOLVA_PLAYER, arguments);
    std::istringstream err(result.run.err);
    for (std::string line; std::getline(err, line);)
        if (ReportsProblem(line))
            result.problems.push_back(line);
    // With no trace file the stream fails to open, the loop ends at once and frames stays empty.
    std::ifstream trace(P("t.jsonl"));
    for (std::string line; std::getline(trace, line);)
    {
        // The document is added before parsing, so a line that does not parse still takes its
        // place and later frames keep their numbers.
        result.frames.emplace_back();
        rapidjson::Document& frame = result.frames.back();
        frame.Parse(line.c_str());
        // The reports whose console line does not say what they are ("Animator.GotoState:
        // State could not be found" is a warning) come with their type in the trace; the test
        // driver's own notes on what it traces are not the game's.
        if (frame.IsObject() && frame.HasMember("problems") && frame["problems"].IsArray())
            for (const rapidjson::Value& problem : frame["problems"].GetArray())
            {
                const std::string message = problem["message"].GetString();
                // A message that ReportsProblem accepts is left to the stderr pass above, which
                // keeps it from being listed twice. The rfind with position 0 tests for a prefix.
                if (!ReportsProblem(message) && message.rfind("-trace-objects: ", 0) != 0 && !SanitizerAllocation(message))
                    result.problems.push_back(std::string(problem["type"].GetString()) + ": " + message);
            }
    }
    return result;
}

void DrawingPlayerTest::SetUp()
{
    GamePlayerTest::SetUp();
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // RunOn reads this flag when it builds the arguments, so it has to be cleared before the first
    // run.
    m_NullDevice = false;
}

std::map<std::string, int> TracedClones(const rapidjson::Document& frame)
{
    std::map<std::string, int> clones;
    // The names keep their "(Clone)" ending, which TracedFrame::Clones adds to the name it is
    // asked for. The frame must have a "clones" object.
    for (const auto& clone : frame["clones"].GetObject())
        clones[clone.name.GetString()] = clone.value.GetInt();
    return clones;
}

TracedFrame<TracedPosition> TracedPositions(const rapidjson::Document& frame, const std::vector<const char*>& names)
{
    TracedFrame<TracedPosition> f;
    for (const char* name : names)
    {
        TracedPosition p;
        if (const rapidjson::Value* position = TracedMember(frame, name, "position"))
        {
            p.present = true;
            p.x = (*position)["x"].GetDouble();
            p.y = (*position)["y"].GetDouble();
        }
        // Stored for untraced names too, with present false and NaN coordinates, which compare
        // unequal to everything.
        f.objects[name] = p;
    }
    f.clones = TracedClones(frame);
    return f;
}

TracedFrame<TracedPose> TracedPoses(const rapidjson::Document& frame, const std::vector<const char*>& names)
{
    TracedFrame<TracedPose> f;
    for (const char* name : names)
    {
        TracedPose pose;
        if (const rapidjson::Value* position = TracedMember(frame, name, "position"))
        {
            pose.x = (*position)["x"].GetDouble();
            pose.y = (*position)["y"].GetDouble();
            pose.z = (*position)["z"].GetDouble();
        }
        // Each member is looked up by itself, so an object traced without a scale still gets its
        // position and state.
        if (const rapidjson::Value* scale = TracedMember(frame, name, "scale"))
            pose.scaleX = (*scale)["x"].GetDouble();
        if (const rapidjson::Value* state = TracedMember(frame, name, "state"))
            pose.state = state->GetInt();
        if (const rapidjson::Value* active = TracedMember(frame, name, "active"))
            pose.active = active->GetBool();
        f.objects[name] = pose;
    }
    f.clones = TracedClones(frame);
    return f;
}

std::vector<TracedFrame<TracedPose>> TracedPosesByFrame(const TracedRun& run, const std::vector<const char*>& names)
{
    // Starts with one empty entry so that the index is the frame number: three traced frames give
    // a size of 4.
    std::vector<TracedFrame<TracedPose>> at(1);
    for (const rapidjson::Document& frame : run.frames)
        at.push_back(TracedPoses(frame, names));
    return at;
}

// The cast gives the signed form that TracedPoses reads with GetInt: a checksum of 0xFFFFFFFF
// becomes -1.
int32_t TracedStateHash(const char* name) { return int32_t(ComputeCRC32(name, std::strlen(name))); }

std::string TraceObjectList(const std::vector<const char*>& names)
{
    std::string list;
    // The names A and B give "A,B". No names give an empty string, which RunOn takes as no
    // tracing.
    for (const char* name : names)
        list += (list.empty() ? "" : ",") + std::string(name);
    return list;
}

void GamePlayerTest::SetUp()
{
    TempFolderFixture::SetUp();
    // Comes after the base SetUp because the new home is a path in the temporary folder.
    UseFreshDataHome();
}


const rapidjson::Value* TracedMember(const rapidjson::Document& frame, const char* object, const char* member)
{
    if (!frame.IsObject() || !frame.HasMember("objects") || !frame["objects"].HasMember(object))
        return nullptr;
    const rapidjson::Value& traced = frame["objects"][object];
    // The pointer leads into the frame's own document and is valid only as long as that document
    // lives unchanged.
    return traced.HasMember(member) ? &traced[member] : nullptr;
}

std::string TracedScene(const rapidjson::Document& frame) { return frame["scene"].GetString(); }

int FirstTracedFrameIn(const TracedRun& run, const char* scene, int from)
{
    // A from of 0 or less starts at frame 1, and one past the last frame finds nothing. No frame
    // has the number 0, so it can stand for not found.
    for (int f = std::max(from, 1); f <= int(run.frames.size()); ++f)
        if (TracedScene(run.frames[size_t(f - 1)]) == scene)
            return f;
    return 0;
}

TracedFlow TracedFlowOf(const rapidjson::Document& frame)
{
    const rapidjson::Value& traced = frame["flow"];
    TracedFlow flow;
    flow.coins = traced["coins"].GetInt();
    flow.progressLevel = traced["progressLevel"].GetInt();
    // Only this list may be missing, and then stays empty; the flow object and its two numbers
    // must be there.
    if (traced.HasMember("completed"))
        for (const auto& name : traced["completed"].GetArray())
            flow.completed.push_back(name.GetString());
    return flow;
}

std::optional<double> TracedNumber(const rapidjson::Document& frame, const char* object, const char* member)
{
    const rapidjson::Value* value = TracedMember(frame, object, member);
    // GetDouble also takes whole numbers, so a traced 3 reads as 3.0; a member that is not a
    // number breaks its precondition.
    return value == nullptr ? std::nullopt : std::optional<double>(value->GetDouble());
}

std::optional<std::string> TracedText(const rapidjson::Document& frame, const char* object, const char* member)
{
    const rapidjson::Value* value = TracedMember(frame, object, member);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value->GetString());
}

int TracedPlayerHealth(const rapidjson::Document& frame)
{
    const rapidjson::Value* player = TracedMember(frame, "Player", "player");
    // The -1 keeps an untraced player apart from one whose health is 0.
    return player == nullptr ? -1 : (*player)["health"].GetInt();
}
} // namespace GameTests
