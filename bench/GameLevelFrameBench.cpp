// The game's first level as a player plays it, against the engine's share of the same frames.
// Both sides are Data folders the data builder makes from tools/game/game.json (its includes
// taken in) with Level1 as the first scene and the splash off (every frame is the level's); the
// baseline has every component of a script of "GameScripts.dll" disabled, so it keeps the
// level's objects, renderers, bodies and animators but runs none of the game's behaviours; the
// default-quality side is the game without its quality levels (the engine's default level, with
// 2x multisampling). Each side runs as the player program for 600 frames with a fixed frame time
// (-fixed-frame-time 0.02) under the same input script, once on the null graphics device and
// once on Mesa's OpenGL ES (llvmpipe, presenting every frame as a window would); the summary
// gives the mean and 99th-percentile main-thread time per frame. Reported per device: the
// game's, the baseline's and the default quality's figures, the game-to-baseline and
// game-to-default-quality ratios, and the Mesa-to-null ratio of the game and the baseline;
// "game_exceptions" counts the exception lines of the game's runs (a fault of the play).
// The second benchmark does the same for Level8, the busiest level, under its scripted win
// (tests/game/data/win_level8.json, 0.1 s frames, through the floater's flight), game against
// baseline only, once per device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ProgramRuns.h"
#include "datatools/DescriptionIncludes.h"
#include "datatools/DescriptionKinds.h"
#include "datatools/DescriptionParser.h"

