// The game's description (tools/game) keeps each kind of object once: no two game objects or
// kinds, as written in its files, have the same components and fields but for their name and
// position; a thing placed twice is a kind and its placements. Each level's facts are written
// once, in the level table, and the level and the hub agree on them. No jump clears the trigger
// that wakes a boss.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datatools/DescriptionIncludes.h"
#include "datatools/DescriptionKinds.h"
#include "datatools/DescriptionParser.h"
#include "support/TempFolder.h"

namespace
{
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Written
{
    std::string where; // "<file> <name>"
    rapidjson::Value shape;
};

class WrittenObjects
{
public:
    // Reads `file` (relative to `folder`) and every file it includes, each once.
    bool Read(const fs::path& folder, const std::string& file, std::string& error)
    {
        if (!m_Read.insert(file).second)
            return true;
        const std::string json = ReadText(folder / file);
        m_Documents.emplace_back(new rapidjson::Document);
        rapidjson::Document& document = *m_Documents.back();
        if (!fs::is_regular_file(folder / file) || !ParseDescription(json.data(), json.size(), document, error))
        {
            error = file + ": " + error;
            return false;
        }
        return Walk(document, folder, file, error);
    }

    // Each pair of objects written alike but for name and position.
    std::vector<std::string> Repeats() const
    {
        std::vector<std::string> repeats;
        for (size_t a = 0; a < m_Objects.size(); ++a)
            for (size_t b = a + 1; b < m_Objects.size(); ++b)
                if (m_Objects[a].shape == m_Objects[b].shape)
                    repeats.push_back(m_Objects[a].where + " and " + m_Objects[b].where);
        return repeats;
    }
    size_t Count() const { return m_Objects.size(); }

private:
    bool Walk(const rapidjson::Value& value, const fs::path& folder, const std::string& file, std::string& error)
    {
        if (value.IsArray())
        {
            for (const rapidjson::Value& element : value.GetArray())
            {
                const rapidjson::Value* include = element.IsObject() ? DescriptionMember(element, "include") : nullptr;
                if (include != nullptr && include->IsString() && element.MemberCount() == 1)
                {
                    if (!Read(folder, include->GetString(), error))
                        return false;
                }
                else if (!Walk(element, folder, file, error))
                    return false;
            }
            return true;
        }
        if (!value.IsObject())
            return true;
        const rapidjson::Value* components = DescriptionMember(value, "components");
        if (components != nullptr && components->IsArray() && !components->Empty())
            Add(value, file);
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m)
            if (!Walk(m->value, folder, file, error))
                return false;
        return true;
    }

    // The object without its name (or kind's name), children and position.
    void Add(const rapidjson::Value& object, const std::string& file)
    {
        Written written;
        const rapidjson::Value* name = DescriptionMember(object, "name");
        if (name == nullptr)
            name = DescriptionMember(object, "kind");
        written.where = file + " " + (name != nullptr && name->IsString() ? name->GetString() : "?");
        written.shape.CopyFrom(object, m_Allocator);
        for (const char* key : {"name", "kind", "children"})
            written.shape.RemoveMember(key);
        for (const char* transform : {"transform", "rectTransform"})
            if (written.shape.HasMember(transform) && written.shape[transform].IsObject())
            {
                written.shape[transform].RemoveMember("m_LocalPosition");
                written.shape[transform].RemoveMember("m_AnchoredPosition");
                // A transform that said only where the object stands says nothing.
                if (written.shape[transform].ObjectEmpty())
                    written.shape.RemoveMember(transform);
            }
        m_Objects.push_back(std::move(written));
    }

    rapidjson::Document::AllocatorType m_Allocator;
    std::vector<std::unique_ptr<rapidjson::Document>> m_Documents;
    std::set<std::string> m_Read;
    std::vector<Written> m_Objects;
};
} // namespace

TEST(GameDescription, NoTwoObjectsAreWrittenAlikeButForNameAndPosition)
{
    const fs::path description = TOLVA_GAME_DESCRIPTION;
    WrittenObjects objects;
    std::string error;
    ASSERT_TRUE(objects.Read(description.parent_path(), description.filename().string(), error)) << error;
    // The check read the game's objects and kinds, not an empty tree.
    EXPECT_GT(objects.Count(), 300u);
    std::string repeats;
    for (const std::string& repeat : objects.Repeats())
        repeats += repeat + "\n";
    EXPECT_EQ(repeats, "");
}

