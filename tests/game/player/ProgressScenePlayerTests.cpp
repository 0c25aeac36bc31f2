// The progress and the object states end to end (tests/game/data/progress.json): one "Map"
// scene with the progress manager (on "GameProgress"), the persistent save manager with two item
// slots (Sword3, Sword1), the level select with three entries, two stage nodes and its save
// notice, and the object states: "Mover" and "Hidden" with ids, a "Crate" prefab, the registry,
// the saver and a MoverProbe that on frame 30 moves Mover to (4, -2.5), hides Hidden and spawns
// a crate at (-3, 2.25). Three runs on one data home, 60 frames of 0.02 s each:
//   1. H goes down on frame 20 and up on 21: the progress is saved, the notice shows; the run's
//      end saves the object states;
//   2. the progress trace equals what run 1 saved from frame 2 on, the objects are back;
//   3. J is released: the progress file is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "GamePlayerRun.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"

namespace GameTests::ProgressScene
{
namespace
{
constexpr int kProgressFrames = 60;
constexpr const char* kProgressTraced = "GameProgress,SaveNotice,Mover,Hidden,Crate(Clone)";

class ProgressScenePlayer : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
        {
            const char* old = std::getenv(name);
            m_Old.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, P("home").c_str(), 1);
        }
        if (!savekit::SaveKitTypeRegistry::initialised)
            savekit::SaveKitInit::Init();
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_Old)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        GamePlayerTest::TearDown();
    }
    // A key down on a frame and up on the next.
    std::string KeyPress(const char* key, int frame, const char* file)
    {
        const std::string path = P(file);
        std::ofstream(path) << "{\"events\": [{\"frame\": " << frame << ", \"key\": {\"name\": \"" << key << "\", \"down\": true}}, {\"frame\": "
                            << frame + 1 << ", \"key\": {\"name\": \"" << key << "\", \"down\": false}}]}";
        return path;
    }
    std::string SavedFile(const char* name) const { return P("home") + "/tolva3d/Documents/" + name; }
    // A reader over the saved file's bytes; null when there is none.
    cilnat::Ref<savekit::SaveKitReader> ReaderOf(const char* name) const
    {
        std::ifstream in(SavedFile(name), std::ios::binary);
        if (!in)
            return nullptr;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        auto stored = cilnat::Array<uint8_t>::New(int32_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), stored->begin());
        return cilnat::NewObject<savekit::SaveKitReader>(stored, cilnat::NewObject<savekit::SaveKitSettings>(savekit::SaveKitSettings::kMemory));
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_Old;
};

std::string ProgressOf(const rapidjson::Document& frame)
{
    const rapidjson::Value* progress = TracedMember(frame, "GameProgress", "progress");
    if (progress == nullptr)
        return std::string();
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    progress->Accept(writer);
    return text.GetString();
}

void ExpectPosition(const rapidjson::Document& frame, const char* object, float x, float y, int index)
{
    const rapidjson::Value* position = TracedMember(frame, object, "position");
    ASSERT_NE(position, nullptr) << object << " frame " << index;
    EXPECT_NEAR((*position)["x"].GetFloat(), x, 1e-5f) << object << " frame " << index;
    EXPECT_NEAR((*position)["y"].GetFloat(), y, 1e-5f) << object << " frame " << index;
    EXPECT_NEAR((*position)["z"].GetFloat(), 0.0f, 1e-5f) << object << " frame " << index;
}

bool ActiveIn(const rapidjson::Document& frame, const char* object)
{
    const rapidjson::Value* active = TracedMember(frame, object, "active");
    return active != nullptr && active->GetBool();
}
} // namespace

