// Persistent events from a description: every UI control's events take saved calls in the
// button's form, and a value-changed event hands its value to a script's method in the
// player (the test player on tests/tools/data/value_events_scene.json, dragged and clicked
// through its input script, its trace read back); a call naming a method its target's class
// does not have for the call's argument mode is refused with the call's JSON path, whatever
// the control.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "DataTestScripts.h"
#include "cilnat/Runtime.h"
#include "datatools/DataBuilder.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

namespace PersistentEvents
{
namespace
{
// The classes this process describes are those the test player registers.
const bool gTestImageHook = (cilnat::SetBuildImagesHook(&DataTestScripts::RegisterTestBuildScriptImages), true);

const char kValueEventsScene[] = TOLVA_TEST_DATA_DIR "/value_events_scene.json";

// Every other control with an event, each calling the probe: a button, a scrollbar, an input
// field (text changed and edit ended), a dropdown, a scroll view and an event trigger's entry,
// and a button whose second call sets a game object active.
const char* const kControls = R"([
  {"name": "Press", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.Button", "fields": {"m_OnClick": {"m_SavedCalls": {"m_Calls": [
      {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "Note", "m_ArgumentMode": 5,
       "m_Arguments": {"m_StringArg": "pressed"}, "m_CallState": 2},
      {"m_TargetObject": "LevelLabel", "m_MethodName": "SetActive", "m_ArgumentMode": 6,
       "m_Arguments": {"m_BoolArg": false}, "m_CallState": 2}]}}}}]},
  {"name": "Bar", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.Scrollbar", "fields": {"m_OnValueChanged": {"m_SavedCalls": {"m_Calls": [
      {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "SetLevel", "m_ArgumentMode": 0,
       "m_CallState": 2}]}}}}]},
  {"name": "Name", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.InputField", "fields": {
      "m_TextChanged": {"m_SavedCalls": {"m_Calls": [
        {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "SetName", "m_ArgumentMode": 0,
         "m_CallState": 2}]}},
      "m_EditEnded": {"m_SavedCalls": {"m_Calls": [
        {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "Note", "m_ArgumentMode": 0,
         "m_CallState": 2}]}}}}]},
  {"name": "Choice", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.Dropdown", "fields": {"m_OnSelectionChanged": {"m_SavedCalls": {"m_Calls": [
      {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "SetChoice", "m_ArgumentMode": 0,
       "m_CallState": 2}]}}}}]},
  {"name": "View", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.ScrollRect", "fields": {"m_OnValueChanged": {"m_SavedCalls": {"m_Calls": [
      {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "SetScroll", "m_ArgumentMode": 0,
       "m_CallState": 2}]}}}}]},
  {"name": "Trigger", "layer": "UI", "parent": "Canvas", "rectTransform": {}, "components": [
    {"class": "MonoBehaviour", "script": "TolvaEngine.UI.EventTrigger", "fields": {"m_Entries": [
      {"kind": 4, "response": {"m_SavedCalls": {"m_Calls": [
        {"m_TargetObject": {"component": "ValueProbe", "of": "Probe"}, "m_MethodName": "SetLevel", "m_ArgumentMode": 4,
         "m_Arguments": {"m_FloatArg": 0.5}, "m_CallState": 2}]}}}]}}]}
])";

const char* const kControlScripts[] = {"Button", "Scrollbar", "InputField", "Dropdown", "ScrollRect", "EventTrigger"};

class PersistentEventTest : public TempFolderFixture
{
protected:
    // The value events scene, with the other controls added when asked.
    static std::string Description(bool withControls) { return Description(withControls, nullptr); }