class GameDescriptionCheck : public TempFolderFixture
{
};

TEST_F(GameDescriptionCheck, FindsObjectsWrittenAlike)
{
    fs::create_directories(P("parts"));
    WriteFile("game.json", R"({"kinds": [{"include": "parts/kinds.json"}], "scenes": [{"objects": [
      {"name": "Coin1", "transform": {"m_LocalPosition": [1, 2, 0]}, "components": [{"class": "BoxCollider2D"}]},
      {"name": "Coin2", "transform": {"m_LocalPosition": [5, 2, 0]}, "components": [{"class": "BoxCollider2D"}]},
      {"name": "Big", "transform": {"m_LocalScale": [2, 2, 1]}, "components": [{"class": "BoxCollider2D"}]},
      {"name": "Point", "transform": {"m_LocalPosition": [3, 3, 0]}}, {"name": "Point2"},
      {"kind": "Coin", "name": "Coin3", "at": [9, 9]}]}]})");
    WriteFile("parts/kinds.json", R"([{"kind": "Crate", "components": [{"class": "BoxCollider2D"}],
      "children": [{"name": "Lid", "components": [{"class": "SpriteRenderer"}]}]},
      {"kind": "Lid", "components": [{"class": "SpriteRenderer"}]}])");
    WrittenObjects objects;
    std::string error;
    ASSERT_TRUE(objects.Read(m_Root, "game.json", error)) << error;
    EXPECT_EQ(objects.Count(), 6u);
    // A kind's child counts as an object; a transform that gives only a position is none.
    const std::vector<std::string> expected = {"parts/kinds.json Crate and game.json Coin1", "parts/kinds.json Crate and game.json Coin2",
                                               "parts/kinds.json Lid and parts/kinds.json Lid", "game.json Coin1 and game.json Coin2"};
    EXPECT_EQ(objects.Repeats(), expected);
}

namespace
{
// The game object of a scene by name, or null.
const rapidjson::Value* Named(const rapidjson::Value& scene, const std::string& name)
{
    for (const rapidjson::Value& object : scene["objects"].GetArray())
        if (object.HasMember("name") && name == object["name"].GetString())
            return &object;
    return nullptr;
}

// The fields of an object's script component, or null.
const rapidjson::Value* ScriptFields(const rapidjson::Value* object, const std::string& script)
{
    if (object == nullptr || !object->HasMember("components"))
        return nullptr;
    for (const rapidjson::Value& component : (*object)["components"].GetArray())
        if (component.HasMember("script") && script == component["script"].GetString() && component.HasMember("fields"))
            return &component["fields"];
    return nullptr;
}

// The game's description with its includes and kinds expanded; false with `error` when it does not read.
bool ExpandedGame(rapidjson::Document& game, std::string& error)
{
    const fs::path description = TOLVA_GAME_DESCRIPTION;
    const std::string text = ReadText(description);
    DescriptionIncludes includes;
    DescriptionKinds kinds;
    return ParseDescription(text.data(), text.size(), game, error) && includes.Expand(game, description.parent_path().string(), error) &&
           kinds.Expand(game, error);
}

// The expanded game's scene called `name` (scene i of the description is the build settings'
// scene i), or null.
const rapidjson::Value* SceneNamed(const rapidjson::Value& game, const std::string& name)
{
    const rapidjson::Value* scenes = nullptr;
    for (const rapidjson::Value& manager : game["managers"].GetArray())
        if (std::string(manager["class"].GetString()) == "BuildSettings")
            scenes = &manager["fields"]["scenes"];
    if (scenes == nullptr)
        return nullptr;
    for (rapidjson::SizeType i = 0; i < scenes->Size(); ++i)
        if ((*scenes)[i].GetString() == "Assets/Scenes/" + name + ".tolva")
            return &game["scenes"][i];
    return nullptr;
}
} // namespace

