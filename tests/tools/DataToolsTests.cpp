// The data builder and the inspector as programs: a description's values come out of the
// inspector, bad descriptions and bad files are refused with an error naming the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "animation/controller/AnimatorController.h"
#include "animation/controller/ControllerConstant.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/runtime/ValueArray.h"
#include "core/hash/CRC32.h"
#include "core/text/StringUtilities.h"
#include "datatools/GIDataWriter.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/probes/LightProbes.h"
#include "objects/base/ObjectModel.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/TempFolder.h"
#include "support/ProgramRun.h"

namespace
{
// Runs the data builder on JSON descriptions written into a temporary folder, then reads the
// result back through the inspector's listing or by loading the built file into this process. A
// typical case calls Build, checks the status, calls Inspect and searches the listing for exact
// pieces of text. Builds made through the fixture share one description file and one Data folder,
// so within a test a later build overwrites what an earlier one left, and the checks that no Data
// folder exists depend on nothing having been built before them. Refusals are driven from tables
// that pair a faulty description with the error text it must give.
class DataToolsTest : public TempFolderFixture
{
protected:
    // Writes the text under one fixed name, so a second call in the same test replaces the first
    // description. The status is returned unchecked because many callers expect a failure; a
    // caller that needs the output has to assert status 0 before it inspects anything.
    ProgramRun Build(const std::string& json)
    {
        WriteFile("description.json", json);
        return RunProgram(TOLVA_DATABUILD, {P("description.json"), P("Data")});
    }
    // The file is given relative to the temporary folder, for example "Data/level0", and turned
    // into a full path here, which is why the inspector's messages carry the full path. Without
    // the flag the listing is plain text with one "name type = value" line per field; with it the
    // listing is JSON records.
    ProgramRun Inspect(const std::string& file, bool json = false)
    {
        return json ? RunProgram(TOLVA_SFINSPECT, {"--json", P(file)}) : RunProgram(TOLVA_SFINSPECT, {P(file)});
    }
    // The description makes the same scene and managers as kDescription, written in one file.
    void ExpectBuildsLikeTheWhole(const std::string& json);
};

// Several tests depend on the exact spelling here. The include test cuts pieces such as "Fixed
// Timestep": 0.125 and ["Coin", "Door"] out by text search, so changing spacing or values means
// changing those searches too. It asks for quality level 2 while listing a single level, and
// "Door" serves both as a tag and as an object's name.
const char* const kDescription = R"({
  "managers": [
    {"class": "TimeManager", "fields": {"Fixed Timestep": 0.125, "m_TimeScale": 2}},
    {"class": "TagManager", "fields": {"tags": ["Coin", "Door"]}},
    {"class": "QualitySettings", "fields": {"m_CurrentQuality": 2,
      "m_QualitySettings": [{"name": "Only", "shadowCascade4Split": [0.25, 0.5, 0.75], "softParticles": true}]}},
    {"class": "GraphicsSettings", "fields": {"m_TransparencySortAxis": {"y": 1, "z": 0},
      "m_LightHalo": {"m_Mode": 0}, "m_TierSettings_Tier2": {"hdrMode": 2, "useHDR": true}}}
  ],
  "scenes": [{"objects": [
    {"name": "Root", "layer": 5},
    {"name": "Door", "tag": "Door", "parent": "Root", "active": false,
     "transform": {"m_LocalPosition": [1, 2, 3], "m_LocalRotation": {"w": 0.5, "x": 0.5, "y": 0.5, "z": 0.5}}}
  ]}]
})";
// The one-file description is built first and its listings are kept in memory, then the given
// description is built into the same path and listed again. Comparing listings instead of
// hard-coded text means kDescription can change without touching this helper. The assertions are
// fatal only for this function: a failure returns to the calling test, which then continues.
void DataToolsTest::ExpectBuildsLikeTheWhole(const std::string& json)
{
    const ProgramRun whole = Build(kDescription);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const ProgramRun wholeScene = Inspect("Data/level0", true);
    const ProgramRun wholeManagers = Inspect("Data/globalgamemanagers", true);
    // With the folder gone, the listings compared below can come only from the second build. It
    // also makes that build start from the same state as the first, with no folder to replace.
    std::filesystem::remove_all(P("Data"));
    const ProgramRun built = Build(json);
    ASSERT_EQ(built.status, 0) << built.err;
    // The JSON listings are compared as whole strings, so a difference in object order, path IDs
    // or defaults fails as well as a wrong value. The scene and the managers file are the two
    // compared; the asset files are left out.
    EXPECT_EQ(Inspect("Data/level0", true).out, wholeScene.out);
    EXPECT_EQ(Inspect("Data/globalgamemanagers", true).out, wholeManagers.out);
}
} // namespace

// Goes from the outside in: which files exist, then the managers' values, then the scene's, then
// the shape of the JSON output. The expectations mix described values with defaults that the
// description leaves alone, such as Maximum Allowed Timestep, so a field that was dropped or
// zeroed by mistake shows up too.
TEST_F(DataToolsTest, DescribedValuesComeOutOfTheInspector)
{
    const ProgramRun built = Build(kDescription);
    ASSERT_EQ(built.status, 0) << built.err;
    // The description has no "assets" entry, yet both asset files and the built-in resources must
    // still be there. The managers file's pointers into "file 1" below need those resources to
    // exist.
    for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "level0", "sharedassets0.assets",
                             "tolva default resources"})
        EXPECT_TRUE(std::filesystem::is_regular_file(P(std::string("Data/") + name))) << name;
    // Nothing of the temporary folder is left next to the Data folder.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_Root))
        entries += e.path().filename() != "description.json" ? 1 : 0;
    // The root holds description.json, which the loop leaves out, and the Data folder, so the
    // count is 1. A leftover working folder beside it would make it 2.
    EXPECT_EQ(entries, 1);

    const ProgramRun managers = Inspect("Data/globalgamemanagers");
    ASSERT_EQ(managers.status, 0) << managers.err;
    // Most entries span several lines on purpose: as one substring they fix the order and
    // adjacency of the fields and the object's ID together. Described values may come back
    // changed. m_CurrentQuality is written as 2, but with one level listed it must read 0. Fields
    // left out of a partly given struct keep their defaults, so the sort axis given only y and z
    // still shows x as 0.
    const char* const expectedLines[] = {
        "object 8: TimeManager (class 5)\n  Fixed Timestep float = 0.125\n  Maximum Allowed Timestep float = 0.33333334\n"
        "  m_TimeScale float = 2\n",
        "  tags[0] string = \"Coin\"\n  tags[1] string = \"Door\"\n",
        "object 12: QualitySettings (class 47)\n  m_CurrentQuality int = 0\n  m_QualitySettings[0].name string = \"Only\"\n",
        "  m_QualitySettings[0].shadowCascade4Split.x float = 0.25\n",
        "  m_QualitySettings[0].softParticles bool = true\n",
        "  m_QualitySettings[0].vSyncCount int = 0\n",
        "  m_LightHalo.m_Mode int = 0\n",
        "  m_TransparencySortAxis.x float = 0\n  m_TransparencySortAxis.y float = 1\n  m_TransparencySortAxis.z float = 0\n",
        "  m_TierSettings_Tier2.hdrMode int = 2\n",
        "  m_TierSettings_Tier2.useHDR bool = true\n",
        // Graphics settings not told otherwise take the built-in screen-space shadows shader
        // and sprite material.
        "  m_ScreenSpaceShadows.m_Mode int = 1\n  m_ScreenSpaceShadows.m_Shader PPtr<Shader> = (file 1, path 10780)\n",
        "  m_SpritesDefaultMaterial PPtr<Material> = (file 1, path 10761)\n",
        "file: globalgamemanagers\nformat version: 17\nengine version: 2017.3.1f1\n",
    };
    // A missing piece prints itself and the complete listing, because the cause is usually a
    // neighbouring line that changed and the piece alone would not show it.
    for (const char* line : expectedLines)
        EXPECT_NE(managers.out.find(line), std::string::npos) << line << "\n" << managers.out;

    const ProgramRun scene = Inspect("Data/level0");
    ASSERT_EQ(scene.status, 0) << scene.err;
    // The path IDs show the layout: Root is object 1 with its transform at 2, and Door's transform
    // is at 4. The parent link must appear at both ends, as m_Children[0] pointing to 4 and
    // m_Father pointing to 2, although the description states only "parent". The tag is stored as
    // a number: "Door" is at index 1 of the tag list and gets 20001, while Root without a tag gets
    // 0.
    const char* const sceneLines[] = {
        "object 1: GameObject (class 1)\n  m_Component[0].component PPtr<Component> = (file 0, path 2)\n"
        "  m_Layer unsigned int = 5\n  m_Name string = \"Root\"\n  m_Tag UInt16 = 0\n  m_IsActive bool = true\n",
        "  m_Children[0] PPtr<Transform> = (file 0, path 4)\n",
        "  m_Name string = \"Door\"\n  m_Tag UInt16 = 20001\n  m_IsActive bool = false\n",
        "  m_LocalRotation.x float = 0.5\n",
        "  m_LocalPosition.x float = 1\n  m_LocalPosition.y float = 2\n  m_LocalPosition.z float = 3\n",
        "  m_Father PPtr<Transform> = (file 0, path 2)\n",
    };
    for (const char* line : sceneLines)
        EXPECT_NE(scene.out.find(line), std::string::npos) << line << "\n" << scene.out;

    // The JSON form: one record per line, the same in every run.
    const ProgramRun first = Inspect("Data/level0", true);
    // A second run over the unchanged file catches output that depends on addresses, hashing order
    // or other per-run state.
    const ProgramRun second = Inspect("Data/level0", true);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    // Each record ends in a newline, so counting newlines counts records. Four of the five are the
    // scene's two game objects and their two transforms.
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 5);
    EXPECT_NE(first.out.find("{\"path\":\"m_Name\",\"type\":\"string\",\"value\":\"Door\"}"), std::string::npos) << first.out;
    // In JSON a reference is an object with two numbers instead of the text "(file 0, path 2)". A
    // fileID of 0 means the same file, and pathID 2 is Root's transform, the same link that the
    // text listing shows.
    EXPECT_NE(first.out.find("{\"path\":\"m_Father\",\"type\":\"PPtr<Transform>\",\"value\":{\"fileID\":0,\"pathID\":2}}"),
              std::string::npos);
}

// The object IDs are part of what is tested, because other files refer to these objects by number.
// The managers file, for instance, points to path 10780 for screen-space shadows and path 10761
// for the sprite material, so renumbering an entry here would break those references.
TEST_F(DataToolsTest, TheBuiltInResourcesHoldTheErrorAndClearShadersWithTheirPrograms)
{
    const ProgramRun built = Build(kDescription);
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun resources = Inspect("Data/tolva default resources");
    ASSERT_EQ(resources.status, 0) << resources.err;
    // Where an entry pairs the object line with its m_Name line, the ID, the class and the name
    // are tied together. Searching for the name alone would accept a shader stored under the wrong
    // ID.
    const char* const expectedLines[] = {
        "object 17: Shader (class 48)\n  m_Name string = \"Hidden/InternalErrorShader\"\n",
        "object 68: Shader (class 48)\n  m_Name string = \"Hidden/Internal-Clear\"\n",
        // The clear shader's eight passes, one per combination of clear flags.
        "  m_ParsedForm.m_SubShaders[0].m_Passes[7].m_Type int = 0\n",
        "  platforms[0] unsigned int = 9\n",
        // The GUI's shaders, found by name.
        "object 10750: Shader (class 48)\n  m_Name string = \"Hidden/Internal-GUITextureBlit\"\n",
        "object 10751: Shader (class 48)\n  m_Name string = \"Hidden/Internal-GUITextureClip\"\n",
        "object 10752: Shader (class 48)\n  m_Name string = \"Hidden/Internal-GUITextureClipText\"\n",
        "object 10753: Shader (class 48)\n  m_Name string = \"Hidden/Internal-GUIRoundedRect\"\n",
        // The legacy GUI's texture shader and the blit shader.
        "object 10740: Shader (class 48)\n  m_Name string = \"Hidden/Internal-GUITexture\"\n",
        "object 10741: Shader (class 48)\n  m_Name string = \"Hidden/BlitCopy\"\n",
        // The other blit kinds.
        "object 10742: Shader (class 48)\n  m_Name string = \"Hidden/BlitCopyDepth\"\n",
        "object 10743: Shader (class 48)\n  m_Name string = \"Hidden/ConvertTexture\"\n",
        "object 10744: Shader (class 48)\n  m_Name string = \"Hidden/BlitToDepth\"\n",
        // The sprite shader and the material sprite renderers start with.
        "object 10760: Shader (class 48)\n  m_Name string = \"Sprites/Default\"\n",
        "object 10761: Material (class 21)\n  m_Name string = \"Sprites-Default\"\n",
        // The shader sprite masks draw with.
        "object 10762: Shader (class 48)\n  m_Name string = \"Sprites/Mask\"\n",
        // The screen-space shadows shader the graphics settings name, hard and soft.
        "object 10780: Shader (class 48)\n  m_Name string = \"Hidden/Internal-ScreenSpaceShadows\"\n",
    };
    for (const char* line : expectedLines)
        EXPECT_NE(resources.out.find(line), std::string::npos) << line << "\n" << resources.out;
    // Together with the m_Passes[7] line above, this fixes the clear shader at eight passes,
    // indexes 0 to 7. The search covers the complete listing, so a ninth pass on another built-in
    // shader would fail here as well.
    EXPECT_EQ(resources.out.find("m_Passes[8]"), std::string::npos);
}