    // The same with one member of a saved call changed: the object's call at `call` (a JSON
    // pointer into the object's entry) gets `member` set to the JSON value `value`.
    struct Change
    {
        const char* object;
        const char* call;
        const char* member;
        const char* value;
    };
    static std::string Description(bool withControls, const Change* change)
    {
        std::ifstream in(kValueEventsScene);
        std::stringstream read;
        read << in.rdbuf();
        rapidjson::Document description;
        description.Parse(read.str().c_str());
        EXPECT_FALSE(description.HasParseError());
        auto& a = description.GetAllocator();
        rapidjson::Value& scene = description["scenes"][0];
        if (withControls)
        {
            rapidjson::Document controls(&a);
            controls.Parse(kControls);
            EXPECT_FALSE(controls.HasParseError());
            for (auto& control : controls.GetArray())
                scene["objects"].PushBack(rapidjson::Value(control, a), a);
            for (const char* script : kControlScripts)
            {
                const std::string name = std::string("TolvaEngine.UI.") + script;
                rapidjson::Value asset(rapidjson::kObjectType);
                asset.AddMember("name", rapidjson::Value(name.c_str(), a), a);
                asset.AddMember("class", "MonoScript", a);
                rapidjson::Value fields(rapidjson::kObjectType);
                fields.AddMember("m_ClassName", rapidjson::Value(script, a), a);
                fields.AddMember("m_Namespace", "TolvaEngine.UI", a);
                fields.AddMember("m_AssemblyName", "TolvaEngine.UI.dll", a);
                asset.AddMember("fields", fields, a);
                scene["assets"].PushBack(asset, a);
            }
        }
        if (change != nullptr)
        {
            bool changed = false;
            for (auto& object : scene["objects"].GetArray())
                if (std::string(object["name"].GetString()) == change->object)
                    if (rapidjson::Value* call = rapidjson::Pointer(change->call).Get(object); call != nullptr && call->IsObject())
                    {
                        rapidjson::Document value(&a);
                        value.Parse(change->value);
                        (*call)[change->member].CopyFrom(value, a);
                        changed = true;
                    }
            EXPECT_TRUE(changed) << change->object << change->call;
        }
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

    // The traced frames, one document a line.
    std::vector<rapidjson::Document> ReadTrace()
    {
        std::vector<rapidjson::Document> frames;
        std::ifstream trace(P("trace.jsonl"));
        for (std::string line; std::getline(trace, line);)
        {
            frames.emplace_back();
            frames.back().Parse(line.c_str());
        }
        return frames;
    }
};

const rapidjson::Value* Traced(const rapidjson::Document& frame, const char* object, const char* member)
{
    if (!frame.IsObject() || !frame.HasMember("objects") || !frame["objects"].HasMember(object))
        return nullptr;
    const rapidjson::Value& traced = frame["objects"][object];
    return traced.HasMember(member) ? &traced[member] : nullptr;
}
} // namespace

// The slider's handle slides over 180 canvas units (360 screen pixels) centred on the screen's
// middle column, 60 units (120 pixels) above the middle: a press at three quarters of the slide
// sets -20 and a drag to one quarter -60 (whole numbers), each handed to the probe's SetLevel.
// A tap on the toggle, 20 units (40 pixels) below the middle, turns it on: SetMuted gets true from the
// event and Note its saved text.
TEST_F(PersistentEventTest, ASliderAndAToggleHandTheirValuesToAScriptsMethods)
{
    std::string error;
    ASSERT_TRUE(Build(Description(false), error)) << error;
    WriteFile("input.json", R"({"events": [
        {"frame": 3, "touch": {"id": 0, "phase": "began", "x": 757, "y": 495}},
        {"frame": 5, "touch": {"id": 0, "phase": "moved", "x": 577, "y": 495}},
        {"frame": 6, "touch": {"id": 0, "phase": "ended"}},
        {"frame": 8, "touch": {"id": 1, "phase": "began", "x": 667, "y": 335}},
        {"frame": 9, "touch": {"id": 1, "phase": "ended"}}]})");
    const ProgramRun run = RunProgram(TOLVA_TEST_PLAYER, {"-data", P("Data"), "-frames", "10", "-batchmode", "-null-gfx-device",
                                                          "-fixed-frame-time", "0.02", "-input-script", P("input.json"), "-trace",
                                                          P("trace.jsonl"), "-trace-objects", "Level,Mute,LevelLabel,MuteLabel,NoteLabel"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<rapidjson::Document> frames = ReadTrace();
    ASSERT_EQ(frames.size(), 10u);
    const struct
    {
        int frame;
        double level;
        const char* levelLabel;
        bool muted;
        const char* muteLabel;
        const char* noteLabel;
    } expected[] = {
        {2, 0, "", false, "", ""},
        {3, -20, "level=-20", false, "", ""},
        {5, -60, "level=-60", false, "", ""},
        {8, -60, "level=-60", false, "", ""},
        {9, -60, "level=-60", true, "muted=True", "note=toggled"},
        {10, -60, "level=-60", true, "muted=True", "note=toggled"},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE("frame " + std::to_string(e.frame));
        const rapidjson::Document& frame = frames[size_t(e.frame - 1)];
        const rapidjson::Value* level = Traced(frame, "Level", "value");
        const rapidjson::Value* on = Traced(frame, "Mute", "on");
        const rapidjson::Value* levelLabel = Traced(frame, "LevelLabel", "text");
        const rapidjson::Value* muteLabel = Traced(frame, "MuteLabel", "text");
        const rapidjson::Value* noteLabel = Traced(frame, "NoteLabel", "text");
        ASSERT_TRUE(level != nullptr && on != nullptr && levelLabel != nullptr && muteLabel != nullptr && noteLabel != nullptr);
        EXPECT_EQ(level->GetDouble(), e.level);
        EXPECT_EQ(std::string(levelLabel->GetString()), e.levelLabel);
        EXPECT_EQ(on->GetBool(), e.muted);
        EXPECT_EQ(std::string(muteLabel->GetString()), e.muteLabel);
        EXPECT_EQ(std::string(noteLabel->GetString()), e.noteLabel);
    }
    // Each change reached the probe once, in order, and the run reported no problem.
    std::vector<std::string> calls, problems;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);)
    {
        if (line.rfind("ValueProbe ", 0) == 0)
            calls.push_back(line);
        for (const char* word : {"rror", "arning", "Exception"})
            if (line.find(word) != std::string::npos)
                problems.push_back(line);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"ValueProbe level=-20", "ValueProbe level=-60", "ValueProbe muted=True",
                                               "ValueProbe note=toggled"}));
    EXPECT_EQ(problems, std::vector<std::string>{});
}