// Every level of the table: its scene's LevelManager counts down its limit, the hub's item for it
// shows that limit and its pick button stands at its place in the hub.
TEST(GameDescription, TheLevelsAndTheHubTakeEachLevelsFactsFromTheTable)
{
    const fs::path description = TOLVA_GAME_DESCRIPTION;
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    const std::string tableText = ReadText(description.parent_path() / "levels.json");
    rapidjson::Document table;
    ASSERT_TRUE(ParseDescription(tableText.data(), tableText.size(), table, error)) << error;
    ASSERT_EQ(table.MemberCount(), 12u);

    const rapidjson::Value* hub = SceneNamed(game, "Hub");
    ASSERT_NE(hub, nullptr);
    for (auto level = table.MemberBegin(); level != table.MemberEnd(); ++level)
    {
        const std::string name = level->name.GetString();
        SCOPED_TRACE(name);
        const rapidjson::Value& facts = level->value;
        const rapidjson::Value* own = SceneNamed(game, name);
        ASSERT_NE(own, nullptr) << "the build settings have no scene " << name;
        const rapidjson::Value* manager = ScriptFields(Named(*own, "HUD"), "LevelManager Script");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ((*manager)["timeLeft"], facts["timeLimit"]);
        const rapidjson::Value* item = ScriptFields(Named(*hub, "Item" + name), "HubItem Script");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string((*item)["levelName"].GetString()), name);
        EXPECT_EQ((*item)["shownNumber"], facts["timeLimit"]);
        const rapidjson::Value* pick = Named(*hub, "Pick" + name);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ((*pick)["rectTransform"]["m_AnchoredPosition"], facts["hub"]);
    }
}

// A level's boss wakes when the player crosses the trigger that names it. That trigger stands
// from the floor (each of these levels' floors is at -128) above the player's highest jump (its
// middle 105 units up, its box's upper half 12 more): a lower one is jumped over on the way in,
// and the boss sleeps on behind a gate that opens only after the fight.
TEST(GameDescription, TheTriggersThatWakeTheBossesReachAboveTheHighestJump)
{
    constexpr double kFloorTop = -128.0, kJumpTop = kFloorTop + 105.0 + 12.0;
    const struct
    {
        const char* scene;
        const char* trigger;
        const char* boss;
    } triggers[] = {{"Level8", "ArenaDoor", "Boss"}, {"Level20", "ArenaTrigger", "Warden"}, {"Level19", "ArenaTrigger", "Boss"},
                   {"Level21", "ArenaGate", "Boss"}};
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    for (const auto& row : triggers)
    {
        SCOPED_TRACE(std::string(row.scene) + " " + row.trigger);
        const rapidjson::Value* scene = SceneNamed(game, row.scene);
        ASSERT_NE(scene, nullptr);
        const rapidjson::Value* trigger = Named(*scene, row.trigger);
        const rapidjson::Value* activator = ScriptFields(trigger, "Activator Script");
        ASSERT_NE(activator, nullptr);
        bool namesBoss = false;
        for (const rapidjson::Value& target : (*activator)["targets"].GetArray())
            namesBoss = namesBoss || (target.IsString() && std::string(target.GetString()) == row.boss);
        EXPECT_TRUE(namesBoss) << "it does not wake " << row.boss;
        double height = 1.0;
        for (const rapidjson::Value& component : (*trigger)["components"].GetArray())
            if (component.HasMember("class") && std::string(component["class"].GetString()) == "BoxCollider2D" && component.HasMember("fields") &&
                component["fields"].HasMember("m_Size"))
                height = component["fields"]["m_Size"][1].GetDouble();
        const rapidjson::Value& transform = (*trigger)["transform"];
        const double top = transform["m_LocalPosition"][1].GetDouble() + height * transform["m_LocalScale"][1].GetDouble() / 2.0;
        EXPECT_GE(top, kJumpTop) << "a jump clears its top at " << top;
    }
}

namespace
{
// The asset of that class and name in the expanded game, or null.
const rapidjson::Value* AssetNamed(const rapidjson::Value& game, const std::string& assetClass, const std::string& name)
{
    for (const rapidjson::Value& asset : game["assets"].GetArray())
        if (asset.HasMember("class") && asset.HasMember("name") && assetClass == asset["class"].GetString() && name == asset["name"].GetString())
            return &asset;
    return nullptr;
}

// The fields of an object's component of that class, or null.
const rapidjson::Value* ComponentFields(const rapidjson::Value& object, const std::string& componentClass)
{
    for (const rapidjson::Value& component : object["components"].GetArray())
        if (component.HasMember("class") && componentClass == component["class"].GetString())
            return component.HasMember("fields") ? &component["fields"] : &component;
    return nullptr;
}
} // namespace