// The meshes are identified by ID and name, then checked by index count, vertex count and half
// width, which is enough to notice a changed subdivision, split vertices or a different scale
// without comparing the geometry itself.
TEST_F(DataToolsTest, TheBuiltInResourcesHoldTheCubeAndTheLightVolumeMeshes)
{
    const ProgramRun built = Build(kDescription);
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun resources = Inspect("Data/tolva default resources");
    ASSERT_EQ(resources.status, 0) << resources.err;
    struct Expected
    {
        // The counts follow from the shapes. A cube has 12 triangles, so 36 indices over 8 shared
        // corners. An icosahedron has 20 faces, so 60 indices over 12 vertices. Subdividing it
        // twice gives 20 * 16 = 320 faces, 960 indices and 162 vertices. The pyramid has 4 sides
        // and 2 base triangles, so 18 indices over 5 vertices.
        int64_t id;
        const char* name;
        int indices;
        int vertices;
        // Kept as text because it is compared with the printed float digit for digit. The
        // icosahedron's value follows from its faces touching the unit sphere: the corners then
        // lie at about 1.2584 from the centre, and the largest coordinate of a corner is 0.8507 of
        // that, about 1.0705.
        const char* extent;
    };
    // The spheres enclose the unit sphere (their faces lie at distance 1 or more).
    const Expected meshes[] = {{10202, "Cube", 36, 8, "0.5"},
                               {10211, "icosphere", 960, 162, "1.0180739"},
                               {10212, "icosahedron", 60, 12, "1.0704663"},
                               {10213, "pyramid", 18, 5, "1"}};
    for (const Expected& mesh : meshes)
    {
        // Class, ID and name form one two-line key, so the search finds the object itself and not
        // a reference to it or another object of the same name.
        const std::string head = "object " + std::to_string(mesh.id) + ": Mesh (class 43)\n  m_Name string = \"" + mesh.name + "\"\n";
        const size_t at = resources.out.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        // The listing is cut at the next object, otherwise the numbers of a later mesh could
        // satisfy the checks of this one. The last object in the file has no successor, and the
        // body then runs to the end of the text.
        const size_t next = resources.out.find("\nobject ", at + head.size());
        const std::string body = resources.out.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // The newline after the number is part of the match. Without it an expected count of 60
        // would also accept 600, and an extent of "1" would accept "1.0180739".
        EXPECT_NE(body.find("m_SubMeshes[0].indexCount unsigned int = " + std::to_string(mesh.indices) + "\n"), std::string::npos) << mesh.name;
        EXPECT_NE(body.find("m_VertexData.m_VertexCount unsigned int = " + std::to_string(mesh.vertices) + "\n"), std::string::npos) << mesh.name;
        EXPECT_NE(body.find(std::string("m_SubMeshes[0].localAABB.m_Extent.x float = ") + mesh.extent + "\n"), std::string::npos) << mesh.name;
    }
}

// One manager is described with fields and the other with its class name alone, so both the
// described values and a complete set of defaults are covered. The nested settings such as
// TolvaAdsSettings belong to the entry without fields.
TEST_F(DataToolsTest, TheCloudServicesManagerAndTheConnectSettingsTakeTheirManagerEntries)
{
    const ProgramRun built = Build(R"({"managers": [{"class": "TolvaConnectSettings", "fields": {"m_TestMode": true,
        "m_TestConfigUrl": "http://127.0.0.1:9/config", "m_TestInitMode": 2}}, {"class": "CloudWebServicesManager"}]})");
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun managers = Inspect("Data/globalgamemanagers");
    ASSERT_EQ(managers.status, 0) << managers.err;
    // The connect settings are matched as one run of lines, so the fields that were not described,
    // m_Enabled and m_TestEventUrl, must appear with their defaults between the described ones.
    // The manager with no fields must still be written as object 20.
    const char* const expectedLines[] = {
        "object 20: CloudWebServicesManager (class 301)\n",
        "object 22: TolvaConnectSettings (class 310)\n  m_Enabled bool = false\n  m_TestMode bool = true\n"
        "  m_TestEventUrl string = \"\"\n  m_TestConfigUrl string = \"http://127.0.0.1:9/config\"\n  m_TestInitMode int = 2\n",
        "  TolvaAnalyticsSettings.m_InitializeOnStartup bool = true\n",
        "  TolvaAdsSettings.m_GameId string = \"\"\n",
        "  PerformanceReportingSettings.m_Enabled bool = false\n",
    };
    for (const char* line : expectedLines)
        EXPECT_NE(managers.out.find(line), std::string::npos) << line << "\n" << managers.out;
}

// Each row holds one fault and the complete message expected for it. The message starts with the
// path of the faulty value, with list indexes counted from zero, so a row checks both that the
// fault is found and that it is placed correctly.
TEST_F(DataToolsTest, BadDescriptionsAreRefusedNamingTheFault)
{
    struct Case
    {
        const char* json;
        const char* error;
    };
    // Some limits behind the rows: 3000000000 is above the largest 32-bit int, 2147483647, and
    // 1e39 and -3.5e38 lie outside the float range of about 3.4e38 either way. The cut-off
    // description is 14 bytes long, so the parse error at byte 14 is its end. GameObject is a
    // known class of the wrong kind and gets another message than a class nobody registered.
    const Case cases[] = {
        {R"({"managers": [{"class": "NoSuchManager"}]})", "managers[0].class: unknown class \"NoSuchManager\"\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"m_Speed": 1}}]})",
         "managers[0].fields.m_Speed: unknown field \"m_Speed\" of \"TimeManager\"\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"m_TimeScale": "fast"}}]})",
         "managers[0].fields.m_TimeScale: expected a number for the \"float\" field\n"},
        {R"({"managers": [{"class": "GameObject"}]})", "managers[0].class: \"GameObject\" is not a GlobalGameManager\n"},
        {R"({"managers": [{"class": "TimeManager"}, {"class": "TimeManager"}]})",
         "managers[1].class: \"TimeManager\" is described twice\n"},
        {R"({"scenes": [{"objects": [{"name": "A"}, {"name": "B"}, {"name": "C", "transform": {"m_LocalScale": [1, 2]}}]}]})",
         "scenes[0].objects[2].transform.m_LocalScale: expected 3 values for \"Vector3f\"\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "transform": {"m_Wobble": 1}}]}]})",
         "scenes[0].objects[0].transform.m_Wobble: unknown field \"m_Wobble\" of \"Transform\"\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "tag": "Nope"}]}]})", "scenes[0].objects[0].tag: unknown tag \"Nope\"\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "parent": "B"}, {"name": "B", "parent": "A"}]}]})",
         "scenes[0].objects[0].parent: the parents form a loop\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "parent": "Z"}]}]})",
         "scenes[0].objects[0].parent: no game object named \"Z\" in this scene\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "components": [{"class": "Transform"}]}]}]})",
         "scenes[0].objects[0].components[0].class: a game object has one transform: describe it under \"transform\"\n"},
        {R"({"managers": [{"class": "QualitySettings", "fields": {"m_CurrentQuality": 3000000000}}]})",
         "managers[0].fields.m_CurrentQuality: the value is out of range for the \"int\" field\n"},
        {R"({"levels": []})", "description.levels: unknown key \"levels\"\n"},
        // The reader would keep the first of two keys, end a name at a NUL and make infinity
        // of a float beyond the float range.
        {R"({"scenes": [], "scenes": [{"objects": [{"name": "A"}]}]})", "description.scenes: the key \"scenes\" is given twice\n"},
        {R"({"scenes": [{"objects": [{"name": "A", "layer": 1, "layer": 2}]}]})",
         "scenes[0].objects[0].layer: the key \"layer\" is given twice\n"},
        {R"({"scenes": [{"objects": [{"name": "A\u0000B"}]}]})",
         "scenes[0].objects[0].name: the text holds a NUL character (\\u0000)\n"},
        {R"({"managers": [{"class": "TagManager", "fields": {"tags": ["Coin", "Do\u0000or"]}}]})",
         "managers[0].fields.tags[1]: the text holds a NUL character (\\u0000)\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"m_TimeScale": 1e39}}]})",
         "managers[0].fields.m_TimeScale: the value is out of range for the \"float\" field\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"m_TimeScale": -3.5e38}}]})",
         "managers[0].fields.m_TimeScale: the value is out of range for the \"float\" field\n"},
        {R"({"managers": [)", "description: Invalid value. (at byte 14)\n"},
        {R"({"managers": [{"class": "PlayerSettings", "fields": {"xboxSpeechDB": {"crc32": 5}}}]})",
         "managers[0].fields.xboxSpeechDB: expected a non-negative integer or {\"crc32\": \"<text>\"} for the \"unsigned int\" field\n"},
        {R"({"managers": [{"class": "PlayerSettings", "fields": {"xboxSpeechDB": {"crc32": "a", "b": 1}}}]})",
         "managers[0].fields.xboxSpeechDB: expected a non-negative integer or {\"crc32\": \"<text>\"} for the \"unsigned int\" field\n"},
        {R"({"managers": [{"class": "PlayerSettings", "fields": {"defaultScreenOrientation": {"crc32": "a"}}}]})",
         "managers[0].fields.defaultScreenOrientation: expected an integer for the \"int\" field\n"},
        // A clip's events fire in their listed order up to the first one past a step: a list
        // out of time order would leave the later-listed earlier event unfired.
        {R"({"assets": [{"class": "AnimationClip", "name": "C", "fields": {"m_Events": [{"time": 0.1, "functionName": "A"},
            {"time": 0.3, "functionName": "B"}, {"time": 0.2, "functionName": "C"}]}}]})",
         "assets[0].fields.m_Events[2]: the event at 0.2 s is listed after one at 0.3 s; a clip's events are listed in ascending time order\n"},
    };
    // The cases run in one temporary folder, so the check at the end of the body holds for a row
    // only while the rows before it were refused too. One description that wrongly builds would
    // make the following rows report a Data folder as well.
    for (const Case& c : cases)
    {
        const ProgramRun run = Build(c.json);
        EXPECT_EQ(run.status, 1) << c.json;
        // The complete error output is compared, not searched, so an extra warning or a second
        // message for the same fault fails the case. A new row has to spell its message out up to
        // the final newline.
        EXPECT_EQ(run.err, c.error) << c.json;
        EXPECT_FALSE(std::filesystem::exists(P("Data"))) << c.json;
    }
    // References resolve by name within the file, to the component of the referenced class.
    const ProgramRun wrong = Build(R"({"scenes": [{"objects": [{"name": "A"},
        {"name": "B", "transform": {"m_Father": "Nobody"}}]}]})");
    // "Nobody" is looked up among the described objects' names. The path goes through "transform"
    // to m_Father because the reference was written as a raw field and not through the "parent"
    // key, whose message for an unknown name is a different one.
    EXPECT_EQ(wrong.err, "scenes[0].objects[1].transform.m_Father: no object named \"Nobody\" in the description\n");
    // A number is not a way to write a reference, even though a file stores references as numbers.
    // The message has to list the accepted forms: a name, a built-in resource, a component of a
    // named object, or null.
    const ProgramRun wrongType = Build(R"({"managers": [{"class": "GraphicsSettings",
        "fields": {"m_CustomRenderPipeline": 3}}]})");
    EXPECT_EQ(wrongType.err,
              "managers[0].fields.m_CustomRenderPipeline: expected the name of an object, {\"builtin\": \"<path>\"}, "
              "{\"component\": \"<class>\", \"of\": \"<name>\"} or null for the \"PPtr<MonoBehaviour>\" field\n");
}

// README's "What the system does not do" names what a described scene cannot hold: the engine
// registers no class for these, and the builder says so. The 2D distance joint and the 2D
// physics material it names as there are.
TEST_F(DataToolsTest, TheClassesTheReadmeSaysAreMissingAreUnknownToTheBuilder)
{
    // These names mirror the README's list. When the engine gains one of these classes, its row
    // starts to fail, which is the signal to update the README and this list together.
    const char* const missingComponents[] = {"Light", "ReflectionProbe", "LightProbeGroup", "Projector", "ParticleSystem",
                                             "LineRenderer", "TrailRenderer", "SkinnedMeshRenderer", "SortingGroup",
                                             "VideoPlayer", "Terrain", "TerrainCollider", "Tree", "WindZone", "FixedJoint",
                                             "HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint", "FixedJoint2D",
                                             "HingeJoint2D", "SpringJoint2D", "SliderJoint2D", "WheelJoint2D",
                                             "FrictionJoint2D", "RelativeJoint2D", "TargetJoint2D", "CapsuleCollider2D",
                                             "CompositeCollider2D"};
    for (const char* name : missingComponents)
    {
        // The raw string stops just after the opening quote of the class name, and the ordinary
        // string behind the name closes the quote and the brackets. The result describes one
        // object "A" with a single component of that class.
        const ProgramRun run = Build(std::string(R"({"scenes": [{"objects": [{"name": "A", "components": [{"class": ")") + name + "\"}]}]}]}");
        EXPECT_EQ(run.status, 1) << name;
        // The wording matters: "unknown class" means that the class is not registered. A
        // registered class used in the wrong place is refused too, as GameObject is under
        // "managers", but with another message, and that would not prove the README's claim.
        EXPECT_EQ(run.err, std::string("scenes[0].objects[0].components[0].class: unknown class \"") + name + "\"\n");
    }
    // These two are assets and not components, so they go into the "assets" list and the path in
    // the message changes with them. PhysicMaterial is the 3D class; the similarly named
    // PhysicsMaterial2D is built below.
    for (const char* name : {"Avatar", "PhysicMaterial"})
    {
        const ProgramRun run = Build(std::string(R"({"assets": [{"name": "X", "class": ")") + name + "\"}]}");
        EXPECT_EQ(run.err, std::string("assets[0].class: unknown class \"") + name + "\"\n");
    }
    // The counterpart to the refusals: the classes the README says are there must build. Without
    // it, a builder that refused every component and asset would pass the loops above.
    const ProgramRun present = Build(R"({"assets": [{"name": "Bouncy", "class": "PhysicsMaterial2D"}],
        "scenes": [{"objects": [{"name": "A", "components": [{"class": "Rigidbody2D"}, {"class": "DistanceJoint2D"}]}]}]})");
    EXPECT_EQ(present.status, 0) << present.err;
}

// Covers nesting well past the limit, brackets that do not count as nesting, and a description
// exactly at the limit of 64.
TEST_F(DataToolsTest, DeepNestingIsRefusedNamingTheDepth)
{
    // Deep enough to overflow any reader that recurses per level.
    const size_t depth = 150000;
    // The outer object is the first level, so 150000 arrays inside it make 150001. The prefix
    // {"managers": takes 13 bytes with its space, so the first bracket sits at offset 13 and the
    // last at 12 + 150000 = 150012, the byte the message names. The check therefore finds the
    // deepest point and does not stop at level 65.
    const ProgramRun deep = Build("{\"managers\": " + std::string(depth, '[') + std::string(depth, ']') + "}");
    EXPECT_EQ(deep.status, 1);
    EXPECT_EQ(deep.err, "description: nested 150001 deep (reached at byte 150012), more than the 64 levels allowed\n");
    EXPECT_FALSE(std::filesystem::exists(P("Data")));
    // Brackets inside strings are text, not nesting.
    const ProgramRun quoted = Build("{\"managers\": [{\"class\": \"TagManager\", \"fields\": {\"tags\": [\"" +
                                    std::string(100, '[') + "\\\"\"]}}]}");
    // A hundred brackets would pass the limit of 64 if they were counted. The text also holds an
    // escaped quote after them, which must not be taken for the end of the string. Success shows
    // that the depth check follows JSON's string rules.
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    // 63 arrays inside the outer object are exactly 64 levels. The description is still wrong,
    // since a manager entry must be an object, but it has to fail with that message and not with
    // the nesting one, which shows that the depth was accepted.
    const ProgramRun limit = Build("{\"managers\": " + std::string(63, '[') + std::string(63, ']') + "}");
    EXPECT_EQ(limit.err, "managers[0]: expected an object\n") << "64 levels are read";
}

