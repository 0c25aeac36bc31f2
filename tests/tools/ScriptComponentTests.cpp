// Script components from a description: every kind of script field is built, loads in the
// test player (the player program with the test script module) and reads back exactly in the
// script's Awake; bad script descriptions are refused with the description's JSON path and
// leave no Data folder; the bundled sample shows its scripts at work through scripts/run-player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "DataTestScripts.h"
#include "cilnat/Runtime.h"
#include "datatools/DataBuilder.h"
#include "support/ProgramRun.h"
#include "support/SampleDescription.h"
#include "support/TempFolder.h"

namespace
{
// The classes this process describes are those the test player registers.
const bool gTestImages = (cilnat::SetBuildImagesHook(&DataTestScripts::RegisterTestBuildScriptImages), true);

const char* const kScene = R"({
  "objects": [
    {"name": "Partner", "components": [{"class": "MonoBehaviour", "script": "FieldKinds", "fields": {"count": 42}}]},
    {"name": "Holder", "components": [{"class": "MonoBehaviour", "script": "FieldKinds", "fields": {
      "count": 7, "big": -9000000000, "small": 200, "ratio": 0.25, "precise": 2.125, "flag": true,
      "label": "h\u00e9llo \"q\"", "direction": 5, "offset": [1.5, -2], "target": {"x": 1, "y": 2, "z": 3},
      "tint": {"r": 0.5, "g": 0.25, "b": 1, "a": 0.75}, "area": [10, 20, 30, 40],
      "numbers": [3, 1, 2], "names": ["a", "b"],
      "waypoints": [{"label": "start", "position": [0, 0, 0], "wait": 0.5},
                    {"label": "end", "position": [4, 0.5, 0], "wait": 1}],
      "other": "Target", "otherTransform": {"component": "Transform", "of": "Target"}, "partner": "Partner", "notes": "Notes"}}]},
    {"name": "Target", "parent": "Holder"}
  ],
  "assets": [
    {"name": "FieldKinds", "class": "MonoScript",
     "fields": {"m_ClassName": "FieldKinds", "m_AssemblyName": "DataTestScripts.dll"}},
    {"name": "Notes", "class": "TextAsset", "fields": {"m_Script": "some notes"}}
  ]
})";

class ScriptComponentTest : public TempFolderFixture
{
protected:
    // The sample's managers with the given scene.
    static std::string Description(const std::string& scene)
    {
        rapidjson::Document description;
        description.Parse(ReadSampleDescriptionWithoutSplash().c_str());
        rapidjson::Document replacement(&description.GetAllocator());
        replacement.Parse(scene.c_str());
        EXPECT_FALSE(replacement.HasParseError());
        description["scenes"].Clear();
        description["scenes"].PushBack(rapidjson::Value(replacement, description.GetAllocator()), description.GetAllocator());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        description.Accept(writer);
        return buffer.GetString();
    }

    // Built in this process, with the metadata of this process's classes (the test player's).
    bool Build(const std::string& description, std::string& error)
    {
        WriteFile("description.json", description);
        if (!BuildDataFolder(P("description.json"), P("Data"), "", error))
            return false;
        std::filesystem::create_directories(P("Data/Managed"));
        return cilnat::WriteMetadataFile(P("Data/Managed/global-metadata.dat").c_str());
    }
};
} // namespace

