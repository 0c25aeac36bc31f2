#pragma once
// A game object that stands in many places (a coin, a foe, a platform of one look) is written
// once as a kind and placed by name: the description's "kinds" list holds objects written as a
// scene's are, each named by "kind" instead of "name", with its children under "children"; an
// element of a scene's "objects" (or of "prefabs") with the key "kind" is a placement of it.
//
//   "kinds":   [{"kind": "Coin", "tag": "Coin", "transform": {"m_LocalScale": [19.2, 19.2, 1]},
//                "components": [{"class": "MonoBehaviour", "script": "Pickup Script", "fields": {"amount": 1}}]}]
//   "objects": [{"kind": "Coin", "name": "Coin7", "at": [320, -96]},
//               {"kind": "Coin", "name": "Coin8", "at": [352, -96], "fields": {"Pickup": {"amount": 5}}}]
//
// A placement gives the object's name (the kind's by default), its position ("at", the x and y
// and, when given, z of the transform's or the UI object's anchored position), "scale",
// "parent", "tag" and "active" where they differ, and under "fields" the fields it changes or
// adds, keyed by the component's class (a script component's by its script's class); a field
// the class lacks is refused as any unknown field is, named where the placement gives it. A
// reference in a kind to a component "of" the kind's own name (or "<kind>/<child>") names the
// placed object (or its child). The children follow their object, each parented to it unless
// it names another parent; a child may itself be a placement.
//
// Placements are written out right after the includes are taken in, so everything after reads
// written-out objects; the "kinds" list itself makes no object and is taken out.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

class DescriptionKinds
{
public:
    // Writes out every placement of `document`. False with an error naming the JSON path of the
    // fault (the placement's, or the kind's) in the whole description.
    bool Expand(rapidjson::Document& document, std::string& error);

    // An error text that begins with a path among the written-out objects, rewritten to begin
    // with the path of what it was made from (the placement, or the kind's part); other texts
    // are returned as they are.
    std::string WhereFrom(const std::string& error) const;

private:
    struct Kind
    {
        const rapidjson::Value* value = nullptr;
        std::string path;
    };
    bool ReadKinds(const rapidjson::Value& kinds, std::string& error);
    void ReadScriptClasses(const rapidjson::Value& document);
    // Writes out the elements of the array at `path` into a new array.
    bool ExpandList(rapidjson::Value& list, const std::string& path, std::string& error);
    // Appends the objects a placement stands for (written at `at`) to `out`, the array at `outPath`;
    // `parent` is the object its children are parented to by default (empty for none).
    bool Place(const rapidjson::Value& placement, const std::string& at, const std::string& parent, rapidjson::Value& out,
               const std::string& outPath, std::string& error);
    bool ApplyFields(const rapidjson::Value& fields, const std::string& at, const Kind& kind, rapidjson::Value& object,
                     const std::string& objectPath, std::string& error);
    // A component's key in a placement's "fields": its class, or its script's class.
    std::string ComponentKey(const rapidjson::Value& component) const;

    rapidjson::Document::AllocatorType* m_Allocator = nullptr;
    std::map<std::string, Kind> m_Kinds;
    std::map<std::string, std::string> m_ScriptClasses; // MonoScript asset name -> its class
    std::vector<std::string> m_Chain;                    // the kinds being placed, to refuse one that places itself
    // Each written-out part's path, and the path of what it was made from.
    std::vector<std::pair<std::string, std::string>> m_Origins;
};