// The build goes through a working folder that is renamed at the end, so a message printed on the
// way could name a path that no longer exists. The report must name the folder the user asked for.
TEST_F(DataToolsTest, TheScriptMetadataReportNamesTheFinalFolder)
{
    WriteFile("description.json", R"({"managers": [{"class": "TimeManager"}]})");
    // The program is run directly because the metadata option has to stand before the two paths,
    // which Build has no way to pass. The status is 0 although text is expected on the error
    // output.
    const ProgramRun run = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, P("description.json"), P("Data")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The report is a line of its own (the scripting runtime started for the built-in skin
    // may log before it).
    const std::string report = P("Data") + "/Managed/global-metadata.dat: ";
    // rfind with position 0 asks whether the output starts with the report. The other half accepts
    // it after a newline, so the report must begin a line but need not be the first one.
    EXPECT_TRUE(run.err.rfind(report, 0) == 0 || run.err.find("\n" + report) != std::string::npos) << run.err;
    // The search covers the complete error output, so no other message may mention the working
    // folder's name either.
    EXPECT_EQ(run.err.find(".tmp-"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(P("Data/Managed/global-metadata.dat")));
}

// Replacing is tied to what the folder holds: a folder from an earlier build may be overwritten,
// while one with unrelated files must survive untouched.
TEST_F(DataToolsTest, AnExistingDataFolderIsReplacedAndOtherFoldersAreNot)
{
    ASSERT_EQ(Build(R"({"managers": [{"class": "TimeManager"}]})").status, 0);
    ASSERT_EQ(Build(R"({"managers": [{"class": "TimeManager", "fields": {"m_TimeScale": 3}}]})").status, 0);
    // The first build left the time scale alone and the second set it to 3, so finding 3 shows
    // that the second result took the first one's place.
    EXPECT_NE(Inspect("Data/globalgamemanagers").out.find("m_TimeScale float = 3\n"), std::string::npos);
    std::filesystem::create_directories(P("Other"));
    WriteFile("Other/keep.txt", "mine");
    WriteFile("description.json", "{}");
    // Build cannot be used here because it writes to "Data". The target "Other" exists but holds
    // nothing that the builder would have made.
    const ProgramRun refused = RunProgram(TOLVA_DATABUILD, {P("description.json"), P("Other")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "refusing to replace " + P("Other") + ": it is not a Data folder\n");
    // The refusal message alone would not show that the folder was left alone, so the file's
    // content is read back as well.
    EXPECT_EQ(ReadFile("Other/keep.txt"), "mine");
}

// Two kinds of damage are tried on one good scene file. Cutting must be noticed at whatever
// length; changed bytes may go unnoticed when they fall inside a plain value, so there the
// requirement is a controlled exit.
TEST_F(DataToolsTest, TruncatedAndCorruptedFilesGiveAnErrorAndStatusOne)
{
    ASSERT_EQ(Build(kDescription).status, 0);
    const std::string bytes = ReadFile("Data/level0");
    // Keeps the cut lengths below distinct and inside the file: with more than 200 bytes, half the
    // size is at least 100 and so beyond the fixed cut at 40.
    ASSERT_GT(bytes.size(), 200u);
    // The lengths go from an empty file, through cuts near the start, to a file that lacks its
    // last byte. That last one checks that the file's stated size is compared with its real one,
    // since nearly everything in it is still readable.
    const size_t cuts[] = {0, 10, 19, 40, bytes.size() / 2, bytes.size() - 1};
    for (size_t cut : cuts)
    {
        WriteFile("cut", bytes.substr(0, cut));
        const ProgramRun run = Inspect("cut");
        EXPECT_EQ(run.status, 1) << cut;
        // "cut" is the file's name here, so the message must say which file is bad.
        EXPECT_NE(run.err.find("cut"), std::string::npos) << cut << run.err;
    }
    // Bytes flipped all over the file: an error or a listing, never a crash.
    for (size_t at = 0; at < bytes.size(); at += 13)
    {
        // A fresh copy for each position keeps the damage to a single byte. XOR with a value other
        // than zero is certain to change that byte, whatever it was.
        std::string corrupt = bytes;
        corrupt[at] = char(corrupt[at] ^ 0x5A);
        WriteFile("corrupt", corrupt);
        // The positions are multiples of 13 and so turn even and odd in turn: 0 is listed as JSON,
        // 13 as text, 26 as JSON. Both output forms are run over damaged files without doubling
        // the number of runs.
        const ProgramRun run = Inspect("corrupt", at % 2 == 0);
        // Status 0 is allowed because a flipped byte in, say, a position or a name leaves a file
        // that can still be listed. A status other than 0 and 1 means that the program ended in
        // some other way than its own error path.
        EXPECT_TRUE(run.status == 0 || run.status == 1) << at << " " << run.err;
        if (run.status == 1)
        {
            EXPECT_FALSE(run.err.empty());
        }
    }
    // A file that does not exist is reported differently from one that cannot be parsed, and the
    // message carries the full path that Inspect passed on.
    const ProgramRun missing = Inspect("nothing-here");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "cannot open " + P("nothing-here") + "\n");
}

// Identifiers in data files may be written as the names they hash.
TEST_F(DataToolsTest, AnUnsignedFieldGivenAsTextGetsItsCRC32)
{
    // 891568578 is 0x352441C2, the standard CRC-32 of the three bytes "abc". The hash has to be
    // the same one the engine uses for names, otherwise an identifier written as text would not
    // match the one computed at run time.
    ASSERT_EQ(Build(R"({"managers": [{"class": "PlayerSettings", "fields": {"xboxSpeechDB": {"crc32": "abc"}}}]})").status, 0);
    EXPECT_NE(Inspect("Data/globalgamemanagers").out.find("xboxSpeechDB unsigned int = 891568578\n"), std::string::npos);
}

// The first clip names a resource without offset or size, and the second gives both. The builder
// may fill in what is missing from the copied file but must leave given numbers as they are.
TEST_F(DataToolsTest, ResourcesAreCopiedAndAClipTakesItsResourceSizeFromTheFile)
{
    std::filesystem::create_directories(P("sounds"));
    // Four bytes plus 96 make 100, the number expected below for the copied file and for the first
    // clip's m_Size. The content is not a complete WAV file, so the build cannot depend on
    // decoding it.
    WriteFile("sounds/jump.wav", std::string("RIFF") + std::string(96, 'x'));
    const ProgramRun built = Build(R"({
      "managers": [{"class": "AudioManager"}],
      "resources": [{"name": "audio.resource", "file": "sounds/jump.wav"}],
      "assets": [
        {"name": "Jump", "class": "AudioClip", "fields": {"m_Frequency": 22050, "m_Channels": 1, "m_Length": 0.5,
          "m_Resource": {"m_Source": "audio.resource"}}},
        {"name": "Sized", "class": "AudioClip", "fields": {"m_Resource": {"m_Source": "audio.resource", "m_Offset": 4, "m_Size": 8}}}
      ]
    })");
    ASSERT_EQ(built.status, 0) << built.err;
    // The copy takes the name given in "name" and not that of the source file, because the clips
    // refer to it by that name in m_Source.
    EXPECT_EQ(std::filesystem::file_size(P("Data/audio.resource")), 100u);
    const ProgramRun assets = Inspect("Data/globalgamemanagers.assets");
    ASSERT_EQ(assets.status, 0) << assets.err;
    for (const char* line : {"  m_Resource.m_Source string = \"audio.resource\"\n  m_Resource.m_Offset UInt64 = 0\n"
                             "  m_Resource.m_Size UInt64 = 100\n",
                             "  m_Resource.m_Offset UInt64 = 4\n  m_Resource.m_Size UInt64 = 8\n",
                             "  m_Frequency int = 22050\n"})
        EXPECT_NE(assets.out.find(line), std::string::npos) << line << "\n" << assets.out;

    // Names that would leave the Data folder, and missing files, are refused.
    for (const char* entry : {R"({"name": "../outside.resource", "file": "sounds/jump.wav"})",
                              R"({"name": "/tmp/abs.resource", "file": "sounds/jump.wav"})",
                              R"({"name": "a.resource", "file": "sounds/missing.wav"})"})
    {
        // The entries stand for a path that climbs out with "..", an absolute path and a source
        // file that does not exist. Just the path of the entry is looked for in the message, so
        // the wording after it may change.
        const ProgramRun refused = Build(std::string(R"({"managers": [], "resources": [)") + entry + "]}");
        EXPECT_NE(refused.status, 0) << entry;
        EXPECT_NE(refused.err.find("resources[0]"), std::string::npos) << refused.err;
    }
}

// A mesh described by its geometry, with the physics module's cooked streams baked into its
// collision arrays; what cannot be baked is refused naming the entry.
TEST_F(DataToolsTest, AMeshTakesItsGeometryAndBakedCollisionStreams)
{
    // A cube from -1 to 1 with 8 shared corners and 12 triangles. The string starts at the
    // "geometry" key and has no outer braces, so it can be placed among the other keys of an
    // asset, here and in the refusal table.
    const std::string cube = R"("geometry": {"vertices": [[-1,-1,-1],[1,-1,-1],[-1,1,-1],[1,1,-1],[-1,-1,1],[1,-1,1],[-1,1,1],[1,1,1]],
        "triangles": [0,2,1, 1,2,3, 4,5,6, 5,7,6, 0,1,4, 1,5,4, 2,6,3, 3,6,7, 0,4,2, 2,4,6, 1,3,5, 3,7,5]})";
    // Both meshes have the same geometry and differ in "bakedCollision" alone. The second is the
    // control: if loading cooked collision meshes by itself, it would have them too.
    const ProgramRun built = Build(R"({"managers": [], "assets": [
        {"name": "Crate", "class": "Mesh", )" + cube + R"(, "bakedCollision": ["convex", "triangle"]},
        {"name": "Plain", "class": "Mesh", )" + cube + R"(}]})");
    ASSERT_EQ(built.status, 0) << built.err;
    // Loaded as the player loads it: the first mesh's shared collision meshes come from the
    // baked streams (nothing cooks them at load), the second has none.
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely(P("Data/globalgamemanagers.assets").c_str()));
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, false);
    // FindObjectsOfType gives the loaded meshes in no order the test relies on, and there may be
    // others than these two, so they are picked out by name.
    std::map<std::string, Mesh*> byName;
    for (Object* o : meshes)
        byName[o->GetName()] = static_cast<Mesh*>(o);
    ASSERT_EQ(byName.count("Crate"), 1u);
    ASSERT_EQ(byName.count("Plain"), 1u);
    // The eight corners must stay shared. A builder that wrote separate vertices for each triangle
    // would give 36.
    EXPECT_EQ(byName["Crate"]->GetVertexCount(), 8u);
    EXPECT_NE(byName["Crate"]->GetCollisionMeshData().GetConvexMesh(), nullptr);
    EXPECT_NE(byName["Crate"]->GetCollisionMeshData().GetTriangleMesh(), nullptr);
    // Null is the expected result for a mesh without baked streams, and it is what gives the two
    // checks above their meaning.
    EXPECT_EQ(byName["Plain"]->GetCollisionMeshData().GetConvexMesh(), nullptr);
    EXPECT_EQ(byName["Plain"]->GetCollisionMeshData().GetTriangleMesh(), nullptr);

    struct Case
    {
        // A std::string and not a plain pointer, because some rows are joined at run time with the
        // cube's geometry.
        std::string asset;
        const char* error;
    };
    // The faults are a class that cannot take the entry, an unknown kind of baking, a mesh with
    // nothing to cook, an index out of range and a vertex with two numbers. In the index row there
    // are 3 vertices, so 0 to 2 are valid and the 3 at position 2 of the list is named.
    const Case cases[] = {
        {R"({"name": "T", "class": "TextAsset", "bakedCollision": ["convex"]})",
         "assets[0].bakedCollision: only a Mesh takes it\n"},
        {R"({"name": "M", "class": "Mesh", )" + cube + R"(, "bakedCollision": ["sphere"]})",
         "assets[0].bakedCollision[0]: expected \"convex\" or \"triangle\"\n"},
        {R"({"name": "M", "class": "Mesh", "bakedCollision": ["triangle"]})",
         "assets[0].bakedCollision[0]: the mesh could not be cooked as a triangle collision mesh\n"},
        {R"({"name": "M", "class": "Mesh", "geometry": {"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0,1,3]}})",
         "assets[0].geometry.triangles[2]: expected a vertex index below 3\n"},
        {R"({"name": "M", "class": "Mesh", "geometry": {"vertices": [[0,0]], "triangles": [0,0,0]}})",
         "assets[0].geometry.vertices[0]: expected 3 numbers\n"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun refused = Build(R"({"managers": [], "assets": [)" + c.asset + "]}");
        EXPECT_NE(refused.status, 0) << c.asset;
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << c.asset << "\n" << refused.err;
    }
}