TEST_F(ScriptComponentTest, EveryFieldKindReadsBackInTheScriptsAwake)
{
    std::string error;
    ASSERT_TRUE(Build(Description(kScene), error)) << error;
    const ProgramRun run = RunProgram(TOLVA_TEST_PLAYER, {"-data", P("Data"), "-frames", "2", "-batchmode", "-null-gfx-device"});
    ASSERT_EQ(run.status, 0) << run.err;
    const char* const expected =
        "FieldKinds count=7 big=-9000000000 small=200 ratio=0.25 precise=2.125 flag=True label=h\xc3\xa9llo \"q\" direction=5 "
        "offset=1.5,-2 target=1,2,3 tint=0.5,0.25,1,0.75 area=10,20,30,40 numbers=3,1,2 names=a,b "
        "waypoints=start@0,0,0/0.5;end@4,0.5,0/1 other=Target otherTransform=Target(same) partner=Partner/42 notes=Notes\n";
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    // Nothing the scripts' classes or fields needed went missing on the way.
    EXPECT_EQ(run.err.find("is missing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Unable to find type [TolvaEngine.CoreModule.dll]TolvaEngine.Object"), std::string::npos) << run.err;

    // The script component's script and the asset lie in sharedassets0: level0 refers to them
    // through that file.
    const ProgramRun scene = RunProgram(TOLVA_SFINSPECT, {P("Data/level0")});
    EXPECT_NE(scene.out.find("externals: 1\n  [1] sharedassets0.assets type 0"), std::string::npos) << scene.out;
    EXPECT_NE(scene.out.find("m_Script PPtr<MonoScript> = (file 1, path 2)"), std::string::npos) << scene.out;
    // The script manager lists the script and the build's assemblies.
    const ProgramRun managers = RunProgram(TOLVA_SFINSPECT, {P("Data/globalgamemanagers")});
    EXPECT_NE(managers.out.find("object 6: MonoManager (class 116)\n  m_Scripts[0] PPtr<MonoScript> = (file 1, path 2)\n"
                                "  m_AssemblyNames[0] string = \"TolvaEngine.dll\"\n"),
              std::string::npos)
        << managers.out;
    EXPECT_NE(managers.out.find("string = \"DataTestScripts.dll\""), std::string::npos) << managers.out;
}

// A script field may refer to a script component described anywhere in the scene: "First"
// refers forward to "Second", "Second" forward to "Third", and "Third" back to "First". Every
// reference reaches its component with that component's own data read in. Plain objects
// between "First" and "Second" put them in different blocks of the scene file.
TEST_F(ScriptComponentTest, ScriptFieldsReachScriptComponentsDescribedLater)
{
    std::string fillers;
    for (int i = 0; i < 300; ++i)
        fillers += "{\"name\": \"Filler " + std::to_string(i) + "\"},";
    std::string scene = R"({
      "objects": [
        {"name": "First", "components": [{"class": "MonoBehaviour", "script": "FieldKinds",
          "fields": {"count": 1, "partner": "Second"}}]},
        FILLERS
        {"name": "Second", "components": [{"class": "MonoBehaviour", "script": "FieldKinds",
          "fields": {"count": 2, "partner": "Third"}}]},
        {"name": "Third", "components": [{"class": "MonoBehaviour", "script": "FieldKinds",
          "fields": {"count": 3, "partner": "First"}}]}
      ],
      "assets": [{"name": "FieldKinds", "class": "MonoScript",
                  "fields": {"m_ClassName": "FieldKinds", "m_AssemblyName": "DataTestScripts.dll"}}]
    })";
    scene.replace(scene.find("FILLERS"), strlen("FILLERS"), fillers);
    std::string error;
    ASSERT_TRUE(Build(Description(scene), error)) << error;
    ASSERT_GT(std::filesystem::file_size(P("Data/level0")), 4 * 7168u) << "the scene spans several blocks";
    const ProgramRun run = RunProgram(TOLVA_TEST_PLAYER, {"-data", P("Data"), "-frames", "2", "-batchmode", "-null-gfx-device"});
    ASSERT_EQ(run.status, 0) << run.err;
    const struct
    {
        const char* holder;
        const char* partner;
    } cases[] = {{"count=1 ", " partner=Second/2 "}, {"count=2 ", " partner=Third/3 "}, {"count=3 ", " partner=First/1 "}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.holder);
        const size_t start = run.err.find(std::string("FieldKinds ") + c.holder);
        ASSERT_NE(start, std::string::npos) << run.err;
        const std::string line = run.err.substr(start, run.err.find('\n', start) - start);
        EXPECT_NE(line.find(c.partner), std::string::npos) << line;
    }
}