namespace
{
using bench::ReadWholeFile;
using bench::SpawnProgram;
using bench::WaitForProgram;
constexpr const char* kGameImage = "GameScripts.dll";

// A level played from the player's start: the scene, the frames, the fixed frame time and the
// input script.
struct LevelPlay
{
    const char* level;
    int frames;
    const char* frameTime;
    std::string script;
};

struct FrameCost
{
    double meanMs = -1;
    double percentile99Ms = -1;
    int exceptions = 0;
};

rapidjson::Value* Member(rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// The object's "fields", made when missing.
rapidjson::Value& Fields(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator)
{
    if (rapidjson::Value* fields = Member(object, "fields"); fields != nullptr && fields->IsObject())
        return *fields;
    object.RemoveMember("fields");
    object.AddMember("fields", rapidjson::Value(rapidjson::kObjectType), allocator);
    return object["fields"];
}

void SetFalse(rapidjson::Value& fields, const char* name, rapidjson::Document::AllocatorType& allocator)
{
    fields.RemoveMember(name);
    fields.AddMember(rapidjson::Value(name, allocator), rapidjson::Value(false), allocator);
}

// Moves the array's entry at `index` to the front, keeping the others' order.
void MoveToFront(rapidjson::Value& array, rapidjson::SizeType index)
{
    for (rapidjson::SizeType i = index; i > 0; --i)
        array[i].Swap(array[i - 1]);
}

// The game's description with the level first in the build settings' scenes and in its scene
// list (the player starts in the first), the splash off, the sounds found from wherever the
// variant is written; with `behavioursOff` every game script component disabled, with
// `defaultQuality` the quality settings left at the engine's defaults. Empty and an error when
// the description is not what this expects.
std::string MakeVariant(const char* level, bool behavioursOff, bool defaultQuality, std::string& error)
{
    const std::string text = ReadWholeFile(TOLVA_GAME_DESCRIPTION);
    rapidjson::Document d;
    DescriptionIncludes includes;
    DescriptionKinds kinds;
    // The variant is written elsewhere, so its parts are taken in now, and its placements written
    // out so that its script components are found on the objects.
    if (!ParseDescription(text.data(), text.size(), d, error) ||
        !includes.Expand(d, std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path().string(), error) ||
        !kinds.Expand(d, error) || !d.IsObject())
    {
        error = "the game's description does not read: " + error;
        return std::string();
    }
    auto& allocator = d.GetAllocator();
    rapidjson::Value* managers = Member(d, "managers");
    rapidjson::Value* scenes = Member(d, "scenes");
    if (managers == nullptr || !managers->IsArray() || scenes == nullptr || !scenes->IsArray())
    {
        error = "the description has no managers or scenes";
        return std::string();
    }
    bool moved = false;
    for (rapidjson::Value& manager : managers->GetArray())
    {
        const rapidjson::Value* kind = Member(manager, "class");
        if (kind == nullptr || !kind->IsString())
            continue;
        if (std::string(kind->GetString()) == "PlayerSettings")
            SetFalse(Fields(manager, allocator), "m_ShowTolvaSplashScreen", allocator);
        if (defaultQuality && std::string(kind->GetString()) == "QualitySettings")
            manager.RemoveMember("fields");
        if (std::string(kind->GetString()) != "BuildSettings")
            continue;
        rapidjson::Value* paths = Member(Fields(manager, allocator), "scenes");
        if (paths == nullptr || !paths->IsArray() || paths->Size() != scenes->Size())
            break;
        for (rapidjson::SizeType i = 0; i < paths->Size() && !moved; ++i)
            if ((*paths)[i].IsString() && std::string((*paths)[i].GetString()) == level)
            {
                MoveToFront(*paths, i);
                MoveToFront(*scenes, i);
                moved = true;
            }
    }
    if (!moved)
    {
        error = std::string("the build settings do not list ") + level + " once for each scene";
        return std::string();
    }
    // Resource files are named from the description's folder.
    const std::filesystem::path base = std::filesystem::path(TOLVA_GAME_DESCRIPTION).parent_path();
    if (rapidjson::Value* resources = Member(d, "resources"); resources != nullptr && resources->IsArray())
        for (rapidjson::Value& resource : resources->GetArray())
            if (rapidjson::Value* file = Member(resource, "file"); file != nullptr && file->IsString())
                file->SetString((base / file->GetString()).string().c_str(), allocator);
    if (behavioursOff)
    {
        std::set<std::string> gameScripts;
        if (rapidjson::Value* assets = Member(d, "assets"); assets != nullptr && assets->IsArray())
            for (rapidjson::Value& asset : assets->GetArray())
            {
                const rapidjson::Value* kind = Member(asset, "class");
                const rapidjson::Value* name = Member(asset, "name");
                rapidjson::Value* fields = Member(asset, "fields");
                const rapidjson::Value* image = fields != nullptr ? Member(*fields, "m_AssemblyName") : nullptr;
                if (kind != nullptr && kind->IsString() && std::string(kind->GetString()) == "MonoScript" && name != nullptr &&
                    name->IsString() && image != nullptr && image->IsString() && std::string(image->GetString()) == kGameImage)
                    gameScripts.insert(name->GetString());
            }
        int disabled = 0;
        std::vector<rapidjson::Value*> lists;
        for (rapidjson::Value& scene : scenes->GetArray())
            lists.push_back(Member(scene, "objects"));
        lists.push_back(Member(d, "prefabs"));
        for (rapidjson::Value* objects : lists)
            if (objects != nullptr && objects->IsArray())
                for (rapidjson::Value& object : objects->GetArray())
                    if (rapidjson::Value* components = Member(object, "components"); components != nullptr && components->IsArray())
                        for (rapidjson::Value& component : components->GetArray())
                        {
                            const rapidjson::Value* script = Member(component, "script");
                            if (script != nullptr && script->IsString() && gameScripts.count(script->GetString()) != 0)
                            {
                                SetFalse(Fields(component, allocator), "m_Enabled", allocator);
                                ++disabled;
                            }
                        }
        if (disabled == 0)
        {
            error = "the description has no game script components";
            return std::string();
        }
    }
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    d.Accept(writer);
    return out.GetString();
}

// The variant's Data folder in the bench's folder; empty on failure, with the reason.
std::string BuildVariant(const std::string& folder, const char* level, const char* name, bool behavioursOff, bool defaultQuality,
                         std::string& error)
{
    const std::string description = MakeVariant(level, behavioursOff, defaultQuality, error);
    if (description.empty())
        return std::string();
    const std::string path = folder + "/" + name + ".json";
    std::ofstream(path, std::ios::binary) << description;
    const std::string data = folder + "/" + name + "/Data";
    const std::string errors = folder + "/build.err";
    if (WaitForProgram(SpawnProgram({TOLVA_DATABUILD, "--metadata-tool", TOLVA_METADATA_TOOL, path, data}, errors)) != 0)
    {
        error = "the data builder failed on the " + std::string(name) + " variant: " + ReadWholeFile(errors);
        return std::string();
    }
    return data;
}

// The run through the level: Right held from frame 2 to 420 (over the coins, the spring pad,
// the hazard and the foe, over the block to the goal), Space pressed every 50 frames up to 360,
// Return pressed every 30 frames (the shots at the foe); after the goal the results tally runs
// without input.
constexpr const char* kFirstLevel = "Assets/Scenes/Level1.tolva";
std::string PlayScript()
{
    std::string events = R"({"frame": 2, "key": {"name": "right", "down": true}})";
    auto key = [&events](int frame, const char* name, bool down) {
        events += ",\n  {\"frame\": " + std::to_string(frame) + ", \"key\": {\"name\": \"" + name + "\", \"down\": " +
                  (down ? "true" : "false") + "}}";
    };
    for (int frame = 20; frame < 360; frame += 10)
    {
        if (frame % 50 == 0)
            key(frame, "space", true);
        if (frame % 50 == 10)
            key(frame, "space", false);
        if (frame % 30 == 0)
            key(frame, "return", true);
        if (frame % 30 == 10)
            key(frame, "return", false);
    }
    key(420, "right", false);
    return "{\"events\": [\n  " + events + "]}\n";
}

int CountLines(const std::string& log, const std::string& word)
{
    int count = 0;
    for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + word.size()))
        ++count;
    return count;
}