// Light probes described by their positions: tetrahedralized when the data is made, with the
// mesh the engine walks; descriptions qhull cannot tetrahedralize are refused naming the entry.
TEST_F(DataToolsTest, LightProbesAreTetrahedralizedWhenTheDataIsMade)
{
    // The three lowest bits of the counter are the x, y and z of a corner: 5 is 101 in binary and
    // gives (1, 0, 1). Each corner ends in a comma because the centre point follows as the ninth
    // probe and closes the list.
    std::string positions = "[";
    for (int i = 0; i < 8; ++i)
        positions += "[" + std::to_string(i & 1) + "," + std::to_string((i >> 1) & 1) + "," + std::to_string((i >> 2) & 1) + "],";
    positions += "[0.5,0.5,0.5]]";
    // Probe i gets the number i in all 27 coefficients, so a coefficient read back later tells
    // which probe it came from. The two conditions leave out the comma after the last number and
    // close the list after the last probe.
    std::string coefficients = "[";
    for (int i = 0; i < 9; ++i)
    {
        coefficients += "[";
        for (int k = 0; k < 27; ++k)
            coefficients += std::to_string(i) + (k < 26 ? "," : "");
        coefficients += i < 8 ? "]," : "]]";
    }
    const ProgramRun built = Build(R"({"managers": [], "assets": [{"name": "Probes", "class": "LightProbes", "probes": {"positions": )" +
                                   positions + R"(, "coefficients": )" + coefficients +
                                   R"(, "occlusion": [{"lights": [2], "occlusion": [0.5], "channels": [1]},
                                     {}, {}, {}, {}, {}, {}, {}, {}]}}]})");
    // Every probe but the first lists no lights.
    ASSERT_NE(built.status, 0) << "entries without their three arrays are refused";
    // The first probe lists light 2 on channel 1 and the others have empty arrays. The arrays must
    // be written out even when empty, since an entry of {} was refused just above.
    std::string occlusion = R"([{"lights": [2], "occlusion": [0.5], "channels": [1]})";
    for (int i = 1; i < 9; ++i)
        occlusion += R"(, {"lights": [], "occlusion": [], "channels": []})";
    occlusion += "]";
    const ProgramRun good = Build(R"({"managers": [], "assets": [{"name": "Probes", "class": "LightProbes", "probes": {"positions": )" +
                                  positions + R"(, "coefficients": )" + coefficients + R"(, "occlusion": )" + occlusion + "}}]}");
    ASSERT_EQ(good.status, 0) << good.err;
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely(P("Data/globalgamemanagers.assets").c_str()));
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<LightProbes>(), found, false);
    ASSERT_EQ(found.size(), 1u);
    const LightProbes& probes = static_cast<const LightProbes&>(*found[0]);
    const LightProbeSetData& data = probes.GetData();
    ASSERT_EQ(data.GetPositionCount(), 9);
    // The last coefficient of probe 4 must be 4, which shows both that the probes kept their order
    // during tetrahedralization and that the coefficients were read to the end.
    EXPECT_EQ(probes.GetBakedCoefficients()[4].sh[26], 4.0f);
    EXPECT_EQ(probes.GetBakedLightOcclusion()[0].m_OcclusionMaskChannel[0], 1);
    // A channel of -1 stands for no light, so empty arrays must become -1 and not 0, which would
    // be a valid channel.
    EXPECT_EQ(probes.GetBakedLightOcclusion()[1].m_OcclusionMaskChannel[0], -1);
    // A fourth index below zero marks an outer cell, which spans a hull triangle and the space
    // beyond it. The cube's 6 faces make 12 hull triangles and so 12 outer cells. Joining the
    // centre to each of those triangles gives 12 inner cells, hence the lower bound.
    int32_t inner = 0, outer = 0;
    for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
        (cell.indices[3] >= 0 ? inner : outer) += 1;
    EXPECT_EQ(outer, 12) << "two hull triangles per cube face";
    EXPECT_GE(inner, 12);
    // The walk finds inner points in inner cells and outer points in outer cells.
    const struct
    {
        Vector3f point;
        bool inside;
    } points[] = {{Vector3f(0.2f, 0.3f, 0.4f), true}, {Vector3f(0.9f, 0.1f, 0.6f), true}, {Vector3f(2.0f, 0.5f, 0.5f), false},
                  {Vector3f(-1.0f, -1.0f, 3.0f), false}};
    for (const auto& entry : points)
    {
        // The walk takes the index by reference, as both its starting cell and its result. Here it
        // starts from -1, that is without a cell from an earlier search; the grid test starts from
        // arbitrary cells.
        int32_t index = -1;
        float w[4], t;
        data.FindTetrahedron(entry.point, index, w, t);
        ASSERT_GE(index, 0);
        const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[size_t(index)];
        EXPECT_EQ(cell.indices[3] >= 0, entry.inside) << entry.point.x;
        // The weights express the point through the cell's corners, and a clearly negative one
        // would mean that the point lies on the far side of a face, in another cell. The small
        // tolerance takes up float rounding on a face.
        for (float weight : w)
            EXPECT_GE(weight, -1e-5f) << entry.point.x;
    }

    struct Case
    {
        std::string asset;
        const char* error;
    };
    // Five probes are the least that is accepted. The row with five points fails for another
    // reason: they all have z = 0, so no tetrahedron has a volume. That message is matched up to
    // where the builder adds further detail, which is why it has no newline. The last row gives
    // one coefficient entry for nine probes.
    const Case cases[] = {
        {R"({"name": "T", "class": "TextAsset", "probes": {"positions": []}})", "assets[0].probes: only a LightProbes takes it\n"},
        {R"({"name": "P", "class": "LightProbes", "probes": {"positions": [[0,0,0],[1,0,0]]}})",
         "assets[0].probes.positions: expected at least five [x, y, z] positions\n"},
        {R"({"name": "P", "class": "LightProbes", "probes": {"positions": [[0,0,0],[1,0,0],[0,1,0],[1,1,0],[2,2,0]]}})",
         "assets[0].probes.positions: qhull could not tetrahedralize the probes"},
        {R"({"name": "P", "class": "LightProbes", "probes": {"positions": )" + positions + R"(, "coefficients": [[1]]}})",
         "assets[0].probes.coefficients: expected one entry per probe\n"},
    };
    for (const Case& c : cases)
    {
        const ProgramRun refused = Build(R"({"managers": [], "assets": [)" + c.asset + "]}");
        EXPECT_NE(refused.status, 0) << c.asset;
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << c.asset << "\n" << refused.err;
    }
}

// A regular grid's cubes are cospherical: every cell qhull makes of them still has a volume,
// and points inside are found in a cell that holds them.
TEST_F(DataToolsTest, AGridOfLightProbesTetrahedralizesIntoCellsWithVolume)
{
    // The counter is split into base-3 digits: 14 gives 14 % 3 = 2, (14 / 3) % 3 = 1 and 14 / 9 =
    // 1, so the point (2, 1, 1). The grid runs from 0 to 2 on each axis and makes eight unit
    // cubes.
    std::string grid = "[";
    for (int i = 0; i < 27; ++i)
        grid += "[" + std::to_string(i % 3) + "," + std::to_string((i / 3) % 3) + "," + std::to_string(i / 9) + "]" + (i < 26 ? "," : "]");
    // No coefficients or occlusion are given, and the build must succeed with positions alone.
    const ProgramRun gridBuilt = Build(R"({"managers": [], "assets": [{"name": "Grid", "class": "LightProbes", "probes": {"positions": )" +
                                       grid + "}}]}");
    ASSERT_EQ(gridBuilt.status, 0) << gridBuilt.err;
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely(P("Data/globalgamemanagers.assets").c_str()));
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<LightProbes>(), found, false);
    const LightProbes* gridProbes = nullptr;
    // Picked by name, so that another LightProbes object in memory cannot be mistaken for the
    // grid.
    for (Object* o : found)
        if (std::string(o->GetName()) == "Grid")
            gridProbes = static_cast<const LightProbes*>(o);
    ASSERT_NE(gridProbes, nullptr);
    const LightProbeSetData& gridData = gridProbes->GetData();
    int32_t flat = 0;
    for (const Tetrahedron& cell : gridData.m_Tetrahedralization.m_Tetrahedra)
    {
        // Outer cells are left out because they are not closed tetrahedra, so having no volume is
        // no fault in them.
        if (cell.indices[3] < 0)
            continue;
        // A cell without volume is recognized by a matrix of zeros. Summing absolute values makes
        // the sum zero only if each entry is zero; adding the entries with their signs could
        // cancel to zero for a good cell.
        float sum = 0.0f;
        for (float e : cell.matrix.m_Data)
            sum += std::fabs(e);
        flat += sum == 0.0f ? 1 : 0;
    }
    EXPECT_EQ(flat, 0) << "cells without volume";
    // A fixed seed makes the 200 points the same in each run, so a failure reported for "point 37"
    // can be repeated.
    uint32_t state = 7;
    for (int i = 0; i < 200; ++i)
    {
        Vector3f p;
        for (int k = 0; k < 3; ++k)
        {
            // The multiplication is meant to wrap at 32 bits, which is well defined for unsigned
            // integers and acts as the generator's modulus.
            state = state * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2 to the
            // 24th gives a value from 0 up to 1, so the coordinate lies between 0.05 and 1.95,
            // clear of the grid's outer faces at 0 and 2.
            p[k] = 0.05f + 1.9f * float(state >> 8) / float(1u << 24);
        }
        // Starts the walk from a cell unrelated to the point, inner or outer, so the search has to
        // find its way from anywhere in the mesh. The remainder keeps the start a valid cell
        // index.
        int32_t index = int32_t(state % uint32_t(gridData.GetTetrahedronCount()));
        float w[4], t;
        gridData.FindTetrahedron(p, index, w, t);
        const Tetrahedron& cell = gridData.m_Tetrahedralization.m_Tetrahedra[size_t(index)];
        // The point lies inside the grid, so ending in an outer cell is wrong. This must be fatal:
        // the code below uses the fourth index to look up a position.
        ASSERT_GE(cell.indices[3], 0) << "point " << i;
        // Rebuilds the point from the cell's corners and the weights. Weights that are merely
        // positive could belong to a wrong cell; only the right corners with the right weights
        // give the point back.
        Vector3f back(0, 0, 0);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_GE(w[k], -1e-4f) << "point " << i;
            back = back + gridData.m_Positions[size_t(cell.indices[k])] * w[k];
        }
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
        EXPECT_NEAR(back.z, p.z, 1e-3f);
    }

}

// The animation tests' controller: built through the asset's own type tree, its state and
// parameter names written as their CRC-32 values, and the table of strings mapping them back.
TEST_F(DataToolsTest, TheTwoLayerControllerDescriptionBuildsWithHashedNames)
{
    // The description is a file kept for the animation tests, not one written here, so the program
    // is run directly and Build, which would write its own description.json, is not used.
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {TOLVA_ANIMATION_CONTROLLER_DESCRIPTION, P("Data")});
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun shown = Inspect("Data/globalgamemanagers.assets", true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"AnimatorController\""), std::string::npos) << shown.out.substr(0, 2000);
    // CRC-32 of "Idle", "Run", "Base Layer.Idle", "Base Layer.Run" and "Speed".
    for (const char* hash : {"2081823275", "1748754976", "1432961145", "3467126873", "3471299058"})
        EXPECT_NE(shown.out.find(hash), std::string::npos) << hash;
    // The quotes are part of the search. Without them "Run" would also be found inside "Base
    // Layer.Run", and the state's own name could be missing unnoticed.
    for (const char* name : {"\"Idle\"", "\"Run\"", "\"Speed\"", "\"Upper Body\""})
        EXPECT_NE(shown.out.find(name), std::string::npos) << name;
}

// The built controller loaded as the player loads it: its constant passes the load-time range
// checks and keeps the layers, states, transitions and parameters of the description, with
// every name as the CRC-32 of its text and the table of strings giving the texts back.
TEST_F(DataToolsTest, TheBuiltTwoLayerControllerLoadsWithItsConstantAndNames)
{
    using namespace kinetor::animation;
    // Builds from the same description as the test before, since each test has its own folder.
    // Here the file is loaded and its structures are read, which covers what the listing cannot:
    // offsets, array lengths and the allocator's block.
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {TOLVA_ANIMATION_CONTROLLER_DESCRIPTION, P("Data")});
    ASSERT_EQ(built.status, 0) << built.err;
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely(P("Data/globalgamemanagers.assets").c_str()));
    std::vector<Object*> found;
    Object::FindObjectsOfType(TypeOf<AnimatorController>(), found, false);
    ASSERT_EQ(found.size(), 1u);
    const AnimatorController& controller = *static_cast<AnimatorController*>(found[0]);
    const auto crc = [](const char* text) { return ComputeCRC32(text, std::strlen(text)); };
    // Ties the helper to the number found in the listing by the previous test. If the hash
    // function itself changed, the comparisons below would still agree with each other, and this
    // line would show it.
    EXPECT_EQ(crc("Idle"), 2081823275u);

    EXPECT_EQ(controller.GetName(), std::string("Hero"));
    EXPECT_EQ(controller.GetControllerSize(), 4096u);
    EXPECT_TRUE(controller.GetMultiThreadedStateMachine());
    const ControllerConstant* constant = controller.GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    // The reserved size is one block, and the constant was laid out in it.
    const auto* block = controller.GetBlobAllocator().GetHead();
    ASSERT_NE(block, nullptr);
    // The block is as large as the size the controller was given, 4096. A larger or second block
    // would mean that the reserved size was too small for the constant.
    EXPECT_EQ(block->capacity, 4096u);
    // Turned into a byte pointer so that it can be compared with the block's range, from data up
    // to but not including data + capacity.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(constant);
    EXPECT_TRUE(at >= block->data && at < block->data + block->capacity);

    ASSERT_EQ(constant->m_LayerCount, 2u);
    const LayerConstant& base = *constant->m_LayerArray.Get()[0];
    const LayerConstant& upper = *constant->m_LayerArray.Get()[1];
    EXPECT_EQ(base.m_Binding, crc("Base Layer"));
    EXPECT_EQ(base.m_StateMachineMotionSetIndex, 0u);
    EXPECT_EQ(base.m_DefaultWeight, 1.0f);
    EXPECT_EQ(upper.m_Binding, crc("Upper Body"));
    // Both layers use state machine 0 and differ in the motion set: the base layer plays set 0 and
    // the upper layer set 1. The upper layer therefore follows the same states with its own clips,
    // which is why one state machine with two motion sets is expected below.
    EXPECT_EQ(upper.m_StateMachineIndex, 0u);
    EXPECT_EQ(upper.m_StateMachineMotionSetIndex, 1u);
    EXPECT_EQ(upper.m_DefaultWeight, 0.5f);

    ASSERT_EQ(constant->m_StateMachineCount, 1u);
    const StateMachineConstant& machine = *constant->m_StateMachineArray.Get()[0];
    EXPECT_EQ(machine.m_DefaultState, 0u);
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantCount, 0u);
    ASSERT_EQ(machine.m_StateConstantCount, 2u);
    // Per state: its names, the clips of its two motion sets and its one transition (the
    // condition mode, Greater 3 or Less 4, on "Speed" at 0.1).
    struct ExpectedState
    {
        const char* name;
        const char* path;
        // Zero means that no parameter drives the state's speed, as for Idle. Run names the hash
        // of "Speed", so its playback follows the same parameter that its transition tests.
        uint32_t speedParam;
        uint32_t clips[2];
        uint32_t destination;
        const char* destinationPath;
        uint32_t conditionMode;
    };
    // The clips are listed by motion set: Idle plays clip 0 on the base layer and clip 2 on the
    // upper one, and Run plays 1 and 3. The transitions form a loop, from Idle to Run when Speed
    // is above 0.1 and back when it is below.
    const ExpectedState states[] = {
        {"Idle", "Base Layer.Idle", 0u, {0u, 2u}, 1u, "Base Layer.Run", 3u},
        {"Run", "Base Layer.Run", crc("Speed"), {1u, 3u}, 0u, "Base Layer.Idle", 4u},
    };
    for (uint32_t s = 0; s < 2; ++s)
    {
        // Adds the state's name to failures inside the loop, as both states run through the same
        // lines.
        SCOPED_TRACE(states[s].name);
        const StateConstant& state = *machine.m_StateConstantArray.Get()[s];
        EXPECT_EQ(state.m_NameID, crc(states[s].name));
        EXPECT_EQ(state.m_PathID, crc(states[s].path));
        // The path and the full path are the same text here because the states lie directly in the
        // layer, not in a nested state machine.
        EXPECT_EQ(state.m_FullPathID, crc(states[s].path));
        EXPECT_EQ(state.m_SpeedParamID, states[s].speedParam);
        EXPECT_TRUE(state.m_Loop);
        // Each motion set needs its own blend tree. The index array maps a set to a tree, and with
        // one tree per set it is the identity: set 0 to tree 0 and set 1 to tree 1.
        ASSERT_EQ(state.m_BlendTreeConstantIndexCount, 2u);
        ASSERT_EQ(state.m_BlendTreeConstantCount, 2u);
        for (uint32_t set = 0; set < 2; ++set)
        {
            EXPECT_EQ(state.m_BlendTreeConstantIndexArray.Get()[set], int32_t(set));
            const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray.Get()[set];
            // A tree of one node is a plain clip with no blending, so the node itself carries the
            // clip's ID.
            ASSERT_EQ(tree.m_NodeCount, 1u);
            EXPECT_EQ(tree.m_NodeArray.Get()[0]->m_ClipID, states[s].clips[set]);
            EXPECT_EQ(tree.m_NodeArray.Get()[0]->m_Duration, 1.0f);
        }
        ASSERT_EQ(state.m_TransitionConstantCount, 1u);
        const TransitionConstant& transition = *state.m_TransitionConstantArray.Get()[0];
        EXPECT_EQ(transition.m_DestinationState, states[s].destination);
        EXPECT_EQ(transition.m_FullPathID, crc(states[s].destinationPath));
        EXPECT_EQ(transition.m_TransitionDuration, 0.25f);
        // Without an exit time the transition depends on its condition alone and can start at
        // whatever point the clip has reached.
        EXPECT_FALSE(transition.m_HasExitTime);
        ASSERT_EQ(transition.m_ConditionConstantCount, 1u);
        const ConditionConstant& condition = *transition.m_ConditionConstantArray.Get()[0];
        EXPECT_EQ(condition.m_ConditionMode, states[s].conditionMode);
        // The condition refers to its parameter by the hash of the name, so this must equal the ID
        // under which "Speed" is found among the values below.
        EXPECT_EQ(condition.m_EventID, crc("Speed"));
        EXPECT_EQ(condition.m_EventThreshold, 0.1f);
    }

    // The parameters: a float "Speed" and a trigger "Jump", with their defaults.
    ASSERT_FALSE(constant->m_Values.IsNull());
    EXPECT_EQ(constant->m_Values->m_Count, 2u);
    // The result is the parameter's position in the described order, and -1 is returned for a name
    // that is not there. "Walk" is used for that because it appears nowhere in the controller.
    EXPECT_EQ(kinetor::FindValueIndex(constant->m_Values.Get(), crc("Speed")), 0);
    EXPECT_EQ(kinetor::FindValueIndex(constant->m_Values.Get(), crc("Jump")), 1);
    EXPECT_EQ(kinetor::FindValueIndex(constant->m_Values.Get(), crc("Walk")), -1);
    EXPECT_EQ(constant->m_Values->m_ValueArray.Get()[0].m_Type, uint32_t(kinetor::kFloatType));
    EXPECT_EQ(constant->m_Values->m_ValueArray.Get()[1].m_Type, uint32_t(kinetor::kTriggerType));
    ASSERT_FALSE(constant->m_DefaultValues.IsNull());
    ASSERT_EQ(constant->m_DefaultValues->m_FloatCount, 1u);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues.Get()[0], 0.0f);
    // The trigger has no array of its own. Its default is stored with the bools, so one float and
    // one trigger give a float count of 1 and a bool count of 1.
    ASSERT_EQ(constant->m_DefaultValues->m_BoolCount, 1u);
    EXPECT_FALSE(constant->m_DefaultValues->m_BoolValues.Get()[0]);

    // Every hash the constant uses reads back as its text; an unknown one as "".
    EXPECT_EQ(controller.GetTableOfStrings().size(), 8u);
    // These are the eight texts that the table's size was just checked against, so an extra entry
    // or a missing one is caught. Names that several places use, such as "Speed", must be stored
    // once.
    for (const char* text : {"Base Layer", "Upper Body", "Idle", "Run", "Base Layer.Idle", "Base Layer.Run", "Speed", "Jump"})
        EXPECT_EQ(std::string(controller.StringFromID(crc(text)).c_str()), text);
    EXPECT_EQ(std::string(controller.StringFromID(crc("Walk")).c_str()), "");
}