TEST_F(ProgressScenePlayer, SavedProgressAndObjectStatesComeBackAndJForgetsTheProgress)
{
    // Run 1: H saves the progress; the run's end saves the object states.
    const TracedRun first = BuildAndRun("progress.json", kProgressFrames, kProgressTraced, {"-input-script", KeyPress("h", 20, "save.json")});
    ASSERT_EQ(first.build.status, 0) << first.build.err;
    ASSERT_EQ(first.run.status, 0) << first.run.err;
    EXPECT_TRUE(first.problems.empty()) << first.problems.front();
    ASSERT_EQ(first.frames.size(), size_t(kProgressFrames));
    for (int f = 0; f < 20; ++f)
        EXPECT_FALSE(ActiveIn(first.frames[size_t(f)], "SaveNotice")) << "frame " << f + 1;
    for (int f = 22; f < kProgressFrames; ++f)
        EXPECT_TRUE(ActiveIn(first.frames[size_t(f)], "SaveNotice")) << "frame " << f + 1;
    EXPECT_EQ(ProgressOf(first.frames[0]),
              R"({"firstCounter":12,"secondCounter":5,"itemLevels":[],"progressTable":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"stageProgress":[],"mapCounter":0})");

    {
        cilnat::Ref<savekit::SaveKitReader> reader = ReaderOf("progress.sav");
        ASSERT_TRUE(reader != nullptr);
        std::vector<std::string> tags;
        auto found = reader->GetTags();
        for (int32_t i = 0; i < found->Count(); ++i)
            tags.push_back((*found)[i]->ToUtf8());
        EXPECT_EQ(tags, (std::vector<std::string>{"first", "second", "items", "table", "stages", "map"}));
        EXPECT_EQ(reader->Read<int32_t>(System::String::New("first")), 12);
        EXPECT_EQ(reader->Read<int32_t>(System::String::New("map")), 6);
        auto items = reader->ReadArray<int32_t>(System::String::New("items"));
        EXPECT_EQ((std::vector<int32_t>(items->begin(), items->end())), (std::vector<int32_t>{2, 0})) << "Sword3 and Sword1";
        auto table = reader->Read2DArray<int32_t>(System::String::New("table"));
        ASSERT_EQ(table->GetLength(0), 10);
        const int32_t rows[3][3] = {{1, 1, 4}, {0, 1, 9}, {0, 0, 0}};
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_EQ((*table)(r, c), rows[r][c]) << r << "," << c;
        reader->Dispose();
    }
    ASSERT_TRUE(std::filesystem::exists(SavedFile("objects.sav")));

    // Run 2: the progress as saved from frame 2 on; the objects as the probe left them.
    const TracedRun second = BuildAndRun("progress.json", kProgressFrames, kProgressTraced);
    ASSERT_EQ(second.run.status, 0) << second.run.err;
    EXPECT_TRUE(second.problems.empty()) << second.problems.front();
    ASSERT_EQ(second.frames.size(), size_t(kProgressFrames));
    const std::string saved =
        R"({"firstCounter":12,"secondCounter":5,"itemLevels":[2,0],"progressTable":[1,1,4,0,1,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"stageProgress":[0,1],"mapCounter":6})";
    EXPECT_EQ(ProgressOf(first.frames.back()), R"({"firstCounter":12,"secondCounter":5,"itemLevels":[2,0],"progressTable":[1,1,4,0,1,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"stageProgress":[0,1],"mapCounter":0})")
        << "run 1 writes the map's counter without keeping it, and its nodes' entries (the second at 1)";
    for (int f = 1; f < kProgressFrames; ++f)
        EXPECT_EQ(ProgressOf(second.frames[size_t(f)]), saved) << "frame " << f + 1;
    for (int f = 0; f < 29; ++f)
    {
        const rapidjson::Document& frame = second.frames[size_t(f)];
        ExpectPosition(frame, "Mover", 4.0f, -2.5f, f + 1);
        EXPECT_FALSE(ActiveIn(frame, "Hidden")) << "frame " << f + 1;
        EXPECT_TRUE(ActiveIn(frame, "Crate(Clone)")) << "frame " << f + 1;
        ExpectPosition(frame, "Crate(Clone)", -3.0f, 2.25f, f + 1);
        ASSERT_TRUE(frame.HasMember("clones"));
        EXPECT_EQ(frame["clones"]["Crate(Clone)"].GetInt(), 1) << "frame " << f + 1;
    }
    EXPECT_EQ(second.frames.back()["clones"]["Crate(Clone)"].GetInt(), 2) << "the probe's own crate on frame 30";

    // Run 3: J released forgets the progress.
    const TracedRun third = BuildAndRun("progress.json", kProgressFrames, kProgressTraced, {"-input-script", KeyPress("j", 10, "reset.json")});
    ASSERT_EQ(third.run.status, 0) << third.run.err;
    EXPECT_TRUE(third.problems.empty()) << third.problems.front();
    EXPECT_FALSE(std::filesystem::exists(SavedFile("progress.sav")));
    EXPECT_TRUE(std::filesystem::exists(SavedFile("objects.sav")));
}
} // namespace GameTests::ProgressScene