// What the level parts' scripts are reached by: the player engages the level-five cart through a
// trigger part under it that has its own body (so that the cart's own stop and lever rules never
// see that part's contacts), and each spike row's rise sounds for the group with a clip.
TEST(GameDescription, TheCartHasAPartToStepOnAndTheSpikesRiseWithAGroupSound)
{
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    const rapidjson::Value* level = SceneNamed(game, "Level5");
    ASSERT_NE(level, nullptr);
    const rapidjson::Value* cart = Named(*level, "Cart");
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(ScriptFields(cart, "RideableCart Script"), nullptr);
    const rapidjson::Value* step = Named(*level, "CartStep");
    ASSERT_NE(step, nullptr) << "the cart has no part to step onto";
    ASSERT_TRUE(step->HasMember("parent"));
    EXPECT_EQ(std::string((*step)["parent"].GetString()), "Cart");
    const rapidjson::Value* box = ComponentFields(*step, "BoxCollider2D");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->HasMember("m_IsTrigger") && (*box)["m_IsTrigger"].GetBool());
    EXPECT_NE(ComponentFields(*step, "Rigidbody2D"), nullptr) << "the part's contacts would reach the cart's own rules";

    const rapidjson::Value* rise = AssetNamed(game, "AnimationClip", "SpikeUpClip");
    ASSERT_NE(rise, nullptr);
    std::string sound;
    for (const rapidjson::Value& event : (*rise)["fields"]["m_Events"].GetArray())
        if (std::string(event["functionName"].GetString()) == "PlayGroupSound" && event.HasMember("objectReferenceParameter"))
            sound = event["objectReferenceParameter"].GetString();
    ASSERT_FALSE(sound.empty()) << "the spikes rise without a group sound";
    EXPECT_NE(AssetNamed(game, "AudioClip", sound), nullptr) << sound;
}

// Every weapon shot names its own collider: a shot that touches a pressed platform stops meeting
// it through that collider, and a shot without one would fail there.
TEST(GameDescription, EveryWeaponShotNamesItsOwnCollider)
{
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    int shots = 0;
    for (const rapidjson::Value& prefab : game["prefabs"].GetArray())
    {
        const rapidjson::Value* shot = ScriptFields(&prefab, "WeaponShot Script");
        if (shot == nullptr)
            continue;
        ++shots;
        const std::string name = prefab["name"].GetString();
        EXPECT_NE(ComponentFields(prefab, "BoxCollider2D"), nullptr) << name;
        ASSERT_TRUE(shot->HasMember("ownCollider")) << name << " names no collider of its own";
        const rapidjson::Value& own = (*shot)["ownCollider"];
        ASSERT_TRUE(own.IsObject() && own.HasMember("component") && own.HasMember("of")) << name;
        EXPECT_EQ(std::string(own["component"].GetString()), "BoxCollider2D") << name;
        EXPECT_EQ(std::string(own["of"].GetString()), name) << name;
    }
    EXPECT_EQ(shots, 15);
}

