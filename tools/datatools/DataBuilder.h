#pragma once
// Makes a Data folder from a JSON description. The description names engine classes and
// their serialized fields; objects are made by class name through the type registry, reset
// to their defaults and given the described values along their own type trees.
//
//   {
//     "managers": [ {"class": "TimeManager", "fields": {"Fixed Timestep": 0.02}} ],
//     "assets":   [ {"name": "Intro", "class": "TextAsset", "fields": {...}} ],
//     "prefabs":  [ {"name": "Bullet", "components": [...]} ],
//     "scenes":   [ {"objects": [ {"name": "Player", "tag": "Player", "layer": 8,
//                                   "active": true, "parent": "World",
//                                   "transform": {"m_LocalPosition": [0, 1, 0]},
//                                   "components": [{"class": "...", "fields": {...}}]} ],
//                    "assets": [ ... ]} ]
//   }
//
// Any array element {"include": "<path>"} stands for the contents of that file, so a large
// description is kept in one file per scene or part (datatools/DescriptionIncludes.h). A game
// object placed many times is described once in "kinds" and placed by its kind's name, position
// and the fields it changes (datatools/DescriptionKinds.h).
//
// "prefabs" lists game objects described like a scene's, in the file "prefabs.assets" (after
// a PreloadData): hierarchies that scripts copy with Instantiate. A prefab's root is named
// from any file by its name ("Bullet", or "Bullet/Child" for a child); its children's own
// names count only among the prefabs.
//
// "managers" go to "globalgamemanagers", each at its manager-table entry + 1; "assets" to
// "globalgamemanagers.assets" after its PreloadData (path ID 1, listing them); scene i to
// "level<i>" and its "assets" to "sharedassets<i>.assets" (again after a PreloadData).
// References are given by the name of an object: of the same file first, else of any other
// file of the Data folder (written as a reference to that file); a game object's name stands
// for its component of the referenced class, "Parent/Child" names a game object by its scene
// path, {"component": "Text", "of": "Label"} names the component of a game object of an engine
// or script class (for fields any object fits, such as a saved call's target), and
// {"builtin": "Cube.fbx"} names an object of the built-in resources ("Arial.ttf" the default
// font). A game object given "rectTransform" instead of "transform" is laid out by a
// RectTransform with those fields.
//
// A scene's "gi" entry gives its real-time GI systems, atlases and probe sets: its lightmap
// settings' GI scene mapping and the GI data files in its GI folder (datatools/GIDescription.h).
//
// A "Mesh" asset may give its "geometry" and ask for "bakedCollision" streams
// (datatools/MeshDescription.h).
//
// Scripts: a "MonoScript" asset names its class ("m_ClassName", "m_Namespace",
// "m_AssemblyName"), which the build's script images must hold; a script component is
//   {"class": "MonoBehaviour", "script": "<MonoScript asset name>", "fields": {...}}
// whose "fields" give the behaviour's own fields and the script's serialized fields, written
// along the type tree the script field serialization makes for that class. A description
// with scripts gets a "MonoManager" (unless it describes one) listing every script asset and
// the build's assemblies.
#include <cstddef>
#include <memory>
#include <string>

class DataBuilder
{
public:
    DataBuilder();
    ~DataBuilder();
    DataBuilder(const DataBuilder&) = delete;
    DataBuilder& operator=(const DataBuilder&) = delete;

    // Makes every described object. False with an error naming the description's JSON path.
    // baseFolder: where the files a "resources" entry names are found (none when empty).
    bool Read(const char* json, size_t length, std::string& error, const std::string& baseFolder = std::string());
    // Writes the files into an existing folder.
    bool Write(const std::string& folder, std::string& error) const;

private:
    struct State;
    std::unique_ptr<State> m_State;
};

// The whole tool: reads the description file, writes the Data folder into a temporary
// folder next to `outFolder` and renames it into place at the end, so a failed build leaves
// no half-written folder. metadataTool: the program that writes Managed/"global-metadata.dat"
// into a folder given as its argument (none when empty).
bool BuildDataFolder(const std::string& descriptionPath, const std::string& outFolder, const std::string& metadataTool,
                     std::string& error);
