// Kinds and their placements, through the data builder program: a scene of placements makes
// the same Data as the same scene with its objects written out, and a bad placement is refused
// naming the file and the JSON path it was written at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace
{
// Tags, the script the kinds' fields are keyed by, and the kinds: a coin; a charger with a
// child and a child that is itself a coin; an icicle whose fields refer to its own components.
const char* const kKinds = R"(
  "managers": [{"class": "TagManager", "fields": {"tags": ["Coin", "Enemy"]}}],
  "assets": [{"name": "Charger Script", "class": "MonoScript", "fields": {"m_ClassName": "SightCharger", "m_AssemblyName": "GameScripts.dll"}},
             {"name": "Icicle Script", "class": "MonoScript", "fields": {"m_ClassName": "FallingHazard", "m_AssemblyName": "GameScripts.dll"}},
             {"name": "Boom", "class": "AudioClip"}],
  "kinds": [
    {"kind": "Coin", "tag": "Coin", "transform": {"m_LocalPosition": [0, 0, 5], "m_LocalScale": [2, 2, 1]},
     "components": [{"class": "BoxCollider2D", "fields": {"m_Size": [1, 1], "m_IsTrigger": true}}]},
    {"kind": "Charger", "tag": "Enemy", "components": [{"class": "SpriteRenderer", "fields": {"m_SortingOrder": 5}},
       {"class": "MonoBehaviour", "script": "Charger Script", "fields": {"watching": true, "speed": 160}}],
     "children": [{"name": "Sting", "transform": {"m_LocalPosition": [0, 4, 0]}, "components": [{"class": "BoxCollider2D"}]},
                  {"kind": "Coin", "name": "Loot", "at": [0, 8]}]},
    {"kind": "Icicle", "components": [{"class": "Animator"},
       {"class": "MonoBehaviour", "script": "Icicle Script", "fields": {"fallCountdown": 20,
        "animator": {"component": "Animator", "of": "Icicle"}, "blinkRenderer": {"component": "SpriteRenderer", "of": "Icicle/Tip"}}}],
     "children": [{"name": "Tip", "components": [{"class": "SpriteRenderer"}]}]}
  ])";

// Repeats the managers and assets of kKinds and leaves out its kinds. The two texts have to change
// together, since scenes built from each are compared as whole printouts. Neither has outer
// braces: the test adds them along with the scenes.
const char* const kWrittenOutKinds = R"(
  "managers": [{"class": "TagManager", "fields": {"tags": ["Coin", "Enemy"]}}],
  "assets": [{"name": "Charger Script", "class": "MonoScript", "fields": {"m_ClassName": "SightCharger", "m_AssemblyName": "GameScripts.dll"}},
             {"name": "Icicle Script", "class": "MonoScript", "fields": {"m_ClassName": "FallingHazard", "m_AssemblyName": "GameScripts.dll"}},
             {"name": "Boom", "class": "AudioClip"}])";

// Builds descriptions inside the fixture's temporary folder. Every build in a test uses the same
// description.json and Data paths, so builds must run one after another and their results be read
// before the next one.
class DescriptionKindsTest : public TempFolderFixture
{
protected:
    // Hands back the run without judging its status, so that the tests of good and of refused
    // descriptions can share it.
    ProgramRun Build(const std::string& json)
    {
        WriteFile("description.json", json);
        // A test builds many times. Data left by an earlier build could be inspected in place of a
        // failed one's, or make a refused build look as if it had written something. Removing a
        // folder that is not there does nothing.
        std::filesystem::remove_all(P("Data"));
        return RunProgram(TOLVA_DATABUILD, {P("description.json"), P("Data")});
    }
    // The scene's objects as the inspector prints them.
    std::string BuiltScene(const std::string& json)
    {
        const ProgramRun built = Build(json);
        // An ASSERT cannot be used in a function that returns a value, so a failed build is
        // recorded with the builder's own message and the inspector still runs.
        EXPECT_EQ(built.status, 0) << built.err;
        return RunProgram(TOLVA_SFINSPECT, {"--json", P("Data/level0")}).out;
    }
};
} // namespace