// One run of the level; the summary's ", CPU per frame: mean <m> ms, 99th percentile <p> ms".
// Each run starts on an empty data home (no progress saved), as a fresh install has it.
FrameCost RunLevel(const LevelPlay& play, const std::string& data, bool mesa, const std::string& folder, std::string& error)
{
    const std::string home = folder + "/home";
    std::filesystem::remove_all(home);
    std::vector<std::string> arguments = {TOLVA_PLAYER, "-data", data, "-fixed-frame-time", play.frameTime,
                                          "-frames", std::to_string(play.frames), "-input-script", folder + "/play.json"};
    // Batch mode presents no frames: on Mesa the frames are presented, so their drawing is paid.
    if (!mesa)
        arguments.insert(arguments.end(), {"-batchmode", "-null-gfx-device"});
    const std::string errors = folder + "/player.err";
    FrameCost cost;
    const int status = WaitForProgram(SpawnProgram(arguments, errors, {"XDG_DATA_HOME=" + home, "GALLIUM_DRIVER=llvmpipe"}));
    const std::string log = ReadWholeFile(errors);
    const size_t at = log.find("CPU per frame: mean ");
    if (status != 0 || log.find(std::string("First scene: ") + play.level) == std::string::npos || at == std::string::npos ||
        std::sscanf(log.c_str() + at, "CPU per frame: mean %lf ms, 99th percentile %lf ms", &cost.meanMs, &cost.percentile99Ms) != 2)
    {
        error = "a player run on " + data + (mesa ? " (Mesa)" : " (null device)") + " failed: " + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return FrameCost();
    }
    cost.exceptions = CountLines(log, "Exception: ");
    return cost;
}

struct Totals
{
    double mean = 0, percentile99 = 0;
    void Add(const FrameCost& cost)
    {
        mean += cost.meanMs;
        percentile99 += cost.percentile99Ms;
    }
};

// The benchmark's rounds: each runs every side on the null device and then on Mesa, starting
// with another side each round so no side always runs first. Per device the sides' totals and
// the game's (side 0's) exception lines; the rounds run, or the count so far with the
// benchmark skipped when a run failed.
long RunRounds(benchmark::State& state, const LevelPlay& play, const std::vector<std::string>& sides, const std::string& folder,
               std::vector<Totals> (&totals)[2], int& exceptions)
{
    const size_t count = sides.size();
    totals[0].assign(count, Totals());
    totals[1].assign(count, Totals());
    long rounds = 0;
    std::string error;
    for (auto _ : state)
    {
        std::vector<FrameCost> cost[2] = {std::vector<FrameCost>(count), std::vector<FrameCost>(count)};
        bool failed = false;
        for (int device = 0; device < 2 && !failed; ++device)
            for (size_t k = 0; k < count && !failed; ++k)
            {
                const size_t side = size_t(rounds + long(k)) % count;
                cost[device][side] = RunLevel(play, sides[side], device == 1, folder, error);
                failed = cost[device][side].meanMs < 0;
            }
        if (failed)
        {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int device = 0; device < 2; ++device)
            for (size_t side = 0; side < count; ++side)
                totals[device][side].Add(cost[device][side]);
        exceptions += cost[0][0].exceptions + cost[1][0].exceptions;
        ++rounds;
    }
    return rounds;
}