// The value-changed handlers that the hub's and a level's scripts are written for are wired in
// the data: a handler that nothing calls leaves its control doing nothing in play (the meter's
// fill would keep one colour whatever the item's stat).
TEST(GameDescription, TheControlsCallTheHandlersTheScriptsAreWrittenFor)
{
    const struct
    {
        const char* scene;
        const char* object;
        const char* control;
        const char* handler;
        const char* target;
    } rows[] = {
        {"Hub", "Meter", "TolvaEngine.UI.Slider", "UpdateMeterColour", "HubController"},
        {"Hub", "SliderA", "TolvaEngine.UI.Slider", "OnLevelAChanged", "HubController"},
        {"Hub", "SliderB", "TolvaEngine.UI.Slider", "OnLevelBChanged", "HubController"},
        {"Hub", "MuteA", "TolvaEngine.UI.Toggle", "OnMuteAChanged", "HubController"},
        {"Hub", "MuteB", "TolvaEngine.UI.Toggle", "OnMuteBChanged", "HubController"},
        {"Level1", "OptSliderA", "TolvaEngine.UI.Slider", "OnLevelAChanged", "OptionsPanel"},
        {"Level1", "OptSliderB", "TolvaEngine.UI.Slider", "OnLevelBChanged", "OptionsPanel"},
        {"Level1", "OptMuteA", "TolvaEngine.UI.Toggle", "OnMuteAChanged", "OptionsPanel"},
        {"Level1", "OptMuteB", "TolvaEngine.UI.Toggle", "OnMuteBChanged", "OptionsPanel"},
    };
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.scene) + " " + row.object);
        const rapidjson::Value* scene = SceneNamed(game, row.scene);
        ASSERT_NE(scene, nullptr);
        const rapidjson::Value* control = ScriptFields(Named(*scene, row.object), row.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->HasMember("m_OnValueChanged")) << "the control tells nobody of its changes";
        bool calls = false;
        for (const rapidjson::Value& call : (*control)["m_OnValueChanged"]["m_SavedCalls"]["m_Calls"].GetArray())
            calls = calls || (std::string(call["m_MethodName"].GetString()) == row.handler &&
                              std::string(call["m_TargetObject"]["component"].GetString()) == row.target);
        EXPECT_TRUE(calls) << "it does not call " << row.target << "." << row.handler;
    }
}

// Every button of the hub calls the operation written for it: a level's pick button picks its
// item in the room (the item's own pick plays its select state and the previous item's
// deselect), the tabs switch the tab strip (the fourth toggles it), and the shop, go and
// new-game buttons reach their handlers. Each tab is on show, and each picked item stands in the
// room and can be picked.
TEST(GameDescription, EachHubButtonCallsItsOperationTable)
{
    const struct
    {
        const char* button;
        const char* target; // the object whose component is called
        const char* component;
        const char* method;
        int argument; // the int argument, or -1 for none
    } rows[] = {
        {"PickLevel1", "ItemLevel1", "HubItem", "Pick", -1},
        {"PickLevel2", "ItemLevel2", "HubItem", "Pick", -1},
        {"PickLevel3", "ItemLevel3", "HubItem", "Pick", -1},
        {"PickLevel4", "ItemLevel4", "HubItem", "Pick", -1},
        {"PickLevel21", "ItemLevel21", "HubItem", "Pick", -1},
        {"PickLevel5", "ItemLevel5", "HubItem", "Pick", -1},
        {"PickLevel6", "ItemLevel6", "HubItem", "Pick", -1},
        {"PickLevel20", "ItemLevel20", "HubItem", "Pick", -1},
        {"PickLevel7", "ItemLevel7", "HubItem", "Pick", -1},
        {"PickLevel8", "ItemLevel8", "HubItem", "Pick", -1},
        {"PickLevel19", "ItemLevel19", "HubItem", "Pick", -1},
        {"PickLevel18", "ItemLevel18", "HubItem", "Pick", -1},
        {"PickEnding", "ItemEnding", "HubItem", "Pick", -1},
        {"Tab0", "HubScreen", "HubController", "SelectTab", 0},
        {"Tab1", "HubScreen", "HubController", "SelectTab", 1},
        {"Tab2", "HubScreen", "HubController", "SelectTab", 2},
        {"Tab3", "HubScreen", "HubController", "ToggleTab3", -1},
        {"Slot0", "HubScreen", "HubController", "SelectSlot", 0},
        {"Slot1", "HubScreen", "HubController", "SelectSlot", 1},
        {"Slot4", "HubScreen", "HubController", "SelectSlot", 4},
        {"Slot5", "HubScreen", "HubController", "SelectSlot", 5},
        {"Buy", "HubScreen", "HubController", "OnBuyPressed", -1},
        {"GoButton", "HubScreen", "HubController", "OnGoPressed", -1},
        {"NewGameButton", "HubScreen", "HubController", "OnNewGamePressed", -1},
    };
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    const rapidjson::Value* hub = SceneNamed(game, "Hub");
    ASSERT_NE(hub, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.button);
        const rapidjson::Value* object = Named(*hub, row.button);
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(object->HasMember("active") && !(*object)["active"].GetBool()) << "the button is not on show";
        const rapidjson::Value* button = ScriptFields(object, "TolvaEngine.UI.Button");
        ASSERT_NE(button, nullptr);
        const rapidjson::Value& calls = (*button)["m_OnClick"]["m_SavedCalls"]["m_Calls"];
        ASSERT_TRUE(calls.IsArray() && !calls.Empty()) << "the button calls nothing";
        const rapidjson::Value& call = calls[0];
        const rapidjson::Value& target = call["m_TargetObject"];
        ASSERT_TRUE(target.IsObject());
        EXPECT_EQ(std::string(target["of"].GetString()), row.target);
        EXPECT_EQ(std::string(target["component"].GetString()), row.component);
        EXPECT_EQ(std::string(call["m_MethodName"].GetString()), row.method);
        if (row.argument >= 0)
        {
            EXPECT_EQ(call["m_ArgumentMode"].GetInt(), 3) << "the call takes no int";
            EXPECT_EQ(call["m_Arguments"]["m_IntArg"].GetInt(), row.argument);
        }
        else if (std::string(row.method) != "OnNewGamePressed")
        {
            EXPECT_EQ(call["m_ArgumentMode"].GetInt(), 1) << "the call passes an argument";
        }
        if (std::string(row.component) != "HubItem")
            continue;
        // The pick asks for its item's selectable mark and its parent in the room, which is not
        // the showcase's rack (that would show the rack's own pick in place of the item).
        const rapidjson::Value* item = Named(*hub, row.target);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->HasMember("parent")) << "the item has no parent in the room";
        EXPECT_NE(std::string((*item)["parent"].GetString()), "Rack");
        const rapidjson::Value* fields = ScriptFields(item, "HubItem Script");
        ASSERT_NE(fields, nullptr);
        EXPECT_TRUE(fields->HasMember("selectable")) << "the item can never be picked";
    }
}