// A scene camera with its projection, viewport, clear colour and culling mask as named.
TEST_F(DataToolsTest, SceneObjectsTakeACameraWithItsSettings)
{
    // Field names are given as the file stores them, including "orthographic size" with its space.
    // The culling mask and the viewport are nested structs and are described as objects.
    const ProgramRun built = Build(R"({
      "managers": [],
      "scenes": [{"objects": [
        {"name": "Main Camera", "components": [{"class": "Camera",
          "fields": {"orthographic": true, "orthographic size": 4.5, "m_ClearFlags": 2,
                     "m_BackGroundColor": {"r": 0.5, "g": 0.25, "b": 0, "a": 1},
                     "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 0.5, "height": 1},
                     "m_CullingMask": {"m_Bits": 255}}}]}
      ]}]
    })");
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun scene = Inspect("Data/level0");
    ASSERT_EQ(scene.status, 0) << scene.err;
    // The component's own ID is left open by starting its line at the colon. The last entry was
    // not described: it shows that a camera with some fields set keeps its defaults for the
    // others.
    for (const char* line : {": Camera (class 20)\n", "  orthographic bool = true\n", "  orthographic size float = 4.5\n",
                             "  m_ClearFlags unsigned int = 2\n", "  m_CullingMask.m_Bits unsigned int = 255\n",
                             "  m_NormalizedViewPortRect.width float = 0.5\n", "  m_BackGroundColor.g float = 0.25\n",
                             "  m_StereoSeparation float = 0.022\n"})
        EXPECT_NE(scene.out.find(line), std::string::npos) << line << "\n" << scene.out;
}

// A renderer's sorting layer value comes from its described layer, given by unique ID or by
// name, through the tag manager's sorting layers: its place counted from "Default". A layer the
// tag manager does not have is refused with the field's path.
TEST_F(DataToolsTest, ARendererTakesTheValueOfItsSortingLayerFromTheTagManager)
{
    // The order of the list decides the value, not the IDs, which are out of step with it on
    // purpose. "Default" is third, so Far is 0 - 2 = -2, Back is 1 - 2 = -1, Default is 0 and
    // Front is 3 - 2 = 1. The string has no outer braces because the scene is added next to it.
    const std::string managers = R"("managers": [{"class": "TagManager", "fields": {"m_SortingLayers": [
        {"name": "Far", "uniqueID": 7}, {"name": "Back", "uniqueID": 11}, {"name": "Default", "uniqueID": 0},
        {"name": "Front", "uniqueID": 22}]}}])";
    // Places the given fields in a single SpriteRenderer and puts the sorting layers beside it, so
    // the rows differ in nothing but the renderer's fields.
    const auto scene = [&](const std::string& fields) {
        return "{" + managers + R"(, "scenes": [{"objects": [{"name": "Tile", "components": [{"class": "SpriteRenderer", "fields": )" +
               fields + "}]}]}]}";
    };
    const struct
    {
        // The value column is what the builder must work out. A row may also state m_SortingLayer
        // itself, as the one for "Far" does, and is accepted when the number agrees with the
        // layer. With no field at all the renderer lands on the default layer.
        const char* fields;
        const char* id;
        const char* value;
    } layers[] = {
        {R"({"m_SortingLayerID": 7})", "7", "-2"},
        {R"({"m_SortingLayerID": 11, "m_SortingOrder": 4})", "11", "-1"},
        {R"({"m_SortingLayerID": 0})", "0", "0"},
        {R"({"m_SortingLayerID": 22, "m_SortingOrder": -5})", "22", "1"},
        {R"({"m_SortingLayerID": "Front"})", "22", "1"},
        {R"({"m_SortingLayerID": "Far", "m_SortingLayer": -2})", "7", "-2"},
        {R"({})", "0", "0"},
    };
    for (const auto& c : layers)
    {
        SCOPED_TRACE(c.fields);
        // The rows are built one after another into the same folder, each replacing the result of
        // the one before, so the status has to be checked before the scene is read.
        const ProgramRun built = Build(scene(c.fields));
        ASSERT_EQ(built.status, 0) << built.err;
        const ProgramRun inspected = Inspect("Data/level0");
        ASSERT_EQ(inspected.status, 0) << inspected.err;
        EXPECT_NE(inspected.out.find("  m_SortingLayerID int = " + std::string(c.id) + "\n"), std::string::npos) << inspected.out;
        // The type is part of the match: the value is stored as a signed 16-bit number, which it
        // must be for layers before "Default" to be negative.
        EXPECT_NE(inspected.out.find("  m_SortingLayer SInt16 = " + std::string(c.value) + "\n"), std::string::npos) << inspected.out;
    }

    // A refused description leaves no Data folder behind.
    std::filesystem::remove_all(P("Data"));
    // The rows share this path and differ in the field named after it, since one of them faults
    // m_SortingLayer and the others m_SortingLayerID.
    const std::string path = "scenes[0].objects[0].components[0].fields";
    const struct
    {
        // The faults are an ID and a name that the tag manager lacks, two numbers that cannot be
        // an ID, and a given value that contradicts the layer. In the last, ID 22 is "Front" with
        // the value 1, so a stated 0 is refused and not silently corrected.
        const char* fields;
        std::string error;
    } refused[] = {
        {R"({"m_SortingLayerID": 12})", path + ".m_SortingLayerID: unknown sorting layer ID 12 (the TagManager's \"m_SortingLayers\" has no layer with that \"uniqueID\")\n"},
        {R"({"m_SortingLayerID": "Middle"})", path + ".m_SortingLayerID: unknown sorting layer \"Middle\" (the TagManager's \"m_SortingLayers\" has no layer of that name)\n"},
        {R"({"m_SortingLayerID": -3})", path + ".m_SortingLayerID: expected a sorting layer's unique ID or name\n"},
        {R"({"m_SortingLayerID": 1.5})", path + ".m_SortingLayerID: expected a sorting layer's unique ID or name\n"},
        {R"({"m_SortingLayerID": 22, "m_SortingLayer": 0})", path + ".m_SortingLayer: the value of sorting layer ID 22 is 1\n"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.fields);
        const ProgramRun built = Build(scene(c.fields));
        EXPECT_EQ(built.status, 1);
        EXPECT_EQ(built.err, c.error);
        EXPECT_FALSE(std::filesystem::exists(P("Data")));
    }
}

// Scene objects with a listener and a source playing a clip asset.
TEST_F(DataToolsTest, SceneObjectsTakeAListenerAndASourceWithItsSettingsAndClip)
{
    // The source names its clip by the asset's name, though the clip is stored in another file
    // than the scene. The builder has to turn that name into a reference across files.
    const ProgramRun built = Build(R"({
      "managers": [{"class": "AudioManager"}],
      "assets": [{"name": "Music", "class": "AudioClip", "fields": {"m_Frequency": 44100, "m_Channels": 2, "m_Length": 1}}],
      "scenes": [{"objects": [
        {"name": "Camera", "components": [{"class": "AudioListener"}]},
        {"name": "Speaker", "components": [{"class": "AudioSource",
          "fields": {"m_audioClip": "Music", "m_Volume": 0.5, "Loop": true, "MaxDistance": 40, "rolloffMode": 1}}]}
      ]}]
    })");
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun scene = Inspect("Data/level0");
    ASSERT_EQ(scene.status, 0) << scene.err;
    // The clip's reference is matched up to its path ID: "file 1" shows that it leaves the scene's
    // file, while the ID inside the assets file is free to change. Some of the stored field names
    // have no m_ prefix, such as Loop and MaxDistance, and must be spelled that way.
    for (const char* line : {": AudioListener (class 81)\n", ": AudioSource (class 82)\n", "  m_Volume float = 0.5\n",
                             "  Loop bool = true\n", "  MaxDistance float = 40\n", "  rolloffMode int = 1\n",
                             "  m_audioClip PPtr<AudioClip> = (file 1, path "})
        EXPECT_NE(scene.out.find(line), std::string::npos) << line << "\n" << scene.out;
}