void BM_GameLevelFramesAgainstEngineShare(benchmark::State& state)
{
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    std::string error;
    const LevelPlay play{kFirstLevel, 600, "0.02", PlayScript()};
    const std::string game = BuildVariant(folder, play.level, "game", false, false, error);
    const std::string baseline = game.empty() ? std::string() : BuildVariant(folder, play.level, "baseline", true, false, error);
    const std::string ultra = baseline.empty() ? std::string() : BuildVariant(folder, play.level, "default_quality", false, true, error);
    if (game.empty() || baseline.empty() || ultra.empty())
    {
        state.SkipWithError(error.c_str());
        std::filesystem::remove_all(folder);
        return;
    }
    std::ofstream(folder + "/play.json", std::ios::binary) << play.script;
    // Per device (0 null, 1 Mesa) and side (0 game, 1 baseline, 2 default quality): the totals.
    const std::vector<std::string> sides = {game, baseline, ultra};
    std::vector<Totals> totals[2];
    int exceptions = 0;
    const long rounds = RunRounds(state, play, sides, folder, totals, exceptions);
    if (rounds > 0)
    {
        const double n = double(rounds);
        const char* prefixes[2] = {"null_", "mesa_"};
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        for (int device = 0; device < 2; ++device)
        {
            const std::string p = prefixes[device];
            const Totals& g = totals[device][0];
            const Totals& b = totals[device][1];
            const Totals& u = totals[device][2];
            state.counters[p + "game_us"] = g.mean * 1000.0 / n;
            state.counters[p + "base_us"] = b.mean * 1000.0 / n;
            state.counters[p + "default_quality_us"] = u.mean * 1000.0 / n;
            state.counters[p + "ratio"] = ratio(g.mean, b.mean);
            state.counters[p + "quality_ratio"] = ratio(g.mean, u.mean);
            state.counters[p + "game_p99_us"] = g.percentile99 * 1000.0 / n;
            state.counters[p + "base_p99_us"] = b.percentile99 * 1000.0 / n;
            state.counters[p + "default_quality_p99_us"] = u.percentile99 * 1000.0 / n;
            state.counters[p + "p99_ratio"] = ratio(g.percentile99, b.percentile99);
            state.counters[p + "quality_p99_ratio"] = ratio(g.percentile99, u.percentile99);
        }
        state.counters["mesa_to_null_game"] = ratio(totals[1][0].mean, totals[0][0].mean);
        state.counters["mesa_to_null_base"] = ratio(totals[1][1].mean, totals[0][1].mean);
        state.counters["game_exceptions"] = double(exceptions) / (2.0 * n);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GameLevelFramesAgainstEngineShare)->Iterations(3)->Unit(benchmark::kMillisecond);

// Level8 under its scripted win, its frames counted from the level's first, which is the
// player's first here: the game against the baseline, on the null device and on Mesa.
void BM_Level8FramesAgainstEngineShare(benchmark::State& state)
{
    char pattern[] = "/tmp/tolva-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    const LevelPlay play{"Assets/Scenes/Level8.tolva", 760, "0.1", ReadWholeFile(TOLVA_LEVEL_SCRIPTS "/win_level8.json")};
    std::string error;
    const std::string game = play.script.empty() ? std::string() : BuildVariant(folder, play.level, "game", false, false, error);
    const std::string baseline = game.empty() ? std::string() : BuildVariant(folder, play.level, "baseline", true, false, error);
    if (baseline.empty())
    {
        state.SkipWithError(play.script.empty() ? "no win_level8.json" : error.c_str());
        std::filesystem::remove_all(folder);
        return;
    }
    std::ofstream(folder + "/play.json", std::ios::binary) << play.script;
    const std::vector<std::string> sides = {game, baseline};
    std::vector<Totals> totals[2];
    int exceptions = 0;
    const long rounds = RunRounds(state, play, sides, folder, totals, exceptions);
    if (rounds > 0)
    {
        const double n = double(rounds);
        const char* prefixes[2] = {"null_", "mesa_"};
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        for (int device = 0; device < 2; ++device)
        {
            const std::string p = prefixes[device];
            const Totals& g = totals[device][0];
            const Totals& b = totals[device][1];
            state.counters[p + "game_us"] = g.mean * 1000.0 / n;
            state.counters[p + "base_us"] = b.mean * 1000.0 / n;
            state.counters[p + "ratio"] = ratio(g.mean, b.mean);
            state.counters[p + "game_p99_us"] = g.percentile99 * 1000.0 / n;
            state.counters[p + "base_p99_us"] = b.percentile99 * 1000.0 / n;
            state.counters[p + "p99_ratio"] = ratio(g.percentile99, b.percentile99);
        }
        state.counters["game_exceptions"] = double(exceptions) / (2.0 * n);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Level8FramesAgainstEngineShare)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
