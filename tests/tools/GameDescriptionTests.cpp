// The game's description (tools/game) keeps each kind of object once: no two game objects or
// kinds, as written in its files, have the same components and fields but for their name and
// position; a thing placed twice is a kind and its placements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "datatools/DescriptionParser.h"
#include "support/TempFolder.h"

namespace
{
namespace fs = std::filesystem;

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
        std::ifstream in(folder / file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        m_Documents.emplace_back(new rapidjson::Document);
        rapidjson::Document& document = *m_Documents.back();
        if (!in || !ParseDescription(json.data(), json.size(), document, error))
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