TEST_F(ScriptComponentTest, BadScriptDescriptionsAreRefusedWithTheirPath)
{
    const struct
    {
        const char* name;
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"wrong type", "\"count\": 7", "\"count\": \"seven\"",
         "scenes[0].objects[1].components[0].fields.count: expected an integer for the \"int\" field"},
        {"undeclared field", "\"count\": 7", "\"counter\": 7",
         "scenes[0].objects[1].components[0].fields.counter: unknown field \"counter\" of the script class \"FieldKinds\""},
        {"nested wrong type", "\"wait\": 0.5", "\"wait\": true",
         "scenes[0].objects[1].components[0].fields.waypoints[0].wait: expected a number for the \"float\" field"},
        {"missing class", "\"m_ClassName\": \"FieldKinds\"", "\"m_ClassName\": \"FieldKind\"",
         "scenes[0].assets[0].fields.m_ClassName: no class \"FieldKind\" in \"DataTestScripts.dll\""},
        {"missing script asset", "\"script\": \"FieldKinds\", \"fields\": {\"count\": 42}",
         "\"script\": \"Nowhere\", \"fields\": {\"count\": 42}",
         "scenes[0].objects[0].components[0].script: no object named \"Nowhere\" in the description"},
        {"unknown reference", "\"other\": \"Target\"", "\"other\": \"Elsewhere\"",
         "scenes[0].objects[1].components[0].fields.other: no object named \"Elsewhere\" in the description"},
        {"not a component class", "\"m_ClassName\": \"FieldKinds\"", "\"m_ClassName\": \"Waypoint\"",
         "scenes[0].objects[0].components[0].script: \"FieldKinds\" is not a script component class"},
        {"not a script", "\"script\": \"FieldKinds\", \"fields\": {\"count\": 42}", "\"script\": \"Notes\", \"fields\": {\"count\": 42}",
         "scenes[0].objects[0].components[0].script: \"Notes\" is a TextAsset, not a MonoScript"},
        {"no such component", "\"component\": \"Transform\"", "\"component\": \"Light\"",
         "scenes[0].objects[1].components[0].fields.otherTransform: \"Target\" is a GameObject without a component, not a Light"},
        {"two transforms", "\"name\": \"Target\", \"parent\": \"Holder\"",
         "\"name\": \"Target\", \"parent\": \"Holder\", \"transform\": {}, \"rectTransform\": {}",
         "scenes[0].objects[2]: a game object has one transform: \"transform\" or \"rectTransform\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string scene = kScene;
        const size_t at = scene.find(c.from);
        ASSERT_NE(at, std::string::npos);
        scene.replace(at, strlen(c.from), c.to);
        std::string error;
        EXPECT_FALSE(Build(Description(scene), error));
        EXPECT_EQ(error, c.error);
        // Nothing is left behind: no Data folder, no temporary folder.
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_Root))
            entries += e.path().filename() != "description.json" ? 1 : 0;
        EXPECT_EQ(entries, 0);
    }
}

TEST_F(ScriptComponentTest, BuiltInResourcesAreReferencedInTheirOwnFile)
{
    std::string description = Description(R"({"objects": []})");
    const std::string from = "{\"class\":\"GraphicsSettings\"}";
    ASSERT_NE(description.find(from), std::string::npos);
    description.replace(description.find(from), from.size(),
                        "{\"class\": \"GraphicsSettings\", \"fields\": {\"m_CustomRenderPipeline\": "
                        "{\"builtin\": \"GameSkin/GameSkin.guiskin\"}}}");
    std::string error;
    ASSERT_TRUE(Build(description, error)) << error;
    const ProgramRun managers = RunProgram(TOLVA_SFINSPECT, {P("Data/globalgamemanagers")});
    EXPECT_NE(managers.out.find("  m_CustomRenderPipeline PPtr<MonoBehaviour> = (file 1, path 11000)\n"), std::string::npos)
        << managers.out;
    EXPECT_NE(managers.out.find("externals: 1\n  [1] library/tolva default resources type 0"), std::string::npos) << managers.out;

    description.replace(description.find("GameSkin.guiskin"), strlen("GameSkin.guiskin"), "Missing.guiskin");
    EXPECT_FALSE(Build(description, error));
    EXPECT_EQ(error, "managers[4].fields.m_CustomRenderPipeline: no built-in resource \"GameSkin/Missing.guiskin\" of class "
                     "\"MonoBehaviour\"");
}