// A mixer asset laid out from its description, with its group and snapshot assets and a source
// routed into the group; a description whose indices leave the mixer is refused.
TEST_F(DataToolsTest, AMixerDescriptionBuildsItsConstantWithHashedNames)
{
    // "volume", "pitch" and "parameter" are indexes into the snapshot's values [0, -6, 1].
    // Master's volume is value 0 and Music's is value 1, that is -6; both share value 2 for pitch.
    // "MusicVolume" exposes value 1, the same one the transition entry names. A group's "guid"
    // must repeat the m_GroupID of its group asset, so that the two can be matched.
    const char* const description = R"({
      "managers": [{"class": "AudioManager"}],
      "assets": [
        {"name": "Options", "class": "AudioMixer", "fields": {"m_MasterGroup": "Master", "m_Snapshots": ["Snapshot"],
           "m_StartSnapshot": "Snapshot"},
         "mixer": {"groups": [{"name": "Master", "volume": 0, "pitch": 2, "guid": [1, 2, 3, 4]},
                              {"name": "Music", "parent": 0, "volume": 1, "pitch": 2, "guid": [5, 6, 7, 8]}],
                   "snapshots": [{"name": "Snapshot", "values": [0, -6, 1], "transitions": [{"type": 1, "parameter": 1}]}],
                   "exposed": [{"name": "MusicVolume", "parameter": 1}]}},
        {"name": "Master", "class": "AudioMixerGroup", "fields": {"m_AudioMixer": "Options", "m_Children": ["Music"],
           "m_GroupID": {"data[0]": 1, "data[1]": 2, "data[2]": 3, "data[3]": 4}}},
        {"name": "Music", "class": "AudioMixerGroup", "fields": {"m_AudioMixer": "Options",
           "m_GroupID": {"data[0]": 5, "data[1]": 6, "data[2]": 7, "data[3]": 8}}},
        {"name": "Snapshot", "class": "AudioMixerSnapshot", "fields": {"m_AudioMixer": "Options"}}
      ],
      "scenes": [{"objects": [
        {"name": "Speaker", "components": [{"class": "AudioSource", "fields": {"OutputAudioMixerGroup": "Music"}}]}
      ]}]
    })";
    const ProgramRun built = Build(description);
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun shown = Inspect("Data/globalgamemanagers.assets");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // CRC-32 of "Snapshot" and "MusicVolume"; the group names as one buffer.
    for (const char* line : {": AudioMixer (class 240)\n", ": AudioMixerGroup (class 273)\n",
                             ": AudioMixerSnapshot (class 272)\n", "nameHash unsigned int = 3577444195\n",
                             "exposedParameterNames[0] unsigned int = 3575369835\n",
                             "m_MixerConstant.groups[1].parentConstantIndex int = 0\n", "m_GroupID.data[3] unsigned int = 8\n"})
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out.substr(0, 4000);
    // The source in the scene is routed to "Music" by name. The reference must be to the group
    // asset in the assets file, and not to the mixer that holds the group.
    const ProgramRun scene = Inspect("Data/level0");
    EXPECT_NE(scene.out.find("  OutputAudioMixerGroup PPtr<AudioMixerGroup> = (file 1, path "), std::string::npos)
        << scene.out;

    // A group whose parent is out of range, a mixer description on another class, a bad key.
    const struct
    {
        // The rows cover indexes that do not fit together, a mixer entry on a class that cannot
        // hold one, and an unknown key. In the first there are two groups, so a parent of 7 points
        // past the end; the message is about the mixer as a whole because the check runs over the
        // finished layout.
        const char* mixer;
        const char* className;
        const char* error;
    } bad[] = {
        {R"({"groups": [{"name": "Master"}, {"name": "Lost", "parent": 7}], "snapshots": [{"name": "S", "values": [0]}]})",
         "AudioMixer", "assets[0].mixer: the groups, effects, snapshots and indices do not make a valid mixer"},
        {R"({"groups": [{"name": "Master"}]})", "AudioClip", "assets[0].mixer: only an AudioMixer takes a mixer description"},
        {R"({"groups": [{"name": "Master", "colour": 1}]})", "AudioMixer", "assets[0].mixer.groups[0].colour: unknown key"},
    };
    for (const auto& c : bad)
    {
        // The wrapper supplies the asset's name and class, and the row supplies the mixer. There
        // is no "managers" entry, so the mixer's own fault must be what stops the build.
        const ProgramRun refused = Build(std::string(R"({"assets": [{"name": "M", "class": ")") + c.className +
                                         R"(", "mixer": )" + c.mixer + "}]}");
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find(c.error), std::string::npos) << refused.err;
    }
}

// A shader variant collection described as an asset, preloaded by the graphics settings.
TEST_F(DataToolsTest, AShaderVariantCollectionIsDescribedAndPreloadedByTheGraphicsSettings)
{
    // The collection is a map, written as a list of "first" and "second" pairs: the shader, and
    // its variants. The shader is a built-in one named by its path, while the graphics settings
    // refer to the collection by asset name.
    const ProgramRun built = Build(R"({
      "managers": [{"class": "GraphicsSettings", "fields": {"m_PreloadedShaders": ["Warm"]}}],
      "assets": [{"name": "Warm", "class": "ShaderVariantCollection", "fields": {"m_Shaders": [
        {"first": {"builtin": "Sprites/Default"}, "second": {"variants": [
          {"keywords": "", "passType": 0}, {"keywords": "INSTANCING_ON ETC1_EXTERNAL_ALPHA", "passType": 4}]}}]}}]
    })");
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun assets = Inspect("Data/globalgamemanagers.assets");
    ASSERT_EQ(assets.status, 0) << assets.err;
    // The second variant is checked because it has both a keyword list and a pass type other than
    // the default 0. The keywords stay one string separated by spaces.
    for (const char* line : {"ShaderVariantCollection (class 1192)\n  m_Name string = \"Warm\"\n",
                             "  m_Shaders[0].second.variants[1].keywords string = \"INSTANCING_ON ETC1_EXTERNAL_ALPHA\"\n",
                             "  m_Shaders[0].second.variants[1].passType int = 4\n"})
        EXPECT_NE(assets.out.find(line), std::string::npos) << line << "\n" << assets.out;
    const ProgramRun managers = Inspect("Data/globalgamemanagers");
    ASSERT_EQ(managers.status, 0) << managers.err;
    EXPECT_NE(managers.out.find("m_PreloadedShaders[0] PPtr<ShaderVariantCollection> = (file 1,"), std::string::npos)
        << managers.out;
}

// A material's saved properties are keyed by name in the file; the inspector reads them back
// through the table of names as the player does, so each key shows its own name (in name
// order), never the text of the unnamed key.
TEST_F(DataToolsTest, TheInspectorShowsMaterialPropertyKeysByName)
{
    // _SkyTex is described before _BumpMap, but the listing must have them the other way round.
    // The scales differ, 1 and 3, so that a value separated from its key in the sorting would be
    // noticed.
    const ProgramRun built = Build(R"({"managers": [], "assets": [
        {"name": "Face", "class": "Texture2D", "image": {"width": 4, "height": 4, "checker": 2,
         "colors": [[255, 0, 0, 255], [0, 0, 255, 255]]}},
        {"name": "Sky Material", "class": "Material", "fields": {"m_SavedProperties": {
         "m_TexEnvs": [
          {"first": "_SkyTex", "second": {"m_Texture": "Face", "m_Scale": {"x": 1, "y": 1}}},
          {"first": "_BumpMap", "second": {"m_Texture": "Face", "m_Scale": {"x": 3, "y": 3}}}],
         "m_Floats": [{"first": "_Exposure", "second": 1.5}]}}}]})");
    ASSERT_EQ(built.status, 0) << built.err;
    // Both output forms are checked, since each has to turn the stored property keys back into
    // names.
    for (const bool json : {false, true})
    {
        const ProgramRun assets = Inspect("Data/globalgamemanagers.assets", json);
        ASSERT_EQ(assets.status, 0) << assets.err;
        // Each pair holds the text form and the JSON form of the same fact. _BumpMap comes first
        // in name order and must bring its scale of 3 along; _SkyTex follows at index 1.
        const char* const expected[][2] = {
            {"  m_SavedProperties.m_TexEnvs[0].first string = \"_BumpMap\"\n",
             R"({"path":"m_SavedProperties.m_TexEnvs[0].first","type":"string","value":"_BumpMap"})"},
            {"  m_SavedProperties.m_TexEnvs[0].second.m_Scale.x float = 3\n",
             R"({"path":"m_SavedProperties.m_TexEnvs[0].second.m_Scale.x","type":"float","value":3})"},
            {"  m_SavedProperties.m_TexEnvs[1].first string = \"_SkyTex\"\n",
             R"({"path":"m_SavedProperties.m_TexEnvs[1].first","type":"string","value":"_SkyTex"})"},
            {"  m_SavedProperties.m_Floats[0].first string = \"_Exposure\"\n",
             R"({"path":"m_SavedProperties.m_Floats[0].first","type":"string","value":"_Exposure"})"},
        };
        for (const auto& line : expected)
            EXPECT_NE(assets.out.find(line[json ? 1 : 0]), std::string::npos) << line[json ? 1 : 0] << "\n" << assets.out;
        // This is the text of the unnamed key. It must be absent from the complete listing,
        // because a key that failed to resolve would show it somewhere other than in the lines
        // checked above.
        EXPECT_EQ(assets.out.find("<noninit>"), std::string::npos) << assets.out;
    }
}

// A shader whose program and pass count the description gives: every pass runs the described
// program, its texture properties (2D and cube) are listed, and a material of the same file keeps a texture
// for one of them. Descriptions the builder cannot make a shader from are refused by path.
TEST_F(DataToolsTest, AShaderIsMadeFromItsDescribedProgramAndPassCount)
{
    // In these raw strings \n is a backslash and an n, not a line break. The text goes into a JSON
    // string, where a real line break is not allowed, and the JSON reader turns the escapes into
    // the newlines that the #ifdef and #version lines need.
    const std::string program =
        R"(#ifdef VERTEX\n#version 300 es\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n)"
        R"(out highp vec2 uv;\nvoid main() { uv = in_TEXCOORD0; gl_Position = in_POSITION0; }\n#endif\n)"
        R"(#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D _SkyTex;\nin highp vec2 uv;\n)"
        R"(layout(location = 0) out mediump vec4 color;\nvoid main() { color = texture(_SkyTex, uv); }\n#endif\n)";
    // Three passes come with three light modes, where an empty text means no tag. The property
    // lists are joined in the order 2D textures, cube maps, colours, which decides the indexes
    // checked further down.
    const std::string shader = R"({"name": "Sky", "class": "Shader", "shader": {"program": ")" + program +
                               R"(", "passes": 3, "textures": ["_SkyTex", "_OtherTex"], "cubemaps": ["_Cube"], "colors": ["_Tint"],
                               "lightModes": ["", "META", ""]}})";
    // The material names its shader and its texture by asset name in the same file. Both texture
    // entries use "Face" and differ in their scale, so mixed-up entries can be told apart.
    const ProgramRun built = Build(R"({"managers": [], "assets": [)" + shader + R"(,
        {"name": "Face", "class": "Texture2D", "image": {"width": 4, "height": 4, "checker": 2,
         "colors": [[255, 0, 0, 255], [0, 0, 255, 255]]}},
        {"name": "Sky Material", "class": "Material", "fields": {"m_Shader": "Sky",
         "m_SavedProperties": {"m_TexEnvs": [
         {"first": "_SkyTex", "second": {"m_Texture": "Face", "m_Scale": {"x": 1, "y": 1}}},
         {"first": "_OtherTex", "second": {"m_Texture": "Face", "m_Scale": {"x": 2, "y": 2}}}]}}}]})");
    ASSERT_EQ(built.status, 0) << built.err;
    // Saved properties read back keyed by name ID, from the table of names.
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    // The table of names has to exist before this load, because the material's keys are turned
    // into name IDs while it is read.
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely(P("Data/globalgamemanagers.assets").c_str()));
    std::vector<Object*> shaders, materials, textures;
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
    Object::FindObjectsOfType(TypeOf<Texture2D>(), textures, false);
    const Shader* sky = nullptr;
    // The shader is found by name, as other shaders may be in memory too.
    for (Object* object : shaders)
        if (std::string(object->GetName()) == "Sky")
            sky = static_cast<const Shader*>(object);
    ASSERT_NE(sky, nullptr);
    const SerializedShader* form = sky->GetParsedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(std::string(form->m_Name.c_str()), "Sky");
    ASSERT_EQ(form->m_SubShaders.size(), 1u);
    // The described pass count of 3 becomes three passes in a single sub-shader. The count must be
    // asserted because the loop below takes the address of the second one.
    ASSERT_EQ(form->m_SubShaders[0].m_Passes.size(), 3u);
    for (const SerializedPass& pass : form->m_SubShaders[0].m_Passes)
    {
        // 6 is 2 + 4, two bits of the mask, one for each stage the described program has.
        EXPECT_EQ(pass.m_ProgramMask, 6u) << "vertex and fragment stages";
        EXPECT_EQ(pass.m_State.culling.val, 0.0f);
        EXPECT_EQ(pass.m_State.zWrite.val, 0.0f);
        // Only the second pass is tagged.
        const auto& tags = pass.m_State.m_Tags.tags;
        const auto lightMode = tags.find(kShaderTagLightMode);
        // The pass is recognized by its address, which works because the loop goes over the passes
        // by reference. An empty light mode must leave the tag out altogether; storing an empty
        // tag would make the lookup succeed.
        if (&pass == &form->m_SubShaders[0].m_Passes[1])
            EXPECT_TRUE(lightMode != tags.end() && lightMode->second == GetShaderTagID("META"));
        else
            EXPECT_TRUE(lightMode == tags.end());
    }
    // Two textures, one cube map and one colour make four properties, in that order. Index 3 is
    // therefore the colour, and indexes 0 to 2 are the textures.
    ASSERT_EQ(form->m_PropInfo.m_Props.size(), 4u);
    EXPECT_EQ(std::string(form->m_PropInfo.m_Props[3].m_Name.c_str()), "_Tint");
    EXPECT_EQ(form->m_PropInfo.m_Props[3].m_Type, 0) << "a colour property";
    EXPECT_EQ(form->m_PropInfo.m_Props[3].m_DefValue[3], 1.0f) << "white";
    EXPECT_EQ(std::string(form->m_PropInfo.m_Props[0].m_Name.c_str()), "_SkyTex");
    EXPECT_EQ(form->m_PropInfo.m_Props[1].m_Type, 4) << "a texture property";
    // The two kinds of texture have the same property type, 4, and are told apart by the dimension
    // of their default texture: 2 here, 4 for the cube.
    EXPECT_EQ(form->m_PropInfo.m_Props[1].m_DefTexture.m_TexDim, 2);
    EXPECT_EQ(std::string(form->m_PropInfo.m_Props[2].m_Name.c_str()), "_Cube");
    EXPECT_EQ(form->m_PropInfo.m_Props[2].m_Type, 4) << "a texture property";
    EXPECT_EQ(form->m_PropInfo.m_Props[2].m_DefTexture.m_TexDim, 4) << "of a cube";
    const Object* face = nullptr;
    for (Object* object : textures)
        if (std::string(object->GetName()) == "Face")
            face = object;
    ASSERT_NE(face, nullptr);
    const Material* material = nullptr;
    for (Object* object : materials)
        if (std::string(object->GetName()) == "Sky Material")
            material = static_cast<const Material*>(object);
    ASSERT_NE(material, nullptr);
    // Compared as pointers: the material must refer to the very shader loaded from this file, not
    // to another one of the same name.
    EXPECT_EQ(material->GetShaderReference(), sky);
    // Each saved texture keeps its own property name (not one unnamed entry for all).
    const TolvaPropertySheet::TexEnvMap& envs = material->GetSavedProperties().m_TexEnvs;
    EXPECT_EQ(envs.size(), 2u);
    // The first pair spells out its type so that the braced list can be deduced as a list of
    // pairs; the second takes the type from it. The number is the scale described for that
    // property.
    for (const auto& [property, scale] : {std::pair<const char*, float>{"_SkyTex", 1.0f}, {"_OtherTex", 2.0f}})
    {
        // The map is keyed by name ID, so the name has to be turned into an ID first. A key that
        // was read without its name would be missing here even though the map had the right size.
        const auto env = envs.find(GetPropertyID(property));
        ASSERT_NE(env, envs.end()) << property;
        EXPECT_EQ(env->second.m_Texture.GetInstanceID(), face->GetInstanceID());
        EXPECT_EQ(env->second.m_Scale.x, scale) << property;
    }

    const struct
    {
        // The rows pair one faulty asset with the start of its message. Where the text ends at the
        // colon only the path is fixed. For the pass count, 0 and 17 are refused while 3 was
        // accepted above; a list of light modes must be as long as the number of passes.
        const char* asset;
        const char* error;
    } refused[] = {
        {R"({"name": "S", "class": "Material", "shader": {"program": "x"}})", "assets[0].shader: only a Shader takes it"},
        {R"({"name": "S", "class": "Shader", "shader": {"passes": 2}})", "assets[0].shader.program:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "passes": 0}})", "assets[0].shader.passes:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "passes": 17}})", "assets[0].shader.passes:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "textures": [3]}})", "assets[0].shader.textures[0]:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "colors": [""]}})", "assets[0].shader.colors[0]:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "cubemaps": "_Cube"}})",
         "assets[0].shader.cubemaps: expected a list of property names"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "passes": 2, "lightModes": ["META"]}})",
         "assets[0].shader.lightModes: expected one LightMode tag for each of the 2 passes"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "lightModes": [1]}})", "assets[0].shader.lightModes[0]:"},
        {R"({"name": "S", "class": "Shader", "shader": {"program": "x", "cull": 0}})", "assets[0].shader.cull:"},
        {R"({"name": "S", "class": "Shader", "shader": "x"})", "assets[0].shader: expected an object"},
    };
    // The asset is placed alone in the list, so each path starts with assets[0]. The message is
    // searched for, not compared in full, as several rows give just its beginning.
    for (const auto& entry : refused)
    {
        const ProgramRun run = Build(std::string(R"({"managers": [], "assets": [)") + entry.asset + "]}");
        EXPECT_NE(run.status, 0) << entry.asset;
        EXPECT_NE(run.err.find(entry.error), std::string::npos) << run.err;
    }
}