// Each tab button carries a caption naming what it opens, in the tab's dark button text, so a
// player can tell the tabs apart and read them on the button's light face.
TEST(GameDescription, EachHubTabSaysWhatItOpensTable)
{
    const struct
    {
        const char* tab;
        const char* caption;
    } rows[] = {{"Tab0", "Room"}, {"Tab1", "Levels"}, {"Tab2", "Pieces"}, {"Tab3", "Shop"}};
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    const rapidjson::Value* hub = SceneNamed(game, "Hub");
    ASSERT_NE(hub, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.tab);
        std::vector<std::string> captions;
        for (const rapidjson::Value& object : (*hub)["objects"].GetArray())
        {
            if (!object.HasMember("parent") || !object["parent"].IsString() || row.tab != std::string(object["parent"].GetString()))
                continue;
            const rapidjson::Value* text = ScriptFields(&object, "TolvaEngine.UI.Text");
            if (text == nullptr || !text->HasMember("m_Text"))
                continue;
            captions.push_back((*text)["m_Text"].GetString());
            EXPECT_LT((*text)["m_Color"]["r"].GetDouble(), 0.5) << "the caption does not stand out on the button";
            EXPECT_FALSE((*text)["m_RaycastTarget"].GetBool()) << "the caption takes the button's presses";
        }
        EXPECT_EQ(captions, std::vector<std::string>{row.caption});
    }
}

namespace
{
// The object of that name among the hub's objects and the game's prefabs, or null.
const rapidjson::Value* HubObjectOrPrefab(const rapidjson::Value& game, const rapidjson::Value& hub, const std::string& name)
{
    if (const rapidjson::Value* object = Named(hub, name))
        return object;
    for (const rapidjson::Value& prefab : game["prefabs"].GetArray())
        if (prefab.IsObject() && prefab.HasMember("name") && name == prefab["name"].GetString())
            return &prefab;
    return nullptr;
}

// The names a crc32 member of a controller was written with, gathered from `list`.
std::set<std::string> WrittenNames(const rapidjson::Value& list, const char* wrapper, const char* member)
{
    std::set<std::string> names;
    for (const rapidjson::Value& entry : list.GetArray())
    {
        const rapidjson::Value& data = wrapper != nullptr ? entry[wrapper] : entry;
        if (data.HasMember(member) && data[member].IsObject() && data[member].HasMember("crc32"))
            names.insert(data[member]["crc32"].GetString());
    }
    return names;
}

// The scale (x) the object stands at when no clip moves it.
double RestScale(const rapidjson::Value& object)
{
    for (const char* transform : {"transform", "rectTransform"})
        if (object.HasMember(transform) && object[transform].IsObject() && object[transform].HasMember("m_LocalScale"))
            return object[transform]["m_LocalScale"][0].GetDouble();
    return 1.0;
}
} // namespace