// What `make run ARGS="-data build/sample/Data -frames 180"` shows: scripts/run-player starts the
// player on the bundled sample, whose first scene starts when the engine splash's 2 s logo ends (its half-second fade
// goes on over the scene) and whose scripts log the player's position
// once a second and turn the coin on two seconds after the scene starts; the player idles in
// place under its animator. 180 frames at 30 a second: 6 s, 4 of them the scene's.
TEST(SampleScripts, RunPlayerShowsTheScriptsAtWork)
{
    const ProgramRun run = RunProgram(TOLVA_RUN_PLAYER, {TOLVA_BUILD_DIR, "-data", TOLVA_BUILD_DIR "/sample/Data", "-frames", "180"});
    ASSERT_EQ(run.status, 0) << run.err;
    size_t positions = 0;
    for (size_t at = run.err.find("Player position (-4.0, "); at != std::string::npos; at = run.err.find("Player position (-4.0, ", at + 1))
        ++positions;
    // The player's animator holds it where its controller's idle state puts it (its 2D body is
    // kinematic): every line gives the same place.
    size_t idle = 0;
    for (size_t at = run.err.find("Player position (-4.0, 0.0, 0.0)\n"); at != std::string::npos;
         at = run.err.find("Player position (-4.0, 0.0, 0.0)\n", at + 1))
        ++idle;
    EXPECT_EQ(idle, positions) << run.err;
    // The scene's first frame's line, then one a second of the run's real time (a busy machine
    // runs the 180 frames in more seconds).
    const size_t summary = run.err.rfind("Ran 180 frames in ");
    ASSERT_NE(summary, std::string::npos) << run.err;
    const double seconds = std::atof(run.err.c_str() + summary + std::strlen("Ran 180 frames in "));
    EXPECT_GE(positions, 3u) << run.err;
    EXPECT_LE(double(positions), seconds + 2.0) << run.err;
    EXPECT_NE(run.err.find("Coin turned on\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Exception"), std::string::npos) << run.err;
}