// The saved calls of every control build; a method the target's class does not have, or does
// not have for the call's argument mode, stops the build at the call, for every control alike.
TEST_F(PersistentEventTest, ACallOfAMethodTheTargetLacksIsRefusedWithItsPath)
{
    std::string error;
    ASSERT_TRUE(Build(Description(true), error)) << error;
    std::filesystem::remove_all(P("Data"));

    const char* const valueChanged = "/components/0/fields/m_OnValueChanged/m_SavedCalls/m_Calls/0";
    const struct
    {
        const char* name;
        Change change;
        const char* error;
    } cases[] = {
        {"slider", {"Level", valueChanged, "m_MethodName", "\"SetLevl\""},
         "scenes[0].objects[4].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetLevl\" taking (System.Single)"},
        {"toggle, second call", {"Mute", "/components/0/fields/m_OnValueChanged/m_SavedCalls/m_Calls/1", "m_MethodName", "\"Notes\""},
         "scenes[0].objects[10].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[1].m_MethodName: "
         "\"ValueProbe\" has no method \"Notes\" taking (System.String)"},
        {"toggle, wrong argument mode", {"Mute", valueChanged, "m_ArgumentMode", "1"},
         "scenes[0].objects[10].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetMuted\" taking ()"},
        {"no such argument mode", {"Mute", valueChanged, "m_ArgumentMode", "9"},
         "scenes[0].objects[10].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[0].m_ArgumentMode: "
         "9 is not an argument mode (0 to 6)"},
        {"button, game object target", {"Press", "/components/0/fields/m_OnClick/m_SavedCalls/m_Calls/1", "m_MethodName", "\"SetActiv\""},
         "scenes[0].objects[16].components[0].fields.m_OnClick.m_SavedCalls.m_Calls[1].m_MethodName: "
         "\"TolvaEngine.GameObject\" has no method \"SetActiv\" taking (System.Boolean)"},
        {"scrollbar", {"Bar", valueChanged, "m_MethodName", "\"SetName\""},
         "scenes[0].objects[17].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetName\" taking (System.Single)"},
        {"input field, text changed", {"Name", "/components/0/fields/m_TextChanged/m_SavedCalls/m_Calls/0", "m_MethodName", "\"SetNames\""},
         "scenes[0].objects[18].components[0].fields.m_TextChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetNames\" taking (System.String)"},
        {"input field, edit ended", {"Name", "/components/0/fields/m_EditEnded/m_SavedCalls/m_Calls/0", "m_MethodName", "\"SetChoice\""},
         "scenes[0].objects[18].components[0].fields.m_EditEnded.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetChoice\" taking (System.String)"},
        {"dropdown", {"Choice", "/components/0/fields/m_OnSelectionChanged/m_SavedCalls/m_Calls/0", "m_MethodName", "\"SetLevel\""},
         "scenes[0].objects[19].components[0].fields.m_OnSelectionChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetLevel\" taking (System.Int32)"},
        {"scroll view", {"View", valueChanged, "m_MethodName", "\"Scroll\""},
         "scenes[0].objects[20].components[0].fields.m_OnValueChanged.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"Scroll\" taking (TolvaEngine.Vector2)"},
        {"event trigger entry", {"Trigger", "/components/0/fields/m_Entries/0/response/m_SavedCalls/m_Calls/0", "m_MethodName", "\"SetMuted\""},
         "scenes[0].objects[21].components[0].fields.m_Entries[0].response.m_SavedCalls.m_Calls[0].m_MethodName: "
         "\"ValueProbe\" has no method \"SetMuted\" taking (System.Single)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Build(Description(true, &c.change), error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(std::filesystem::exists(P("Data")));
    }
}
} // namespace PersistentEvents