// A scene's "gi" entry: the lightmap settings take the GI scene mapping it describes (renderers
// grouped by system, atlases starting at their first system, the probe sets), and its GI folder
// by the build settings' scene path takes each system's and probe set's data files as the GI
// data writer makes them. A LightProbes asset takes its probe sets' hashes as digits.
namespace
{
// The numbers are chosen to be told apart. Systems 0 and 1 share the atlas of size 8, the second
// at (4, 4), and system 2 has the atlas of size 4. "Wall B" is in two systems. System 1 has no
// renderers. The probe set's two positions are the first two of the asset's five, matching its
// m_Size of 2. The tests for faulty entries edit this text by search, so its spelling matters.
const char* const kGIScene = R"({
  "managers": [{"class": "BuildSettings", "fields": {"scenes": ["Levels/Forest.scene"], "m_Version": "2017.3.1f1"}}],
  "scenes": [{
    "objects": [
      {"name": "Wall A", "components": [{"class": "MeshFilter"}, {"class": "MeshRenderer"}]},
      {"name": "Wall B", "components": [{"class": "MeshFilter"}, {"class": "MeshRenderer"}]},
      {"name": "Empty"}
    ],
    "managers": [{"class": "LightmapSettings", "fields": {"m_LightProbes": "Probes"}}],
    "gi": {
      "atlases": [{"size": 8, "hash": "a0000000000000000000000000000001"}, {"size": 4, "hash": "a0000000000000000000000000000002"}],
      "systems": [
        {"hash": "0123456789abcdef0011223344556677", "atlas": 0, "output": [4, 2],
         "samplePoints": [{"position": [0, 0, 0], "normal": [0, 1, 0]}],
         "renderers": [{"renderer": "Wall A", "scaleOffset": [0.5, 1, 0, 0]}, {"renderer": "Wall B"}]},
        {"hash": "0200000000000000000000000000000f", "atlas": 0, "offset": [4, 4], "output": [4, 4]},
        {"hash": "0300000000000000000000000000000f", "atlas": 1, "output": [2, 2], "renderers": [{"renderer": "Wall B"}]}
      ],
      "probeSets": [{"hash": "7700000000000000000000000000000f", "positions": [[0, 1, 0], [2, 1, 0]]}]
    },
    "assets": [{"name": "Probes", "class": "LightProbes",
                "probes": {"positions": [[0, 1, 0], [2, 1, 0], [0, 0, 1], [0, 3, 0], [1, -2, -1]]},
                "fields": {"m_Data": {"m_ProbeSets": [{"m_Hash": "7700000000000000000000000000000f", "m_Size": 2}]}}}]
  }]
})";

Hash128 HashOfDigits(const char* digits)
{
    Hash128 hash;
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void. 32 digits fill the 16 bytes of the hash.
    EXPECT_TRUE(HexStringToBytes(digits, 16, hash.u64)) << digits;
    return hash;
}

// The inspector's lines of a hash field, byte by byte.
std::vector<std::string> HashLines(const std::string& field, const char* digits)
{
    const Hash128 hash = HashOfDigits(digits);
    // Read as bytes because the listing prints a hash that way. Each byte becomes one line, so a
    // hash with swapped halves or reversed bytes fails on particular lines.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hash.u64);
    std::vector<std::string> lines;
    for (int i = 0; i < 16; ++i)
        lines.push_back("  " + field + ".bytes[" + std::to_string(i) + "] UInt8 = " + std::to_string(bytes[i]) + "\n");
    return lines;
}

// The path ID of a game object's component in the inspector's listing of a scene.
std::string ComponentPath(const std::string& listing, const std::string& object, int component)
{
    // Starts from the name, since that is what the tests know, and goes back to the nearest
    // GameObject header before it to find where that object begins. This works because an object's
    // components are listed before its m_Name line.
    const size_t name = listing.find("  m_Name string = \"" + object + "\"\n");
    const size_t block = name == std::string::npos ? std::string::npos : listing.rfind(": GameObject (class 1)\n", name);
    const std::string key = "  m_Component[" + std::to_string(component) + "].component PPtr<Component> = (file 0, path ";
    const size_t at = block == std::string::npos ? std::string::npos : listing.find(key, block);
    // Finding the key after the name means that it belongs to a later object, so this one has
    // fewer components than asked for. The "?" appears in no reference, so the caller's comparison
    // fails with a readable line.
    if (at == std::string::npos || at > name)
        return "?";
    // The path ID is the text between the end of the key and the closing bracket of the reference.
    return listing.substr(at + key.size(), listing.find(')', at) - at - key.size());
}
} // namespace

TEST_F(DataToolsTest, ASceneGIEntryGivesItsSceneMappingAndItsGIFiles)
{
    // The checks follow the entry's parts: renderers, systems, atlases and probe sets in the
    // scene's settings, then the hash in the probes asset, and last the data files. The expected
    // lines are gathered first and searched for in one loop.
    const ProgramRun built = Build(kGIScene);
    ASSERT_EQ(built.status, 0) << built.err;
    const ProgramRun scene = Inspect("Data/level0");
    ASSERT_EQ(scene.status, 0) << scene.err;
    const std::string m = "m_EnlightenSceneMapping.";
    std::vector<std::string> lines;
    // Renderers in system order, each the named game object's renderer (its third component).
    const struct
    {
        // "Wall B" is described in system 0 and again in system 2, so it needs two records. A
        // renderer without a "scaleOffset" gets a scale of 1.
        const char* object;
        int system;
        const char* scaleX;
    } renderers[] = {{"Wall A", 0, "0.5"}, {"Wall B", 0, "1"}, {"Wall B", 2, "1"}};
    for (int i = 0; i < 3; ++i)
    {
        const std::string r = m + "m_Renderers[" + std::to_string(i) + "].";
        // Component 2 is the MeshRenderer: the transform is 0 and the MeshFilter is 1. The
        // reference must go to the renderer although the description names the game object.
        lines.push_back("  " + r + "renderer PPtr<Object> = (file 0, path " + ComponentPath(scene.out, renderers[i].object, 2) + ")\n");
        lines.push_back("  " + r + "dynamicLightmapSTInSystem.x float = " + renderers[i].scaleX + "\n");
        lines.push_back("  " + r + "systemId int = " + std::to_string(renderers[i].system) + "\n");
    }
    const struct
    {
        const char* hash;
        // rendererIndex is the running total of the renderers before the system. System 0 has two
        // and starts at 0. System 1 has none and starts at 2, and system 2 also starts at 2 with
        // one. An empty system therefore has a size of 0 and a start that another system shares.
        int rendererIndex, rendererSize, atlas, x, y;
    } systems[] = {{"0123456789abcdef0011223344556677", 0, 2, 0, 0, 0},
                   {"0200000000000000000000000000000f", 2, 0, 0, 4, 4},
                   {"0300000000000000000000000000000f", 2, 1, 1, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        const std::string sy = m + "m_Systems[" + std::to_string(i) + "].";
        // The first tuple spells out its type so that the list can be deduced; the others follow
        // it. The inspector prints the type in each line, so it is part of the expectation.
        for (const auto& [field, type, value] : {std::tuple<const char*, const char*, int>{"rendererIndex", "unsigned int", systems[i].rendererIndex},
                                                 {"rendererSize", "unsigned int", systems[i].rendererSize},
                                                 {"atlasIndex", "int", systems[i].atlas},
                                                 {"atlasOffsetX", "int", systems[i].x},
                                                 {"atlasOffsetY", "int", systems[i].y}})
            lines.push_back("  " + sy + field + " " + type + " = " + std::to_string(value) + "\n");
        // The description gives one hash per system, and both fields must take it.
        for (const char* hash : {"inputSystemHash", "radiositySystemHash"})
            for (const std::string& line : HashLines(sy + hash, systems[i].hash))
                lines.push_back(line);
    }
    // firstSystemId is the lowest system in the atlas. Systems 0 and 1 lie in atlas 0 and system 2
    // in atlas 1, which gives 0 and 2.
    for (const auto& [i, size, first] : {std::tuple<int, int, int>{0, 8, 0}, {1, 4, 2}})
    {
        const std::string a = m + "m_SystemAtlases[" + std::to_string(i) + "].";
        lines.push_back("  " + a + "atlasSize int = " + std::to_string(size) + "\n");
        lines.push_back("  " + a + "firstSystemId int = " + std::to_string(first) + "\n");
    }
    for (const std::string& line : HashLines(m + "m_SystemAtlases[1].atlasHash", "a0000000000000000000000000000002"))
        lines.push_back(line);
    const char* const probeDigits = "7700000000000000000000000000000f";
    for (const std::string& line : HashLines(m + "m_Probesets[0]", probeDigits))
        lines.push_back(line);
    for (const std::string& line : lines)
        EXPECT_NE(scene.out.find(line), std::string::npos) << line;
    // The three renderers occupy indexes 0 to 2, so index 3 must be missing. No terrain is
    // described, and the list of terrain chunks has to be empty.
    EXPECT_EQ(scene.out.find(m + "m_Renderers[3]"), std::string::npos);
    EXPECT_EQ(scene.out.find(m + "m_TerrainChunks["), std::string::npos);
    // A LightProbes asset takes its probe set's hash as digits.
    const ProgramRun assets = Inspect("Data/sharedassets0.assets");
    ASSERT_EQ(assets.status, 0) << assets.err;
    // The scene's own assets go into its shared assets file and not into the global one. There the
    // digits given for a Hash128 field must give the same bytes as the probe set's hash in the
    // scene, because that is how the two are matched.
    for (const std::string& line : HashLines("m_Data.m_ProbeSets[0].m_Hash", probeDigits))
        EXPECT_NE(assets.out.find(line), std::string::npos) << line;
    const Hash128 probeSet = HashOfDigits(probeDigits);

    // The files, byte for byte what the writer makes of the described system and probe set.
    const std::string folder = P("Data/Levels/GI/Forest");
    // The first system and the probe set are rebuilt by hand from the numbers in the description:
    // an output of 4 by 2 and one sample point facing up. FillRequiredBlocks has to run before the
    // chunks are made from the system. If kGIScene changes, these values must change with it.
    gidata::System first;
    first.hash = HashOfDigits(systems[0].hash);
    first.samplePoints = {{{0, 0, 0}, {0, 1, 0}}};
    first.outputWidth = first.rgbxWidth = 4;
    first.outputHeight = first.rgbxHeight = 2;
    gidata::FillRequiredBlocks(first);
    gidata::ProbeSet probes;
    probes.hash = probeSet;
    // The positions have a fourth component, which is 0 here; the description gives three numbers.
    probes.positions = {{0, 1, 0, 0}, {2, 1, 0, 0}};
    // The extra brackets around the first iterator keep the line from being read as a function
    // declaration. A file that cannot be opened gives no bytes, so it shows up as a difference in
    // the comparison below.
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return gidata::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Six files belong to the system and two to the probe set, each placed by its hash and its
    // ending. The folder comes from the scene path: "Levels/Forest.scene" gives Levels/GI/Forest
    // inside Data.
    const std::pair<std::string, gidata::Bytes> files[] = {
        {gidata::ChunkRelativePath(first.hash, "iws"), gidata::InputWorkspaceChunk(first)},
        {gidata::ChunkRelativePath(first.hash, "vis"), gidata::VisibilityChunk(first)},
        {gidata::ChunkRelativePath(first.hash, "caw"), gidata::MaterialDataChunk(first)},
        {gidata::ChunkRelativePath(first.hash, "rsc"), gidata::SystemCoreChunk(first)},
        {gidata::ChunkRelativePath(first.hash, "rgb"), gidata::RgbxChunk(first)},
        {gidata::ChunkRelativePath(first.hash, "ecm"), gidata::ChartMapChunk(first)},
        {gidata::ChunkRelativePath(probeSet, "rpc"), gidata::ProbeSetCoreChunk(probes)},
        {gidata::ChunkRelativePath(probeSet, "pos"), gidata::PositionsChunk(probes)},
    };
    for (const auto& [relative, expected] : files)
        EXPECT_EQ(bytes(folder + "/" + relative), expected) << relative;
    // For the other two systems it is enough that their core file exists under their own hash; the
    // contents are covered by the first system.
    for (const char* system : {systems[1].hash, systems[2].hash})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + gidata::ChunkRelativePath(HashOfDigits(system), "rsc"))) << system;
}