// The built-in resources file carries the GUI's skin: the player finds it as the default
// skin, with every slot named and the textured slots' backgrounds, and logs no missing skin.
TEST_F(ScriptComponentTest, DefaultSkinLoadsFromTheBuiltinResources)
{
    const char* const scene = R"({
      "objects": [{"name": "Probe", "components": [{"class": "MonoBehaviour", "script": "DefaultSkinProbe"}]}],
      "assets": [{"name": "DefaultSkinProbe", "class": "MonoScript",
                  "fields": {"m_ClassName": "DefaultSkinProbe", "m_AssemblyName": "DataTestScripts.dll"}}]
    })";
    std::string error;
    ASSERT_TRUE(Build(Description(scene), error)) << error;
    const ProgramRun run = RunProgram(TOLVA_TEST_PLAYER, {"-data", P("Data"), "-frames", "2", "-batchmode", "-null-gfx-device"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("DefaultSkin name=GameSkin slots=20 box=box button=button window=window "
                           "horizontalscrollbar=horizontal scrollbar verticalscrollbar=vertical scrollbar "
                           "horizontalscrollbarthumb=horizontal scrollbar thumb "
                           "verticalscrollbarthumb=vertical scrollbar thumb label=null\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Failed to find default skin in editor resources!"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("could not be loaded from the resource file"), std::string::npos) << run.err;

    // The skin component, its script asset and its textures sit at their local identifiers.
    const ProgramRun builtins = RunProgram(TOLVA_SFINSPECT, {P("Data/tolva default resources")});
    EXPECT_NE(builtins.out.find("object 11000: MonoBehaviour (class 114)\n"), std::string::npos);
    EXPECT_NE(builtins.out.find("m_Script PPtr<MonoScript> = (file 0, path 12001)\n  m_Name string = \"GameSkin\""),
              std::string::npos);
    EXPECT_NE(builtins.out.find("object 12001: MonoScript (class 115)\n  m_Name string = \"GUISkin\""), std::string::npos);
    // All 26 of the skin's textures, "GameSkin/box.png" to "GameSkin/textfield hover.png", in order.
    const char* const kTextures[] = {"box", "button active", "button hover", "button on hover", "button on", "button",
                                     "horizontal scrollbar thumb", "horizontal scrollbar", "horizontalslider",
                                     "slider thumb active", "slider thumb", "slidert humb hover", "toggle active",
                                     "toggle hover", "toggle on hover", "toggle on", "toggle on active", "toggle",
                                     "vertical scrollbar thumb", "vertical scrollbar", "verticalslider", "window on",
                                     "window", "textfield", "textfield on", "textfield hover"};
    for (size_t i = 0; i < std::size(kTextures); ++i)
    {
        const std::string texture = "object " + std::to_string(11001 + i) + ": Texture2D (class 28)\n  m_Name string = \"" +
                                    kTextures[i] + "\"";
        EXPECT_NE(builtins.out.find(texture), std::string::npos) << texture;
    }
    EXPECT_EQ(builtins.out.find("object 11027:"), std::string::npos);
}

// A network manager written from the description's settings: the player loads it as the
// project's, a scene script starts a server through it and hears it ready, the scene's network
// view keeps its stored ID, mode and observed component, and the quit hook disconnects.
TEST_F(ScriptComponentTest, ANetworkManagerFromTheDescriptionServesThroughAScriptInThePlayer)
{
    const char* const scene = R"({
      "objects": [{"name": "Net", "components": [
        {"class": "MonoBehaviour", "script": "NetworkProbe"},
        {"class": "NetworkView", "fields": {"m_StateSynchronization": 0, "m_Observed": "Net",
                                            "m_ViewID": {"m_LevelPrefix": 0, "m_ID": 3, "m_Type": 1}}}]}],
      "assets": [{"name": "NetworkProbe", "class": "MonoScript",
                  "fields": {"m_ClassName": "NetworkProbe", "m_AssemblyName": "DataTestScripts.dll"}},
                 {"name": "Ship", "class": "GameObject"}]
    })";
    rapidjson::Document description;
    description.Parse(Description(scene).c_str());
    rapidjson::Document manager(&description.GetAllocator());
    manager.Parse(R"({"class": "NetworkManager", "fields": {"m_DebugLevel": 1, "m_Sendrate": 30,
        "m_AssetToPrefab": [{"first": {"data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4}, "second": "Ship"}]}})");
    ASSERT_FALSE(manager.HasParseError());
    description["managers"].PushBack(rapidjson::Value(manager, description.GetAllocator()), description.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    description.Accept(writer);
    std::string error;
    ASSERT_TRUE(Build(buffer.GetString(), error)) << error;

    const ProgramRun managers = RunProgram(TOLVA_SFINSPECT, {P("Data/globalgamemanagers")});
    EXPECT_NE(managers.out.find("NetworkManager (class 149)\n  m_DebugLevel int = 1\n  m_Sendrate float = 30\n"
                                "  m_AssetToPrefab[0].first.data[0] unsigned int = 1\n"),
              std::string::npos)
        << managers.out;
    const ProgramRun level = RunProgram(TOLVA_SFINSPECT, {P("Data/level0")});
    EXPECT_NE(level.out.find("NetworkView (class 1193)"), std::string::npos) << level.out;

    const ProgramRun run = RunProgram(TOLVA_TEST_PLAYER, {"-data", P("Data"), "-frames", "3", "-batchmode", "-null-gfx-device"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("NetworkProbe OnServerInitialized 0\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("NetworkProbe sendRate=30 start=0 server=True player=0 view=3/scene owner=0 mine=True observed=Net\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("NetworkProbe OnDisconnectedFromServer 19\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("needs a network manager"), std::string::npos) << run.err;
}
