/*
 * Turns a SavedProgress into a save made by the game's own writer, and builds the input script
 * text that taps from the title to a level and then plays it. The levels won before a level and
 * the tap that picks it both come from kHubPicks, so save and route agree on the hub's order. The
 * save has to be on disk before the game starts; the route's text comes first and the level's
 * events are appended to it, which works because the route has no leading comma and each level
 * event brings its own.
 */
#include "GameRoutes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "game/flow/ProgressSave.h"
#include "game/util/GameText.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"

namespace GameTests
{
bool SaveGameProgress(const std::string& documents, const SavedProgress& progress)
{
    if (!savekit::SaveKitTypeRegistry::initialised)
        savekit::SaveKitInit::Init();
    // Creates missing parent folders too, and accepts a folder that already exists.
    std::filesystem::create_directories(documents);
    // This path is shared by the whole process, so it points at the test's folder only for the
    // write and is emptied again below, whether or not the write succeeded.
    savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(documents);
    Game::ProgressRecords records;
    records.areas = cilnat::Array<bool>::New(int32_t(progress.areas.size()));
    for (size_t i = 0; i < progress.areas.size(); ++i)
        (*records.areas)[int32_t(i)] = progress.areas[i];
    records.weaponLevels = cilnat::Array<int32_t>::New(int32_t(progress.weaponLevels.size()));
    for (size_t i = 0; i < progress.weaponLevels.size(); ++i)
        (*records.weaponLevels)[int32_t(i)] = progress.weaponLevels[i];
    auto done = [&](const std::string& level) {
        for (const std::string& completed : progress.completedLevels)
            if (completed == level)
                return true;
        return false;
    };
    // Each level gets an entry, won or not: with only "Level1" completed, Level1 maps to true and
    // Level2 to false. A completed name that is in neither loop below is left out of the save.
    records.completion = System::Collections::Generic::Dictionary<cilnat::Ref<System::String>, bool>::New();
    for (int level = 1; level <= Game::Text::kOrdinaryLevelCount; ++level)
        records.completion->Add(System::String::New("Level" + std::to_string(level)), done("Level" + std::to_string(level)));
    for (const char* level : {Game::Text::kStageFiveLevel, Game::Text::kGateFourLevel, Game::Text::kGateThreeLevel,
                              Game::Text::kGateTwoLevel, Game::Text::kClosingScene})
        records.completion->Add(System::String::New(level), done(level));
    records.coins = progress.coins;
    records.progressLevel = progress.progressLevel;
    records.counts = cilnat::Array<int32_t>::New(0);
    const bool written = Game::WriteProgress(records);
    savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
    return written;
}

namespace
{
// Two events without a comma at either end: the touch begins on the frame and ends on the next, so
// Tap(140, 667, 335) presses on 140 and lifts on 141. Callers put the comma between taps.
std::string Tap(int frame, int x, int y)
{
    return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 0, \"phase\": \"began\", \"x\": " + std::to_string(x) +
           ", \"y\": " + std::to_string(y) + "}},\n{\"frame\": " + std::to_string(frame + 1) +
           ", \"touch\": {\"id\": 0, \"phase\": \"ended\"}}";
}
} // namespace

// Collects table entries until it meets the level: "Level3" gives Level1 and Level2, and "Level1"
// gives an empty list.
std::vector<std::string> LevelsBefore(const std::string& level)
{
    std::vector<std::string> won;
    for (const HubPick& pick : kHubPicks)
    {
        if (level == pick.level)
            return won;
        won.push_back(pick.level);
    }
    throw std::invalid_argument("the hub has no pick button for " + level);
}

std::string RouteToLevelEvents(const std::string& level, bool firstPlay)
{
    const HubPick* pick = nullptr;
    for (const HubPick& p : kHubPicks)
        if (level == p.level)
            pick = &p;
    if (pick == nullptr)
        throw std::invalid_argument("the hub has no pick button for " + level);
    std::string events = Tap(140, kTitlePlayX, kTitlePlayY);
    if (firstPlay)
        events += ",\n" + Tap(180, kFirstPlayCardX, kFirstPlayCardY);
    events += ",\n" + Tap(240, pick->x, pick->y) + ",\n" + Tap(250, kHubGoX, kHubGoY);
    return events;
}

std::string LevelScriptEvents(const char* file, int until)
{
    std::ifstream in(std::string(TOLVA_TEST_DATA_DIR) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document script;
    script.Parse(text.str().c_str());
    std::string events;
    // A file that could not be opened leaves the text empty, which is a parse error, so it ends
    // here too.
    if (script.HasParseError() || !script.HasMember("events"))
        return events;
    for (rapidjson::Value& event : script["events"].GetArray())
    {
        // The bound is exclusive: with until 313 an event on frame 312 stays and one on 313 goes,
        // leaving that frame to the caller's own keys.
        if (event["frame"].GetInt() >= until)
            continue;
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        event.Accept(writer);
        events += ",\n" + std::string(buffer.GetString());
    }
    return events;
}
} // namespace GameTests