// Each case makes one edit to the good scene description and expects one message. The rest of the
// description stays valid, so the message must come from the edit.
TEST_F(DataToolsTest, BadGIEntriesAreRefusedNamingTheFault)
{
    struct Case
    {
        std::string from, to; // one change to the good description
        const char* error;
    };
    // Some edits depend on small numbers. The second hash has 31 digits, and the next one ends in
    // "g". An offset of 5 plus a height of 4 is 9, which is beyond the atlas of 8. Moving the
    // third system to atlas 0 leaves atlas 1 without a system. An absolute scene path and one that
    // starts with ".." both put the GI folder outside Data.
    const Case cases[] = {
        {R"("managers": [{"class": "LightmapSettings", "fields": {"m_LightProbes": "Probes"}}],)", R"("managers": [],)",
         "scenes[0].gi: the scene's managers describe no \"LightmapSettings\" to hold its GI scene mapping\n"},
        {R"("fields": {"m_LightProbes": "Probes"})", R"("fields": {"m_EnlightenSceneMapping": {}})",
         "scenes[0].managers[0].fields.m_EnlightenSceneMapping: the scene's \"gi\" describes the GI scene mapping\n"},
        {R"("scenes": ["Levels/Forest.scene"])", R"("scenes": [])",
         "scenes[0].gi: the scene has no path in the build settings' \"scenes\" to place its GI folder by\n"},
        {R"("Levels/Forest.scene")", R"("../Forest.scene")",
         "scenes[0].gi: the GI folder \"../GI/Forest\" of the scene path \"../Forest.scene\" lies outside the Data folder\n"},
        {R"("Levels/Forest.scene")", R"("/tmp/Forest.scene")",
         "scenes[0].gi: the GI folder \"/tmp/GI/Forest\" of the scene path \"/tmp/Forest.scene\" lies outside the Data folder\n"},
        {R"("hash": "0123456789abcdef0011223344556677")", R"("hash": "0123456789abcdef001122334455667")",
         "scenes[0].gi.systems[0].hash: expected 32 hexadecimal digits\n"},
        {R"("hash": "0123456789abcdef0011223344556677")", R"("hash": "0123456789abcdef001122334455667g")",
         "scenes[0].gi.systems[0].hash: expected 32 hexadecimal digits\n"},
        {R"("hash": "0123456789abcdef0011223344556677")", R"("hash": "00000000000000000000000000000000")",
         "scenes[0].gi.systems[0].hash: a hash of zero names nothing\n"},
        {R"("hash": "0200000000000000000000000000000f")", R"("hash": "0123456789abcdef0011223344556677")",
         "scenes[0].gi.systems[1].hash: the hash is given twice\n"},
        {R"("atlas": 1,)", R"("atlas": 2,)", "scenes[0].gi.systems[2].atlas: expected the index of one of the 2 atlases\n"},
        {R"("offset": [4, 4], "output": [4, 4])", R"("offset": [4, 5], "output": [4, 4])",
         "scenes[0].gi.systems[1]: an output of 4x4 at (4, 5) does not fit its atlas of 8\n"},
        {R"("offset": [4, 4])", R"("offset": [-1, 4])", "scenes[0].gi.systems[1].offset: expected two integers from 0 to 1024\n"},
        {R"("output": [2, 2])", R"("output": [0, 2])", "scenes[0].gi.systems[2].output: expected two integers from 1 to 1024\n"},
        {R"("atlas": 1, "output": [2, 2])", R"("atlas": 0, "output": [2, 2])",
         "scenes[0].gi.atlases[1]: no system lies in this atlas\n"},
        {R"({"size": 4,)", R"({"size": 0,)", "scenes[0].gi.atlases[1].size: expected an atlas size from 1 to 1024\n"},
        {R"({"renderer": "Wall B"}]})", R"({"renderer": "Nobody"}]})",
         "scenes[0].gi.systems[0].renderers[1].renderer: no object named \"Nobody\" in the description\n"},
        {R"({"renderer": "Wall B"}]})", R"({"renderer": "Empty"}]})",
         "scenes[0].gi.systems[0].renderers[1].renderer: \"Empty\" is a GameObject without a component, not a Renderer\n"},
        {R"("scaleOffset": [0.5, 1, 0, 0])", R"("scaleOffset": [0.5, 1, 0])",
         "scenes[0].gi.systems[0].renderers[0].scaleOffset: expected four numbers\n"},
        {R"("normal": [0, 1, 0])", R"("normal": [0, 1])", "scenes[0].gi.systems[0].samplePoints[0].normal: expected three numbers\n"},
        {R"("positions": [[0, 1, 0], [2, 1, 0]])", R"("positions": [[0, 1, 0], [2, 1]])",
         "scenes[0].gi.probeSets[0].positions[1]: expected three numbers\n"},
        {R"("atlases": [)", R"("terrains": [], "atlases": [)", "scenes[0].gi.terrains: unknown key \"terrains\"\n"},
        {R"("m_Hash": "7700000000000000000000000000000f")", R"("m_Hash": "77")",
         "scenes[0].assets[0].fields.m_Data.m_ProbeSets[0].m_Hash: expected 32 hexadecimal digits for the \"Hash128\" field\n"},
    };
    for (const Case& c : cases)
    {
        std::string json = kGIScene;
        // The first match is replaced, which matters where a text occurs twice: {"renderer": "Wall
        // B"}]} ends both system 0 and system 2, and the expected path names system 0.
        const size_t at = json.find(c.from);
        // Stops the test when a search text no longer occurs in the scene description. Otherwise
        // the unedited, valid description would be built and the failure would point at the
        // builder.
        ASSERT_NE(at, std::string::npos) << c.from;
        json.replace(at, c.from.size(), c.to);
        const ProgramRun run = Build(json);
        EXPECT_EQ(run.status, 1) << c.to;
        EXPECT_EQ(run.err, c.error) << c.to;
        EXPECT_FALSE(std::filesystem::exists(P("Data"))) << c.to;
    }
}

// A description split into files makes the same Data folder as the one file it stands for.
TEST_F(DataToolsTest, IncludedFilesStandForTheirContents)
{
    std::filesystem::create_directories(P("parts/scene"));
    // A file may hold a list. Where it is included as an element of a list, its elements take the
    // place of that one element, so these two managers become entries 0 and 1.
    WriteFile("parts/managers.json", R"([
    {"class": "TimeManager", "fields": {"Fixed Timestep": 0.125, "m_TimeScale": 2}},
    {"class": "TagManager", "fields": {"tags": ["Coin", "Door"]}}])");
    // The include inside this file gives the path from the description's folder,
    // "parts/scene/door.json", and not from the folder of the file it stands in.
    WriteFile("parts/scene/level.json", R"({"objects": [{"name": "Root", "layer": 5}, {"include": "parts/scene/door.json"}]})");
    WriteFile("parts/scene/door.json", R"([{"name": "Door", "tag": "Door", "parent": "Root", "active": false,
     "transform": {"m_LocalPosition": [1, 2, 3], "m_LocalRotation": {"w": 0.5, "x": 0.5, "y": 0.5, "z": 0.5}}}])");
    // The managers and objects are in the same order as in kDescription, since the order decides
    // the path IDs and a difference in them would fail the comparison. The last include brings in
    // an object, which stands for a single scene.
    ExpectBuildsLikeTheWhole(R"({
  "managers": [
    {"include": "parts/managers.json"},
    {"class": "QualitySettings", "fields": {"m_CurrentQuality": 2,
      "m_QualitySettings": [{"name": "Only", "shadowCascade4Split": [0.25, 0.5, 0.75], "softParticles": true}]}},
    {"class": "GraphicsSettings", "fields": {"m_TransparencySortAxis": {"y": 1, "z": 0},
      "m_LightHalo": {"m_Mode": 0}, "m_TierSettings_Tier2": {"hdrMode": 2, "useHDR": true}}}
  ],
  "scenes": [{"include": "parts/scene/level.json"}]})");
}

// A value written once in a table stands wherever an include names its part by a JSON pointer:
// a member's value, an array's elements, a single element.
TEST_F(DataToolsTest, IncludedPartsOfATableStandForTheirValues)
{
    std::filesystem::create_directories(P("parts"));
    // The text after "#" picks a part of this file: "/time/step" is 0.125 and "/door/at" is the
    // list of three numbers. The same file is included several times in one description, which is
    // allowed because no include lies inside another.
    WriteFile("parts/table.json", R"({"time": {"step": 0.125, "scale": 2}, "tags": ["Coin", "Door"],
      "door": {"at": [1, 2, 3], "object": {"name": "Door", "tag": "Door", "parent": "Root", "active": false}}})");
    std::string split = kDescription;
    // Two ways to include a list are covered. For the tags the include is an element of a list,
    // and the table's elements are put in its place. For the position it stands as the value
    // itself, and the complete list becomes the value.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"Fixed Timestep\": 0.125", "\"Fixed Timestep\": {\"include\": \"parts/table.json#/time/step\"}"},
             {"\"m_TimeScale\": 2", "\"m_TimeScale\": {\"include\": \"parts/table.json#/time/scale\"}"},
             {"[\"Coin\", \"Door\"]", "[{\"include\": \"parts/table.json#/tags\"}]"},
             {"\"m_LocalPosition\": [1, 2, 3]", "\"m_LocalPosition\": {\"include\": \"parts/table.json#/door/at\"}"}})
    {
        const size_t at = split.find(from);
        // Fails when kDescription is reworded, since a replacement that finds nothing would leave
        // the description without its include and the comparison would prove nothing.
        ASSERT_NE(at, std::string::npos) << from;
        split.replace(at, from.size(), to);
    }
    ExpectBuildsLikeTheWhole(split);
}

// The small files below hold one fault or property each, and the cases reach them through includes
// of different depth. A fault inside a file is named by that file, while a fault of the include
// itself is named by the place of the include.
TEST_F(DataToolsTest, BadIncludesAreRefusedNamingTheIncludeOrTheFileOfTheFault)
{
    std::filesystem::create_directories(P("parts"));
    WriteFile("parts/objects.json", R"([{"name": "A"}, {"name": "B", "tag": "Nope"}])");
    WriteFile("parts/scene.json", R"({"objects": [{"name": "Root"}, {"include": "parts/objects.json"}]})");
    WriteFile("parts/self.json", R"([{"include": "parts/self.json"}])");
    WriteFile("parts/two.json", R"([{"name": "A"}, {"name": "B"}])");
    // "C" stands after an include that brings in two objects. Once they are put in place it is the
    // third object, but the message must say objects[1], its index in the file as written.
    WriteFile("parts/after.json", R"({"objects": [{"include": "parts/two.json"}, {"name": "C", "tag": "Nope"}]})");
    // The text is 10 bytes long and ends where a value should follow, which gives the "at byte 10"
    // in the expected message.
    WriteFile("parts/broken.json", R"([{"name": )");
    WriteFile("parts/number.json", "3");
    WriteFile("parts/twice.json", R"([{"name": "A", "name": "B"}])");
    // "step" is text, so using it for a number is a fault inside the file. "loop" includes another
    // part of the same file, and that counts as the file including itself even though the two
    // parts differ.
    WriteFile("parts/table.json", R"({"step": "fast", "tags": ["Coin"], "loop": {"again": {"include": "parts/table.json#/step"}}})");
    struct Case
    {
        const char* json;
        const char* error;
    };
    // Where a fault in the outer description comes before an include, it is the one reported, as
    // in the third row. The file names in the messages are the innermost ones: scene.json includes
    // objects.json, and the unknown tag is reported for the latter. A folder given as an include
    // cannot be read, just like a missing file.
    const Case cases[] = {
        // Faults inside an included file name the file and the path inside it.
        {R"({"scenes": [{"include": "parts/scene.json"}]})", "parts/objects.json [1].tag: unknown tag \"Nope\"\n"},
        {R"({"scenes": [{"objects": [{"include": "parts/objects.json"}]}]})", "parts/objects.json [1].tag: unknown tag \"Nope\"\n"},
        {R"({"scenes": [{"objects": [{"name": "X"}, {"name": "Y", "tag": "Nope"}, {"include": "parts/objects.json"}]}]})",
         "scenes[0].objects[1].tag: unknown tag \"Nope\"\n"},
        // After an include the indexes are the file's own.
        {R"({"scenes": [{"include": "parts/after.json"}]})", "parts/after.json objects[1].tag: unknown tag \"Nope\"\n"},
        {R"({"scenes": [{"objects": [{"include": "parts/two.json"}, {"name": "Y", "tag": "Nope"}]}]})",
         "scenes[0].objects[1].tag: unknown tag \"Nope\"\n"},
        {R"({"scenes": [{"include": "parts/broken.json"}]})",
         "scenes[0].include: parts/broken.json: Invalid value. (at byte 10)\n"},
        {R"({"scenes": [{"include": "parts/twice.json"}]})",
         "scenes[0].include: parts/twice.json[0].name: the key \"name\" is given twice\n"},
        {R"({"scenes": [{"include": "parts/number.json"}]})", "scenes[0].include: parts/number.json holds neither an array nor an object\n"},
        // Paths stay inside the description's folder.
        {R"({"scenes": [{"include": "/etc/passwd"}]})", "scenes[0].include: expected a relative path inside the description's folder\n"},
        {R"({"scenes": [{"include": "parts/../../x.json"}]})", "scenes[0].include: expected a relative path inside the description's folder\n"},
        {R"({"scenes": [{"include": "./parts/scene.json"}]})", "scenes[0].include: expected a relative path inside the description's folder\n"},
        {R"({"scenes": [{"include": 3}]})", "scenes[0].include: expected a relative path inside the description's folder\n"},
        {R"({"scenes": [{"include": "parts/none.json"}]})", "scenes[0].include: cannot read %ROOT%/parts/none.json\n"},
        {R"({"scenes": [{"include": "parts"}]})", "scenes[0].include: cannot read %ROOT%/parts\n"},
        {R"({"scenes": [{"objects": [{"include": "parts/self.json"}]}]})",
         "scenes[0].objects[0].include: \"parts/self.json\" includes itself\n"},
        // A part of a file: its value's faults are named by the file and the pointer.
        {R"({"managers": [{"class": "TimeManager", "fields": {"Fixed Timestep": {"include": "parts/table.json#/step"}}}]})",
         "parts/table.json#/step: expected a number for the \"float\" field\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"Fixed Timestep": {"include": "parts/table.json#/pace"}}}]})",
         "managers[0].fields.Fixed Timestep.include: parts/table.json has nothing at /pace\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"Fixed Timestep": {"include": "parts/table.json#step"}}}]})",
         "managers[0].fields.Fixed Timestep.include: expected a JSON pointer after \"#\" (\"parts/table.json#/key/0\")\n"},
        {R"({"managers": [{"class": "TimeManager", "fields": {"Fixed Timestep": {"include": "parts/table.json#/loop"}}}]})",
         "managers[0].fields.Fixed Timestep.again.include: \"parts/table.json\" includes itself\n"},
    };
    for (const Case& c : cases)
    {
        std::string expected = c.error;
        // The folder's name is known only at run time, so the table uses a marker of 6 characters
        // in its place. Rows without the marker are left as they are.
        if (const size_t at = expected.find("%ROOT%"); at != std::string::npos)
            expected.replace(at, 6, m_Root);
        const ProgramRun run = Build(c.json);
        EXPECT_EQ(run.status, 1) << c.json;
        EXPECT_EQ(run.err, expected) << c.json;
        // An include that fails must stop the build before output appears. As in the other tables,
        // this holds because none of the rows may succeed.
        EXPECT_FALSE(std::filesystem::exists(P("Data"))) << c.json;
    }
}