// Each animator of the hub has a controller with every state the hub's scripts play on it and
// every parameter they set: a missing state plays nothing. Each of its clips moves the object's
// scale alone and starts and ends at the scale it stands at, so the hub at rest looks as before.
TEST(GameDescription, TheHubsAnimatorsHaveTheStatesAndParametersTheScriptsUse)
{
    const struct
    {
        const char* object; // in the hub, else a prefab
        std::vector<std::string> states;
        std::vector<std::string> parameters;
    } rows[] = {
        {"ItemLevel1", {"Select", "Deselect", "Done", "Finished"}, {}},
        {"ItemEnding", {"Select", "Deselect", "Done", "Finished"}, {}},
        {"Gate1", {"Finished"}, {}},
        {"Guide", {"Idle", "Greet", "Enter", "Rest", "FromRest", "Typing", "Wake", "TypingEnd"}, {"Talking"}},
        {"TabStrip", {"Switch", "Bump"}, {"Tab", "Tab3"}},
        {"Stage", {"Open", "Close"}, {}},
        {"Popup", {"Confirm"}, {}},
        {"Piece", {"Drop"}, {}},
    };
    rapidjson::Document game;
    std::string error;
    ASSERT_TRUE(ExpandedGame(game, error)) << error;
    const rapidjson::Value* hub = SceneNamed(game, "Hub");
    ASSERT_NE(hub, nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.object);
        const rapidjson::Value* object = HubObjectOrPrefab(game, *hub, row.object);
        ASSERT_NE(object, nullptr);
        const rapidjson::Value* animator = ComponentFields(*object, "Animator");
        ASSERT_NE(animator, nullptr);
        ASSERT_TRUE(animator->HasMember("m_Controller") && (*animator)["m_Controller"].IsString()) << "the animator has no controller";
        const std::string name = (*animator)["m_Controller"].GetString();
        const rapidjson::Value* controller = AssetNamed(game, "AnimatorController", name);
        ASSERT_NE(controller, nullptr) << name;
        const rapidjson::Value& constant = (*controller)["fields"]["m_Controller"];
        const rapidjson::Value& machine = constant["m_StateMachineArray"][0]["data"];
        const std::set<std::string> states = WrittenNames(machine["m_StateConstantArray"], "data", "m_NameID");
        for (const std::string& state : row.states)
            EXPECT_TRUE(states.count(state)) << name << " has no state " << state;
        std::set<std::string> parameters;
        if (constant.HasMember("m_Values"))
            parameters = WrittenNames(constant["m_Values"]["data"]["m_ValueArray"], nullptr, "m_ID");
        for (const std::string& parameter : row.parameters)
            EXPECT_TRUE(parameters.count(parameter)) << name << " has no parameter " << parameter;
        const double rest = RestScale(*object);
        for (const rapidjson::Value& clipName : (*controller)["fields"]["m_AnimationClips"].GetArray())
        {
            const rapidjson::Value* clip = AssetNamed(game, "AnimationClip", clipName.GetString());
            ASSERT_NE(clip, nullptr) << clipName.GetString();
            const rapidjson::Value& fields = (*clip)["fields"];
            const rapidjson::Value& bindings = fields["m_ClipBindingConstant"]["genericBindings"];
            ASSERT_EQ(bindings.Size(), 1u);
            EXPECT_EQ(bindings[0]["attribute"].GetInt(), 3) << clipName.GetString() << " moves more than the scale";
            const rapidjson::Value& samples = fields["m_MuscleClip"]["m_Clip"]["data"]["m_DenseClip"]["m_SampleArray"];
            ASSERT_GE(samples.Size(), 6u);
            const rapidjson::SizeType last = samples.Size() - 3;
            for (rapidjson::SizeType at : {rapidjson::SizeType(0), last})
            {
                EXPECT_DOUBLE_EQ(samples[at].GetDouble(), rest) << clipName.GetString() << " leaves the rest scale at sample " << at;
                EXPECT_DOUBLE_EQ(samples[at + 1].GetDouble(), rest) << clipName.GetString();
            }
        }
    }
}