// Each case is built twice, once from placements and once from plain objects, and the inspector's
// two printouts must match to the character. Order matters as well as content: a kind's children
// are written after their parent, in the kind's order.
TEST_F(DescriptionKindsTest, PlacementsMakeTheObjectsTheyStandFor)
{
    struct Case
    {
        const char* what;
        // Both texts go straight into the scene's objects array, so either may hold several
        // objects separated by commas.
        const char* placed;
        const char* writtenOut;
    };
    const char* const coin = R"("components": [{"class": "BoxCollider2D", "fields": {"m_Size": [1, 1], "m_IsTrigger": true}}])";
    const std::string charger = R"("components": [{"class": "SpriteRenderer", "fields": {"m_SortingOrder": 5}},
       {"class": "MonoBehaviour", "script": "Charger Script", "fields": {"watching": true, "speed": 160}}])";
    // Children become objects of the scene that name their parent. Loot shows a placement inside a
    // kind: its "at" of [0, 8] gives x and y, while z 5, the scale and the tag come from Coin,
    // making [0, 8, 5].
    const std::string chargerChildren = R"(
      {"name": "Sting", "parent": "Charger", "transform": {"m_LocalPosition": [0, 4, 0]}, "components": [{"class": "BoxCollider2D"}]},
      {"name": "Loot", "parent": "Charger", "tag": "Coin", "transform": {"m_LocalPosition": [0, 8, 5], "m_LocalScale": [2, 2, 1]}, )" +
                                        std::string(coin) + "}";
    const std::string chargerWritten = R"({"name": "Charger", "tag": "Enemy", "transform": {"m_LocalPosition": [704, -112, 0]}, )" +
                                       charger + "}," + chargerChildren;
    std::string fasterCharger = chargerWritten;
    // The count 12 is the length of the text searched for, as 19 is on the next line. If the
    // spacing in the charger text changes, find returns npos and replace throws, so the case
    // cannot go on with an unchanged charger.
    fasterCharger.replace(fasterCharger.find("\"speed\": 160"), 12, "\"speed\": 200");
    fasterCharger.replace(fasterCharger.find("\"m_SortingOrder\": 5"), 19, "\"m_SortingOrder\": 7");
    const std::string coinWritten = std::string(R"({"name": "Coin7", "tag": "Coin", "transform": {"m_LocalPosition": [320, -96, 5], "m_LocalScale": [2, 2, 1]}, )") +
                                    coin + "}";
    // With no name given the object takes the kind's, "Coin". Three numbers in "at" replace z as
    // well, so 5 becomes 3, while the two in "scale" leave the kind's z scale of 1.
    const std::string movedCoin = std::string(R"({"name": "Coin", "tag": "Enemy", "active": false, "transform": {"m_LocalPosition": [1, 2, 3], "m_LocalScale": [4, 5, 1]}, )") +
                                  coin + "}";
    // A placement without "at" stands at the kind's own position, here [0, 0, 5].
    const std::string parentedCoin = std::string(R"({"name": "Root"}, {"name": "C", "parent": "Root", "tag": "Coin", "transform": {"m_LocalPosition": [0, 0, 5], "m_LocalScale": [2, 2, 1]}, )") +
                                     coin + "}";
    std::string louderCharger = chargerWritten;
    louderCharger.replace(louderCharger.find("\"speed\": 160"), 12, "\"speed\": 160, \"chargeSound\": \"Boom\"");
    // The kind's references start with its own name, so a placement called Icicle2 must turn
    // "Icicle/Tip" into "Icicle2/Tip".
    const std::string icicle = R"({"name": "Icicle2", "components": [{"class": "Animator"},
       {"class": "MonoBehaviour", "script": "Icicle Script", "fields": {"fallCountdown": 20,
        "animator": {"component": "Animator", "of": "Icicle2"}, "blinkRenderer": {"component": "SpriteRenderer", "of": "Icicle2/Tip"}}}]},
      {"name": "Tip", "parent": "Icicle2", "components": [{"class": "SpriteRenderer"}]})";
    // The c_str() pointers look into the strings above, which must stay alive and unchanged until
    // the loop is done.
    const Case cases[] = {
        {"a coin at its place", R"({"kind": "Coin", "name": "Coin7", "at": [320, -96]})", coinWritten.c_str()},
        {"the kind's name, a position with z, scale, tag and active", R"({"kind": "Coin", "at": [1, 2, 3], "scale": [4, 5], "tag": "Enemy", "active": false})",
         movedCoin.c_str()},
        {"a parent", R"({"name": "Root"}, {"kind": "Coin", "name": "C", "parent": "Root"})", parentedCoin.c_str()},
        {"children kept", R"({"kind": "Charger", "at": [704, -112]})", chargerWritten.c_str()},
        {"fields changed by the component's and the script's class",
         R"({"kind": "Charger", "at": [704, -112], "fields": {"SightCharger": {"speed": 200}, "SpriteRenderer": {"m_SortingOrder": 7}}})",
         fasterCharger.c_str()},
        {"a field the kind leaves at its default added", R"({"kind": "Charger", "at": [704, -112], "fields": {"SightCharger": {"chargeSound": "Boom"}}})",
         louderCharger.c_str()},
        {"references to its own components", R"({"kind": "Icicle", "name": "Icicle2"})", icicle.c_str()},
    };
    for (const Case& c : cases)
    {
        const std::string placed = BuiltScene(std::string("{") + kKinds + R"(, "scenes": [{"objects": [)" + c.placed + "]}]}");
        const std::string written = BuiltScene(std::string("{") + kWrittenOutKinds + R"(, "scenes": [{"objects": [)" + c.writtenOut + "]}]}");
        // Two runs that both printed nothing would compare equal, so the written-out side must
        // have printed something.
        EXPECT_FALSE(written.empty()) << c.what;
        EXPECT_EQ(placed, written) << c.what;
    }
}

TEST_F(DescriptionKindsTest, BadPlacementsAreRefusedNamingTheirFileAndPath)
{
    std::filesystem::create_directories(P("parts"));
    // The expected errors hold indexes into this array (Loop is [2], Pong [4], Bent [5]), so new
    // kinds belong at the end. Coin has two Animators to make a change by class ambiguous. Loop,
    // Ping, Pong and Bent are faulty, yet cases that place other kinds expect only their own
    // error.
    WriteFile("parts/kinds.json", R"([
    {"kind": "Coin", "tag": "Coin", "components": [{"class": "BoxCollider2D", "fields": {"m_Size": [1, 1]}}, {"class": "Animator"}, {"class": "Animator"}]},
    {"kind": "Pair", "children": [{"name": "Left"}, {"name": "Right"}]},
    {"kind": "Loop", "children": [{"name": "Link"}, {"kind": "Loop"}]},
    {"kind": "Ping", "children": [{"kind": "Pong"}]},
    {"kind": "Pong", "children": [{"kind": "Ping"}]},
    {"kind": "Bent", "components": [{"class": "BoxCollider2D", "fields": {"m_Size": "wide"}}]}])");
    struct Case
    {
        const char* placement;
        // The whole of the error output, closing newline included, so a second message would fail
        // the case.
        const char* error;
    };
    // Root is objects[0], which makes the placement objects[1]. A cycle is reported where it
    // closes: Ping places Pong, and Pong's child at [4].children[0] places Ping again. In the last
    // case Pair brings two children, yet After is still named objects[2], its index as written and
    // not its place among the expanded objects.
    const Case cases[] = {
        {R"({"kind": "Coyn"})", "parts/level.json objects[1].kind: no kind named \"Coyn\"\n"},
        {R"({"kind": "Coin", "fields": {"Rigidbody2D": {"m_Mass": 2}}})",
         "parts/level.json objects[1].fields.Rigidbody2D: the kind \"Coin\" has no Rigidbody2D component\n"},
        {R"({"kind": "Coin", "fields": {"Animator": {"m_Enabled": false}}})",
         "parts/level.json objects[1].fields.Animator: the kind \"Coin\" has more than one Animator component\n"},
        {R"({"kind": "Coin", "fields": {"BoxCollider2D": {"m_Sise": [2, 2]}}})",
         "parts/level.json objects[1].fields.BoxCollider2D.m_Sise: unknown field \"m_Sise\" of \"BoxCollider2D\"\n"},
        {R"({"kind": "Loop"})", "parts/kinds.json [2].children[1].kind: the kind \"Loop\" places itself among its children\n"},
        {R"({"kind": "Ping"})", "parts/kinds.json [4].children[0].kind: the kind \"Ping\" places itself among its children\n"},
        {R"({"kind": "Coin", "at": [1]})", "parts/level.json objects[1].at: expected two or three numbers\n"},
        {R"({"kind": "Coin", "colour": "red"})", "parts/level.json objects[1].colour: unknown key \"colour\"\n"},
        // Faults found after the placements are written out name what they were made from:
        // the placement, the kind, or an object after a placement's children.
        {R"({"kind": "Coin", "tag": "Nope"})", "parts/level.json objects[1].tag: unknown tag \"Nope\"\n"},
        {R"({"kind": "Bent"})", "parts/kinds.json [5].components[0].fields.m_Size: expected an object for \"Vector2f\"\n"},
        {R"({"kind": "Pair"}, {"name": "After", "tag": "Nope"})", "parts/level.json objects[2].tag: unknown tag \"Nope\"\n"},
    };
    for (const Case& c : cases)
    {
        WriteFile("parts/level.json", std::string(R"({"objects": [{"name": "Root"}, )") + c.placement + "]}");
        // Coin is the one tag declared here, which is what makes "Nope" unknown.
        const ProgramRun run = Build(R"({"managers": [{"class": "TagManager", "fields": {"tags": ["Coin"]}}],
          "kinds": [{"include": "parts/kinds.json"}], "scenes": [{"include": "parts/level.json"}]})");
        EXPECT_EQ(run.status, 1) << c.placement;
        EXPECT_EQ(run.err, c.error) << c.placement;
        // Build removed the folder beforehand, so finding it here would mean that the refused run
        // had created it.
        EXPECT_FALSE(std::filesystem::exists(P("Data"))) << c.placement;
    }
    // A kind given twice is refused where the second is written.
    WriteFile("parts/twice.json", R"([{"kind": "Coin"}, {"kind": "Coin"}])");
    // No scene places the kind, so the repeat has to be caught from the descriptions alone; [1] is
    // the second entry.
    const ProgramRun twice = Build(R"({"kinds": [{"include": "parts/twice.json"}], "scenes": []})");
    EXPECT_EQ(twice.err, "parts/twice.json [1].kind: the kind \"Coin\" is described twice\n");
}
