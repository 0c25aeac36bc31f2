/*
 * Turns a JSON description of a game's content into a Data folder of serialized files. Read
 * expands the description, and ReadDescription makes a live object for each entry, grouped in
 * State::files with the global managers first. PatchAll then starts scripting and fills the
 * objects through their type trees, with a NameResolver turning names into instance IDs and noting
 * which files are reached. Write needs those notes to emit each file with its external references.
 * BuildDataFolder runs the whole sequence into a temporary folder and renames it into place. Links
 * between objects are kept as indices into a file's object list, since those lists grow while they
 * are read.
 */
#include "datatools/DataBuilder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "datatools/BuiltinShaders.h"
#include "datatools/DataToolsEngine.h"
#include "datatools/DataToolsScripting.h"
#include "datatools/DescriptionIncludes.h"
#include "datatools/DescriptionKinds.h"
#include "datatools/DescriptionParser.h"
#include "datatools/FieldPatcher.h"
#include "datatools/SavedCallCheck.h"
#include "datatools/GIDescription.h"
#include "datatools/LightProbesDescription.h"
#include "datatools/ShaderDescription.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "datatools/MeshDescription.h"
#include "datatools/MixerDescription.h"
#include "datatools/SpriteDescription.h"
#include "animation/clips/AnimationClip.h"
#include "audio/mixer/AudioMixer.h"
#include "camera/settings/GraphicsSettings.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "files/archive/ArchiveFormat.h"
#include "files/serialized/SerializedFileWriter.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Texture2D.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/TypeManager.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
// One live object with what is known of it from the description. The JSON pointers point into
// State::description and hold only while that document stays in place and unchanged. Owner,
// components and parent are positions in the same MadeFile's object list, so they would go wrong
// if a file that uses them were reordered; only the managers' list, which does not use them, is
// sorted.
struct MadeObject
{
    // Belongs to the State once the entry is in a file's list; the State's destructor destroys it
    // and sets this back to null.
    Object* object = nullptr;
    // The object's identifier inside its file. In most files it is the position plus one, in the
    // order of making; in the global managers file it is the manager table slot plus one, so gaps
    // can occur there.
    int64_t pathID = 0;
    std::string name;          // what references use; empty for none
    std::string jsonPath;      // the description entry
    const rapidjson::Value* fields = nullptr; // described field values
    std::string fieldsPath;
    // Stays -1 for game objects, assets and managers. PatchAll uses it to tell a component, which
    // needs an owner link, from the other objects of a scene.
    int owner = -1;            // a component's game object (index in the file)
    std::vector<int> components; // a game object's components, its transform first
    int parent = -1;           // a game object's parent game object
    // Set for assets and game objects, and left null for transforms, components and managers.
    // Several loops use a non-null entry in a file of game objects as the test for "this is a game
    // object".
    const rapidjson::Value* entry = nullptr;
    const rapidjson::Value* script = nullptr; // a script component's script asset name
    bool patched = false;      // set up ahead of the others (scripting)
    BakedCollisionStreams baked; // a mesh's cooked collision streams, put in as it is written
};

// One serialized file to be written, with its objects in writing order. Its position in
// State::files is its identity: fileOfInstance and referencedFiles both hold such positions, and
// position 0 is the global managers file.
struct MadeFile
{
    std::string fileName;
    std::vector<MadeObject> objects;
    // Name to position in `objects`. Duplicates are allowed here on purpose: two objects may share
    // a name as long as nothing refers to it, and an ambiguous reference is reported when it is
    // resolved. Whoever reorders `objects` has to rebuild this map.
    std::multimap<std::string, int> names;
    bool isScene = false;
    // A scene, or the prefab file: game objects with their components and parents.
    bool holdsGameObjects = false;
    // The other files of the Data folder its references reach (indices), and whether they
    // reach the built-in resources.
    std::set<size_t> referencedFiles;
    // Set while references are resolved, and read by Write to decide whether the built-in
    // resources become an external entry of this file.
    bool referencesBuiltins = false;
    // A scene's index and its "gi" entry (datatools/GIDescription.h), when it has one.
    int sceneIndex = -1;
    const rapidjson::Value* gi = nullptr;
};

// An object of the built-in resources file a description refers to: a live stand-in of the
// resource's class, so references to it (script fields hold live objects) survive until the
// file is written with a reference to the built-in file in its place.
struct BuiltinReference
{
    // Owned by the State, which destroys it after the described objects. Its own contents are
    // never written; Write replaces its instance ID with localIdentifier in the built-in file.
    Object* object = nullptr;
    std::string path;
    int64_t localIdentifier = 0;
};

const char* const kBuiltinResourcesExternal = "library/tolva default resources";
const char* const kPrefabFileName = "prefabs.assets";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A renderer sorts by its sorting layer's value ("m_SortingLayer": the layer's place counted
// from the default layer), which the data keeps beside the layer's "m_SortingLayerID". Both
// come from the described "m_SortingLayerID", a unique ID or a layer name, looked up in the tag
// manager's "m_SortingLayers"; a name is written into `rewritten` as its ID. A described
// "m_SortingLayer" must agree with the layer.
bool DeriveSortingLayerValue(const TagManager& tags, const rapidjson::Value& fields, const std::string& fieldsPath,
                             rapidjson::Document& rewritten, bool& rewrote, rapidjson::Document& links, std::string& error)
{
    rewrote = false;
    const rapidjson::Value* id = fields.IsObject() ? DescriptionMember(fields, "m_SortingLayerID") : nullptr;
    // Without a described ID nothing is derived: `links` stays as it was and the renderer keeps
    // the layer it already has. PatchAll notices this by comparing the member count of `links`
    // before and after the call.
    if (id == nullptr)
        return true;
    const std::string ip = fieldsPath + ".m_SortingLayerID";
    // Held in 64 bits so that -1 can mean "not found" while every unsigned 32-bit value remains
    // usable as an ID.
    int64_t uniqueID = -1;
    if (id->IsString())
    {
        const std::string name = id->GetString();
        // The loop runs on after a match, so if two layers share the name, the later one in the
        // list gives the ID.
        for (const SortingLayerEntry& layer : tags.GetSortingLayers())
            if (layer.name == name)
                uniqueID = layer.uniqueID;
        if (uniqueID < 0)
        {
            error = ip + ": unknown sorting layer " + Quoted(name) + " (the TagManager's \"m_SortingLayers\" has no layer of that name)";
            return false;
        }
        // The described fields are const and belong to the description, so the name is replaced by
        // its ID in a deep copy. The caller must patch from `rewritten` when `rewrote` is set,
        // because the type tree field takes the number and not the name.
        rewritten.CopyFrom(fields, rewritten.GetAllocator());
        rewritten["m_SortingLayerID"].SetInt64(uniqueID);
        rewrote = true;
    }
    else if (id->IsInt64() && id->GetInt64() >= 0 && id->GetInt64() <= int64_t(UINT32_MAX))
    {
        uniqueID = id->GetInt64();
        if (!tags.IsSortingLayerUniqueIDValid(uint32_t(uniqueID)))
        {
            error = ip + ": unknown sorting layer ID " + std::to_string(uniqueID) +
                    " (the TagManager's \"m_SortingLayers\" has no layer with that \"uniqueID\")";
            return false;
        }
    }
    else
    {
        error = ip + ": expected a sorting layer's unique ID or name";
        return false;
    }
    const int32_t value = tags.GetSortingLayerValueFromUniqueID(uint32_t(uniqueID));
    // A described value is accepted only if it equals the derived one. If the layer's value is 2,
    // a stored 2 passes, while a stored 3 or a non-integer is refused with the expected number in
    // the message.
    if (const rapidjson::Value* stored = DescriptionMember(fields, "m_SortingLayer"); stored != nullptr)
    {
        if (!stored->IsInt() || stored->GetInt() != value)
        {
            error = fieldsPath + ".m_SortingLayer: the value of sorting layer ID " + std::to_string(uniqueID) + " is " +
                    std::to_string(value);
            return false;
        }
    }
    // Goes into the links, which PatchObject applies after the described fields, so the derived
    // value is what ends up in the object.
    links.AddMember("m_SortingLayer", value, links.GetAllocator());
    return true;
}

// What references are resolved against: every file made so far and the built-in stand-ins.
struct ReferenceContext
{
    std::vector<MadeFile>& files;
    std::vector<BuiltinReference>& builtins;
    // Instance ID to position in `files`. PatchAll fills it before the first reference is
    // resolved, and the managers made later add themselves; an object that is missing here would
    // be referred to without its file being noted.
    std::unordered_map<int32_t, size_t>& fileOfInstance;
};

// Names stand for objects of the description: of the referring file first, else of any other
// file of the Data folder (then written as a reference to that file). A game object's name
// stands for its components too, and "Parent/Child" names a game object by its scene path.
// {"builtin": "<path>"} names an object of the built-in resources.
class NameResolver : public ReferenceResolver
{
public:
    // allowInstanceIDs: the builder's own link values give instance IDs as numbers.
    NameResolver(ReferenceContext& context, size_t fileIndex, bool allowInstanceIDs)
        : m_Context(context), m_FileIndex(fileIndex), m_AllowInstanceIDs(allowInstanceIDs)
    {
    }

    // Tries the accepted forms in a fixed order: null, a raw instance ID if allowed, a built-in
    // path, a component of a named object, and last a plain name. On success the instance ID is
    // set and, except for null, the reached file or the built-in file is noted for Write. On
    // failure `error` holds a message without the field's path.
    bool Resolve(const rapidjson::Value& value, const char* referenceType, int32_t& instanceID, std::string& error) override
    {
        if (value.IsNull())
        {
            instanceID = 0;
            return true;
        }
        // Only the builder's own link values take this way. In a described field a number falls
        // through to the error about the expected forms, so a description cannot hold raw instance
        // IDs.
        if (m_AllowInstanceIDs && value.IsInt())
        {
            instanceID = value.GetInt();
            Note(instanceID);
            return true;
        }
        // Cuts the class name out of "PPtr<...>": the first 5 characters and the closing bracket
        // go. "PPtr<Texture2D>" has 15 characters, so 15 - 6 = 9 are taken from offset 5, giving
        // "Texture2D". A reference type of another shape must not be passed in.
        std::string typeName(referenceType + 5, strlen(referenceType) - 6);
        // Script fields name the managed class ("PPtr<$Transform>", "PPtr<$AxisMover>"): an
        // engine class by its own name, a script class through the script components.
        std::string scriptClass;
        if (!typeName.empty() && typeName[0] == '$')
            typeName.erase(0, 1);
        const RuntimeTypeInfo* wanted = FindTypeByName(typeName.c_str());
        // A '$' name that is no registered engine class is taken for a script class: the object
        // has to be a MonoBehaviour, and Fits then checks its managed class against scriptClass.
        if (wanted == nullptr && referenceType[5] == '$')
        {
            scriptClass = typeName;
            wanted = TypeOf<MonoBehaviour>();
        }
        // Strings and objects cannot be resolved without a class to test against. A number, an
        // array or a boolean goes on, as its message about the expected forms is the more useful
        // one.
        if (wanted == nullptr && (value.IsString() || value.IsObject()))
        {
            error = "no class " + Quoted(typeName) + " is registered to refer to";
            return false;
        }
        if (value.IsObject() && value.MemberCount() == 1 && value.HasMember("builtin") && value["builtin"].IsString())
            return ResolveBuiltin(value["builtin"].GetString(), wanted, instanceID, error);
        // {"component": "<class>", "of": "<game object>"}: one component of a game object, for a
        // field that any object fits (a saved call's target).
        std::string componentClass;
        const rapidjson::Value* named = &value;
        if (value.IsObject() && value.MemberCount() == 2 && value.HasMember("component") && value["component"].IsString() &&
            value.HasMember("of") && value["of"].IsString())
        {
            // The field's own class still applies here; this class narrows the choice further. It
            // helps where the field would accept the game object itself or several of its
            // components.
            componentClass = value["component"].GetString();
            named = &value["of"];
        }
        if (!named->IsString())
        {
            error = std::string("expected the name of an object, {\"builtin\": \"<path>\"}, {\"component\": \"<class>\", "
                                "\"of\": \"<name>\"} or null for the \"") +
                    referenceType + "\" field";
            return false;
        }
        const std::string name(named->GetString(), named->GetStringLength());
        size_t fileIndex = 0;
        int objectIndex = -1;
        if (!FindNamed(name, fileIndex, objectIndex, error))
            return false;
        const MadeFile& file = m_Context.files[fileIndex];
        const MadeObject& target = file.objects[size_t(objectIndex)];
        Object* found = nullptr;
        // The named object itself comes before its components. A field of class Object that names
        // a game object therefore gets the game object, while a Transform field with the same name
        // falls through to the loop below.
        if (componentClass.empty() && Fits(*target.object, wanted, scriptClass))
            found = target.object;
        // The first fitting component wins, in the order they were added, with the transform at
        // the front. A field of class Component thus gets the transform, and of two components of
        // the same class the one described first is taken.
        for (size_t c = 0; found == nullptr && c < target.components.size(); ++c)
        {
            Object* component = file.objects[size_t(target.components[c])].object;
            if (Fits(*component, wanted, scriptClass) && (componentClass.empty() || IsOfClass(*component, componentClass)))
                found = component;
        }
        if (found == nullptr)
        {
            error = Quoted(name) + " is a " + target.object->GetType()->className +
                    (target.components.empty() ? "" : " without a component") + ", not a " +
                    (componentClass.empty() ? typeName : componentClass);
            return false;
        }
        instanceID = found->GetInstanceID();
        Note(instanceID);
        return true;
    }

private:
    // An engine class by its name, or a script component whose class or a base class has it.
    static bool IsOfClass(const Object& object, const std::string& className)
    {
        // Registered engine classes are looked up first, so a script class that shares its name
        // with an engine class cannot be selected by that bare name.
        if (FindTypeByName(className.c_str()) != nullptr)
            return object.GetType()->IsDerivedFrom(FindTypeByName(className.c_str()));
        return object.Is<MonoBehaviour>() && Fits(object, TypeOf<MonoBehaviour>(), className);
    }

    // The object is of the engine class, and for a script class a script component of it.
    static bool Fits(const Object& object, const RuntimeTypeInfo* wanted, const std::string& scriptClass)
    {
        // Must come before the script class check, because the cast below relies on it: whenever
        // scriptClass is not empty, callers pass MonoBehaviour as `wanted`.
        if (!object.GetType()->IsDerivedFrom(wanted))
            return false;
        if (scriptClass.empty())
            return true;
        // Climbs from the component's class through its base classes, so a field typed with a base
        // script class accepts a derived component. Each step compares both the bare name and the
        // name with its namespace.
        for (ScriptingClassPtr klass = static_cast<const MonoBehaviour&>(object).GetClass(); klass != nullptr;
             klass = ScriptingClassGetParent(klass))
            if (scriptClass == ScriptingClassGetName(klass) || scriptClass == QualifiedName(klass))
                return true;
        return false;
    }

    // A script class's name with its namespace, as fields of namespaced classes name it.
    static std::string QualifiedName(ScriptingClassPtr klass)
    {
        // A class Mover in the namespace Game gives "Game.Mover"; without a namespace it is just
        // "Mover", with no leading dot.
        const std::string space = ScriptingClassGetNamespace(klass);
        return space.empty() ? std::string(ScriptingClassGetName(klass)) : space + "." + ScriptingClassGetName(klass);
    }

    // Remembers which other file the reference reaches.
    void Note(int32_t instanceID)
    {
        const auto it = m_Context.fileOfInstance.find(instanceID);
        if (it != m_Context.fileOfInstance.end() && it->second != m_FileIndex)
            m_Context.files[m_FileIndex].referencedFiles.insert(it->second);
        for (const BuiltinReference& builtin : m_Context.builtins)
            if (builtin.object->GetInstanceID() == instanceID)
                m_Context.files[m_FileIndex].referencesBuiltins = true;
    }

    // ownFile: the referring file, where every name counts; from other files a prefab is
    // named by its root (or a path from it), never by a child's own name.
    static std::vector<int> Matches(const MadeFile& file, const std::string& name, bool ownFile)
    {
        // Holds positions in file.objects. More than one result is not an error here: FindNamed
        // counts them and decides.
        std::vector<int> found;
        for (auto r = file.names.equal_range(name); r.first != r.second; ++r.first)
        {
            const MadeObject& candidate = file.objects[size_t(r.first->second)];
            // From another file, a prefab child (parent >= 0) is passed over, so equal child names
            // in several prefabs do not make a reference ambiguous. Scenes and plain asset files
            // offer all their names.
            if (ownFile || file.isScene || !file.holdsGameObjects || candidate.parent < 0)
                found.push_back(r.first->second);
        }
        // A path is tried only when no object carries the whole text as its own name, so an object
        // actually named "A/B" takes precedence over a child B of A.
        if (!found.empty() || !file.holdsGameObjects || name.find('/') == std::string::npos)
            return found;
        // A scene path: the last name, whose parents carry the names before it.
        const size_t cut = name.rfind('/');
        // For "Root/Arm/Hand" the candidates are the objects named "Hand". Each one's path is
        // rebuilt by climbing its parents and has to equal the whole text, so "Arm/Hand" does not
        // find it: a path starts at the root.
        for (auto r = file.names.equal_range(name.substr(cut + 1)); r.first != r.second; ++r.first)
        {
            const MadeObject& candidate = file.objects[size_t(r.first->second)];
            std::string path = candidate.name;
            // Ends because ReadGameObjects has refused looping parents before any reference is
            // resolved.
            for (int p = candidate.parent; p >= 0; p = file.objects[size_t(p)].parent)
                path = file.objects[size_t(p)].name + "/" + path;
            if (candidate.entry != nullptr && path == name)
                found.push_back(r.first->second);
        }
        return found;
    }

    // A single match in the referring file ends the search, and several there are an error rather
    // than a reason to look elsewhere. The remaining files are then counted together, so the name
    // must be unique across all of them. The outputs are meaningful only when true is returned.
    bool FindNamed(const std::string& name, size_t& fileIndex, int& objectIndex, std::string& error) const
    {
        std::vector<int> own = Matches(m_Context.files[m_FileIndex], name, true);
        if (own.size() == 1)
        {
            fileIndex = m_FileIndex;
            objectIndex = own.front();
            return true;
        }
        if (own.size() > 1)
        {
            error = "more than one object is named " + Quoted(name) + " in " + Quoted(m_Context.files[m_FileIndex].fileName);
            return false;
        }
        // Counts over all other files: one match each in two files makes 2 and is refused, even
        // though each file on its own is unambiguous.
        int count = 0;
        for (size_t f = 0; f < m_Context.files.size(); ++f)
        {
            if (f == m_FileIndex)
                continue;
            const std::vector<int> other = Matches(m_Context.files[f], name, false);
            count += int(other.size());
            if (!other.empty())
            {
                fileIndex = f;
                objectIndex = other.front();
            }
        }
        if (count == 1)
            return true;
        error = count == 0 ? "no object named " + Quoted(name) + " in the description"
                           : "more than one object is named " + Quoted(name) + " in other files of the description";
        return false;
    }

    bool ResolveBuiltin(const std::string& path, const RuntimeTypeInfo* wanted, int32_t& instanceID, std::string& error)
    {
        // The engine's table of built-in resources by path, else the built-in file's other
        // objects by name.
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // The table is filled on first use, since nothing earlier in this path has to have
        // registered it.
        if (resources.GetEntries().empty())
            resources.RegisterResources();
        const RuntimeTypeInfo* type = nullptr;
        int64_t localIdentifier = 0;
        for (const BuiltinResourceEntry& e : resources.GetEntries())
            if (path == e.path && e.type != nullptr && e.type->IsDerivedFrom(wanted))
            {
                type = e.type;
                localIdentifier = e.localIdentifier;
            }
        for (const BuiltinResourceObject& object : ListBuiltinResourceObjects())
        {
            const RuntimeTypeInfo* objectType = FindTypeByName(object.className);
            // The null check on `type` gives the path table precedence over this list, and within
            // this list keeps the first match.
            if (type == nullptr && path == object.name && objectType != nullptr && objectType->IsDerivedFrom(wanted))
            {
                type = objectType;
                localIdentifier = object.localIdentifier;
            }
        }
        if (type == nullptr)
        {
            error = "no built-in resource " + Quoted(path) + " of class " + Quoted(wanted->className);
            return false;
        }
        for (const BuiltinReference& builtin : m_Context.builtins)
            if (builtin.localIdentifier == localIdentifier)
            {
                instanceID = builtin.object->GetInstanceID();
                m_Context.files[m_FileIndex].referencesBuiltins = true;
                return true;
            }
        Object* standIn = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (standIn == nullptr)
        {
            error = "the built-in resource " + Quoted(path) + " is a " + type->className + ", which this build cannot make";
            return false;
        }
        standIn->Reset();
        m_Context.builtins.push_back(BuiltinReference{standIn, path, localIdentifier});
        instanceID = standIn->GetInstanceID();
        m_Context.files[m_FileIndex].referencesBuiltins = true;
        return true;
    }

    ReferenceContext& m_Context;
    size_t m_FileIndex;
    bool m_AllowInstanceIDs;
};

// Writes the object with its own transfer, applies the described values and then the
// builder's own links along the object's type tree, and reads the result back.
bool PatchObject(Object& object, const rapidjson::Value* fields, const std::string& fieldsPath,
                 const rapidjson::Value* links, ReferenceContext& context, size_t fileIndex, std::string& error)
{
    // The tree is made from the object as it stands now, so anything that changes its layout has
    // to happen before. A script component, for one, needs its script bound first, or its tree has
    // no script fields to fill.
    TypeTree tree;
    GenerateObjectTypeTree(object, tree, 0);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> patched;
    if (!WriteObjectToMemory(object, bytes, 0))
    {
        error = fieldsPath + ": the object could not be written";
        return false;
    }
    if (fields != nullptr)
    {
        // Described values are resolved with numbers refused as references. Both passes work on
        // the bytes, so if either fails the live object has not been touched.
        NameResolver names(context, fileIndex, false);
        if (!PatchSerializedFields(tree, bytes, *fields, fieldsPath, names, patched, error))
            return false;
        bytes.swap(patched);
    }
    if (links != nullptr)
    {
        // The links come second and therefore win over a described value of the same field. Their
        // resolver also accepts instance IDs, because the builder knows its own objects by ID;
        // built-in paths work here as well.
        NameResolver ids(context, fileIndex, true);
        if (!PatchSerializedFields(tree, bytes, *links, fieldsPath, ids, patched, error))
            return false;
        bytes.swap(patched);
    }
    // The object takes all its values at once here, and this step is what makes them visible to
    // later code, such as tag lookups in the described tag manager.
    if (!ReadObjectFromMemory(object, bytes, 0))
    {
        error = fieldsPath + ": the object did not read its described data back";
        return false;
    }
    return true;
}

// An AudioMixer's constant from its "mixer" description.
bool BuildMixerConstant(Object& object, const rapidjson::Value& description, const std::string& jp, std::string& error)
{
    // This check makes the cast further down valid; the "mixer" key is accepted on any asset entry
    // by the key check, so the class is tested here.
    if (!object.Is<AudioMixer>())
    {
        error = jp + ": only an AudioMixer takes a mixer description";
        return false;
    }
    AudioMixerConstantDescription mixer;
    if (!ReadMixerDescription(description, jp, mixer, error))
        return false;
    if (!static_cast<AudioMixer&>(object).BuildConstant(mixer))
    {
        error = jp + ": the groups, effects, snapshots and indices do not make a valid mixer";
        return false;
    }
    return true;
}

// Makes an object from a class name in the description, refusing a class that does not derive from
// requiredBase; null there accepts any class. It returns null with `error` set on failure. The
// caller owns the object until it is put in a file's list.
Object* MakeObject(const rapidjson::Value* className, const std::string& jp, const RuntimeTypeInfo* requiredBase, std::string& error)
{
    if (className == nullptr || !className->IsString())
    {
        error = jp + ": expected a class name";
        return nullptr;
    }
    const RuntimeTypeInfo* type = FindTypeByName(className->GetString());
    if (type == nullptr)
    {
        error = jp + ": unknown class " + Quoted(className->GetString());
        return nullptr;
    }
    if (requiredBase != nullptr && !type->IsDerivedFrom(requiredBase))
    {
        error = jp + ": " + Quoted(className->GetString()) + " is not a " + requiredBase->className;
        return nullptr;
    }
    Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        error = jp + ": objects of class " + Quoted(className->GetString()) + " cannot be made";
        return nullptr;
    }
    // Done right after making, before any described value is applied, so that fields the
    // description leaves out come from the reset object.
    object->Reset();
    return object;
}

// For classes the builder itself asks for. Unlike MakeObject it sets no message: it returns null
// when the class is unknown or cannot be made, and the caller words the error.
Object* MakeObjectOfClass(const char* className)
{
    const RuntimeTypeInfo* type = FindTypeByName(className);
    Object* object = type != nullptr ? Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault) : nullptr;
    if (object != nullptr)
        object->Reset();
    return object;
}

// A script component's fields are its script class's: an undeclared one is named as a field
// of that class rather than of the component's type tree root ("MonoBehaviour").
void NameScriptClassInError(const Object& object, std::string& error)
{
    if (!object.Is<MonoBehaviour>())
        return;
    const core::string className = static_cast<const MonoBehaviour&>(object).GetScriptClassName();
    const std::string root = "\" of \"MonoBehaviour\"";
    // The text is replaced only if it ends the message. For a script class Mover, `unknown field
    // "speed" of "MonoBehaviour"` becomes `unknown field "speed" of the script class "Mover"`;
    // messages about nested types stay as they are.
    const size_t at = error.rfind(root);
    if (!className.empty() && at != std::string::npos && at + root.size() == error.size() &&
        error.find("unknown field \"") != std::string::npos)
        error.replace(at, root.size(), std::string("\" of the script class \"") + className.c_str() + "\"");
}

// A scene holds game objects by definition. The prefab file starts out as a plain file, and
// ReadPrefabs sets holdsGameObjects afterwards.
MadeFile MakeFile(const std::string& fileName, bool isScene)
{
    MadeFile file;
    file.fileName = fileName;
    file.isScene = isScene;
    file.holdsGameObjects = isScene;
    return file;
}

// Hands the object over to the file, and so to the State's cleanup. The first object gets index 0
// and path ID 1, the next index 1 and path ID 2. Objects added without a name cannot be referred
// to by one. References to entries of the list may dangle after this call, so callers keep the
// returned index.
int AddObject(MadeFile& file, Object* object, const std::string& name)
{
    MadeObject made;
    made.object = object;
    made.pathID = int64_t(file.objects.size()) + 1;
    made.name = name;
    file.objects.push_back(made);
    const int index = int(file.objects.size()) - 1;
    if (!name.empty())
        file.names.emplace(name, index);
    return index;
}
// A clip fires its events walking them in stored order and stops at the first one past the
// step, so an event listed after a later one would never fire: the list must rise in time.
bool CheckClipEventOrder(const AnimationClip& clip, const std::string& fieldsPath, std::string& error)
{
    const AnimationClip::Events& events = clip.GetEvents();
    // Each event is compared with the one before it, and equal times are fine. Times of 0.5, 0.5
    // and 0.2 are refused at index 2. Empty lists and lists of one event pass.
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].time < events[i - 1].time)
        {
            std::ostringstream text;
            text << fieldsPath << ".m_Events[" << i << "]: the event at " << events[i].time << " s is listed after one at "
                 << events[i - 1].time << " s; a clip's events are listed in ascending time order";
            error = text.str();
            return false;
        }
    return true;
}

// An asset's "image" (a Texture2D) or "sprite" (a Sprite) description, when it has one.
bool ApplyImageOrSprite(Object& object, const rapidjson::Value& entry, const std::string& ep, std::string& error)
{
    const rapidjson::Value::ConstMemberIterator image = entry.FindMember("image");
    if (image != entry.MemberEnd())
    {
        if (!object.Is<Texture2D>())
        {
            error = ep + ".image: only a Texture2D takes it";
            return false;
        }
        if (!ApplyTextureImage(static_cast<Texture2D&>(object), image->value, ep + ".image", error))
            return false;
    }
    // Checked independently of "image": as no object is both a Texture2D and a Sprite, an entry
    // with both keys fails at one of the two class checks.
    const rapidjson::Value::ConstMemberIterator sprite = entry.FindMember("sprite");
    if (sprite != entry.MemberEnd())
    {
        if (!object.Is<Sprite>())
        {
            error = ep + ".sprite: only a Sprite takes it";
            return false;
        }
        if (!ApplySpriteGeometry(static_cast<Sprite&>(object), sprite->value, ep + ".sprite", error))
            return false;
    }
    return true;
}
} // namespace

// A file copied into the Data folder as it is (a clip's encoded audio).
struct CopiedResource
{
    std::string name;    // in the Data folder
    std::string source;  // on disk
    // Taken while the description is read. It becomes "m_Size" of the clips that name this
    // resource, so the source must not change before Write copies it.
    uint64_t size = 0;
};

// Everything one Read makes, and its owner. It starts empty for each Read and lives until the next
// Read or the builder's end, which lets Write use live objects and their instance IDs.
struct DataBuilder::State
{
    // MadeObject holds pointers into this document. Changes such as adding "m_Size" are therefore
    // made before the first object is read.
    rapidjson::Document description;
    std::string baseFolder;
    std::vector<CopiedResource> resources;
    std::vector<MadeFile> files;
    std::vector<SceneGIFiles> giFiles;
    // A fallback made by Tags() when no tag manager is described. It is in no file, so it is not
    // written and is destroyed separately.
    TagManager* defaultTags = nullptr;
    std::vector<BuiltinReference> builtins;
    std::unordered_map<int32_t, size_t> fileOfInstance;
    ReferenceContext context{files, builtins, fileOfInstance};

    ~State()
    {
        // Scene objects hold owner links to each other: cut them before anything goes, so
        // no destruction follows a link to an object already gone.
        std::string ignored;
        for (size_t f = 0; f < files.size(); ++f)
            if (MadeFile& file = files[f]; file.holdsGameObjects)
                for (MadeObject& made : file.objects)
                {
                    rapidjson::Document links(rapidjson::kObjectType);
                    auto& a = links.GetAllocator();
                    // A game object is recognised by its component list, which is emptied here.
                    // Anything else gets its owner link cleared in the other branch.
                    if (!made.components.empty())
                        links.AddMember("m_Component", rapidjson::Value(rapidjson::kArrayType), a);
                    else
                    {
                        links.AddMember("m_GameObject", 0, a);
                        // Only the owner's first component, the transform, has parent and child
                        // links to cut. The entry's own index is worked out from its address in
                        // the list, as that is what `components` stores.
                        if (made.owner >= 0 && file.objects[size_t(made.owner)].components.front() ==
                                                   int(&made - file.objects.data()))
                        {
                            links.AddMember("m_Children", rapidjson::Value(rapidjson::kArrayType), a);
                            links.AddMember("m_Father", 0, a);
                        }
                    }
                    // The links go through the same patching as in building, with zero as the null
                    // reference. A failure is ignored, since cleanup has to go on with the
                    // remaining objects.
                    PatchObject(*made.object, nullptr, made.jsonPath, &links, context, f, ignored);
                }
        // Script components before their scripts and the script manager.
        for (int pass = 0; pass < 2; ++pass)
            for (MadeFile& file : files)
                for (MadeObject& made : file.objects)
                    if (made.object != nullptr && (pass == 1 || made.object->Is<MonoBehaviour>()))
                    {
                        // Nulling the pointer after the first pass keeps the second from
                        // destroying a script component twice.
                        DestroySingleObject(made.object);
                        made.object = nullptr;
                    }
        for (BuiltinReference& builtin : builtins)
            DestroySingleObject(builtin.object);
        if (defaultTags != nullptr)
            DestroySingleObject(defaultTags);
        CollectDataToolsScriptGarbage();
    }

    bool ReadManagers(const rapidjson::Value& list, std::string& error);
    bool AddShaderNameMap(std::string& error);
    bool ReadAssets(const rapidjson::Value* list, const std::string& jp, const char* fileName, std::string& error);
    bool ReadScene(const rapidjson::Value& scene, int index, std::string& error);
    bool ReadGameObjects(const rapidjson::Value* list, const std::string& lp, size_t fileIndex, std::string& error);
    // "prefabs": game-object hierarchies in a file of their own, after a PreloadData.
    bool ReadPrefabs(const rapidjson::Value& list, std::string& error);
    bool PatchAll(std::string& error);
    // The "m_EnlightenSceneMapping" of a scene's lightmap settings from its "gi" entry, and the
    // GI files it describes, placed by the scene's path in the build settings.
    bool AddGISceneMapping(size_t fileIndex, const MadeObject& made, rapidjson::Document& links, std::string& error);
    // Everything after the text is read and its includes expanded.
    bool ReadDescription(std::string& error);
    // "resources": [{"name": <file in the Data folder>, "file": <path from the description's
    // folder>}]; then a clip whose "m_Resource" names one without "m_Size" gets the file's size.
    bool ReadResources(const rapidjson::Value* list, std::string& error);
    void SizeClipResources(rapidjson::Value* assets);
    const TagManager& Tags();

    // Scripting, when the description has script assets or script components.
    bool HasScripts() const;
    bool SetUpScripting(std::string& error);
    bool BindScriptComponents(std::string& error);
};

// Makes files[0], which Tags, SetUpScripting, AddGISceneMapping and AddShaderNameMap all expect to
// be the managers file; it therefore has to be the first Read step that adds a file. Each
// described manager has to have a slot in the manager table and may occur once.
bool DataBuilder::State::ReadManagers(const rapidjson::Value& list, std::string& error)
{
    files.push_back(MakeFile("globalgamemanagers", false));
    MadeFile& file = files.back();
    if (!list.IsArray())
    {
        error = "managers: expected an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
    {
        const std::string jp = "managers[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = list[i];
        if (!CheckDescriptionKeys(entry, {"class", "fields"}, jp, error))
            return false;
        Object* object = MakeObject(DescriptionMember(entry, "class"), jp + ".class", TypeOf<GlobalGameManager>(), error);
        if (object == nullptr)
            return false;
        MadeObject made;
        made.object = object;
        made.name = object->GetType()->className;
        made.jsonPath = jp;
        made.fields = DescriptionMember(entry, "fields");
        made.fieldsPath = jp + ".fields";
        // Put in the list before the slot and duplicate checks, so that the State destroys the
        // object if one of them fails.
        file.objects.push_back(made);
        int slot = -1;
        for (int s = 0; s < kGlobalManagerCount && slot < 0; ++s)
            if (strcmp(GetGameManagerSlotName(s), made.name.c_str()) == 0)
                slot = s;
        if (slot < 0)
        {
            error = jp + ".class: " + Quoted(made.name) + " has no entry in the manager table";
            return false;
        }
        if (file.names.count(made.name) != 0)
        {
            error = jp + ".class: " + Quoted(made.name) + " is described twice";
            return false;
        }
        // The path ID is tied to the table slot and not to the order of description: a manager in
        // slot 0 gets path ID 1, one in slot 10 gets 11, whether or not the slots between are
        // filled.
        file.objects.back().pathID = slot + 1;
        // Only the key matters for now, for the duplicate check; the position 0 is a placeholder
        // until the map is rebuilt after sorting.
        file.names.emplace(made.name, 0);
    }
    // Written in table order; names index the sorted list.
    std::sort(file.objects.begin(), file.objects.end(), [](const MadeObject& a, const MadeObject& b) { return a.pathID < b.pathID; });
    // Sorting has moved the entries, so the positions are registered anew. Without this, a
    // manager's name would resolve to whatever object is first in the file.
    file.names.clear();
    for (size_t i = 0; i < file.objects.size(); ++i)
        file.names.emplace(file.objects[i].name, int(i));
    return true;
}

// A PreloadData at path ID 1 lists the assets that follow it.
bool DataBuilder::State::ReadAssets(const rapidjson::Value* list, const std::string& jp, const char* fileName, std::string& error)
{
    // Adding a file may move the others, so references into `files` taken by a caller do not
    // survive this call. ReadScene and ReadPrefabs keep an index for that reason.
    files.push_back(MakeFile(fileName, false));
    MadeFile& file = files.back();
    Object* preload = MakeObjectOfClass("PreloadData");
    if (preload == nullptr)
    {
        error = std::string(fileName) + ": this build has no PreloadData class";
        return false;
    }
    // It takes position 0 and path ID 1, so the first described asset gets position 1 and path ID
    // 2. PatchAll relies on this when it fills "m_Assets" from position 1 on. It has no name, so
    // no reference can reach it.
    AddObject(file, preload, std::string());
    // A missing list is valid and leaves a file that holds just the PreloadData.
    if (list == nullptr)
        return true;
    if (!list->IsArray())
    {
        error = jp + ": expected an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
    {
        const std::string ep = jp + "[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*list)[i];
        if (!CheckDescriptionKeys(entry, {"name", "class", "fields", "mixer", "geometry", "bakedCollision", "image", "sprite", "probes", "shader"}, ep, error))
            return false;
        const rapidjson::Value* name = DescriptionMember(entry, "name");
        if (name == nullptr || !name->IsString())
        {
            error = ep + ".name: expected a name";
            return false;
        }
        Object* object = nullptr;
        if (const rapidjson::Value* shader = DescriptionMember(entry, "shader"); shader != nullptr)
        {
            const rapidjson::Value* className = DescriptionMember(entry, "class");
            if (className == nullptr || !className->IsString() || std::string(className->GetString()) != "Shader")
            {
                error = ep + ".shader: only a Shader takes it";
                return false;
            }
            // A described shader is built whole from its description instead of being made empty
            // and filled in, which is why its class is checked before anything is made.
            object = MakeDescribedShader(name->GetString(), *shader, ep + ".shader", error);
        }
        else
            object = MakeObject(DescriptionMember(entry, "class"), ep + ".class", nullptr, error);
        if (object == nullptr)
            return false;
        // From here to AddObject the new object belongs to no file yet, so each failing step has
        // to destroy it itself.
        if (const rapidjson::Value* mixer = DescriptionMember(entry, "mixer"); mixer != nullptr && !BuildMixerConstant(*object, *mixer, ep + ".mixer", error))
        {
            DestroySingleObject(object);
            return false;
        }
        // "bakedCollision" is merely checked here; PatchAll cooks it once the mesh's fields are
        // in. This check is what allows both places to cast the object to a Mesh.
        for (const char* key : {"geometry", "bakedCollision"})
            if (DescriptionMember(entry, key) != nullptr && !object->Is<Mesh>())
            {
                error = ep + "." + key + ": only a Mesh takes it";
                DestroySingleObject(object);
                return false;
            }
        if (const rapidjson::Value* geometry = DescriptionMember(entry, "geometry");
            geometry != nullptr && !ApplyMeshGeometry(static_cast<Mesh&>(*object), *geometry, ep + ".geometry", error))
        {
            DestroySingleObject(object);
            return false;
        }
        if (const rapidjson::Value* probes = DescriptionMember(entry, "probes"); probes != nullptr)
        {
            bool applied = false;
            if (!object->Is<LightProbes>())
                error = ep + ".probes: only a LightProbes takes it";
            else
                applied = ApplyLightProbesDescription(static_cast<LightProbes&>(*object), *probes, ep + ".probes", error);
            if (!applied)
            {
                DestroySingleObject(object);
                return false;
            }
        }
        if (!ApplyImageOrSprite(*object, entry, ep, error))
        {
            DestroySingleObject(object);
            return false;
        }
        // The object now belongs to the file, and failures after this point leave its destruction
        // to the State.
        const int index = AddObject(file, object, name->GetString());
        file.objects[size_t(index)].jsonPath = ep;
        file.objects[size_t(index)].fields = DescriptionMember(entry, "fields");
        file.objects[size_t(index)].fieldsPath = ep + ".fields";
        file.objects[size_t(index)].entry = &entry;
    }
    return true;
}

// Game objects described like a scene's (in a scene or the prefab file): each with its
// transform, components and parent, found by name in the same list.
bool DataBuilder::State::ReadGameObjects(const rapidjson::Value* list, const std::string& lp, size_t fileIndex, std::string& error)
{
    // Fills the file in two passes. The first makes each game object, its transform and its
    // components; the second links parents by name, so a child may be described before its parent.
    // The real references between the objects are written later by PatchAll from the indices
    // stored here.
    if (list != nullptr && !list->IsArray())
    {
        error = lp + ": expected an array";
        return false;
    }
    const RuntimeTypeInfo* componentType = FindTypeByName("Component");
    const RuntimeTypeInfo* transformType = FindTypeByName("Transform");
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        MadeFile& file = files[fileIndex];
        const std::string op = lp + "[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*list)[i];
        if (!CheckDescriptionKeys(entry, {"name", "tag", "layer", "active", "parent", "transform", "rectTransform", "components"}, op, error))
            return false;
        if (DescriptionMember(entry, "transform") != nullptr && DescriptionMember(entry, "rectTransform") != nullptr)
        {
            error = op + ": a game object has one transform: \"transform\" or \"rectTransform\"";
            return false;
        }
        const rapidjson::Value* name = DescriptionMember(entry, "name");
        if (name == nullptr || !name->IsString())
        {
            error = op + ".name: expected a name";
            return false;
        }
        Object* go = MakeObjectOfClass("GameObject");
        if (go == nullptr)
        {
            error = op + ": this build has no GameObject class";
            return false;
        }
        // Added at once, so that the State cleans it up if a later step fails. In a scene the
        // first game object gets path ID 1, its transform 2 and its components 3 and up; in the
        // prefab file the numbers are one higher because of the PreloadData.
        const int goIndex = AddObject(file, go, name->GetString());
        // UI objects are laid out by a RectTransform.
        const char* transformKey = DescriptionMember(entry, "rectTransform") != nullptr ? "rectTransform" : "transform";
        const char* transformClass = transformKey[0] == 'r' ? "RectTransform" : "Transform";
        Object* transform = MakeObjectOfClass(transformClass);
        if (transform == nullptr)
        {
            error = op + ": this build has no " + transformClass + " class";
            return false;
        }
        file.objects[size_t(goIndex)].jsonPath = op;
        file.objects[size_t(goIndex)].fieldsPath = op;
        file.objects[size_t(goIndex)].entry = &entry;
        const int tIndex = AddObject(file, transform, std::string());
        file.objects[size_t(tIndex)].owner = goIndex;
        file.objects[size_t(tIndex)].jsonPath = op + "." + transformKey;
        file.objects[size_t(tIndex)].fields = DescriptionMember(entry, transformKey);
        file.objects[size_t(tIndex)].fieldsPath = op + "." + transformKey;
        // The transform must be the first entry: PatchAll and the State's destructor take
        // components.front() for the transform when they set or cut parent and child links.
        file.objects[size_t(goIndex)].components.push_back(tIndex);

        const rapidjson::Value* components = DescriptionMember(entry, "components");
        if (components != nullptr && !components->IsArray())
        {
            error = op + ".components: expected an array";
            return false;
        }
        for (rapidjson::SizeType c = 0; components != nullptr && c < components->Size(); ++c)
        {
            const std::string cp = op + ".components[" + std::to_string(c) + "]";
            const rapidjson::Value& ce = (*components)[c];
            if (!CheckDescriptionKeys(ce, {"class", "script", "fields"}, cp, error))
                return false;
            Object* component = MakeObject(DescriptionMember(ce, "class"), cp + ".class", componentType, error);
            if (component == nullptr)
                return false;
            // Added before the checks that follow, so a refused component is still destroyed with
            // the file.
            const int ci = AddObject(file, component, std::string());
            // Covers classes derived from Transform too, so a RectTransform cannot be added as a
            // second transform through "components".
            if (component->GetType()->IsDerivedFrom(transformType))
            {
                error = cp + ".class: a game object has one transform: describe it under \"transform\"";
                return false;
            }
            file.objects[size_t(ci)].owner = goIndex;
            file.objects[size_t(ci)].jsonPath = cp;
            file.objects[size_t(ci)].fields = DescriptionMember(ce, "fields");
            file.objects[size_t(ci)].fieldsPath = cp + ".fields";
            file.objects[size_t(ci)].script = DescriptionMember(ce, "script");
            if (!component->Is<MonoBehaviour>() && DescriptionMember(ce, "script") != nullptr)
            {
                error = cp + ".script: only a script component (\"MonoBehaviour\") names a script";
                return false;
            }
            file.objects[size_t(goIndex)].components.push_back(ci);
        }
    }
    // Parents by name, once every object of the list exists; a loop of parents is refused.
    MadeFile& file = files[fileIndex];
    for (MadeObject& made : file.objects)
    {
        // Transforms, components and the PreloadData have no entry and therefore no "parent" to
        // look up.
        if (made.entry == nullptr)
            continue;
        const rapidjson::Value* parent = DescriptionMember(*made.entry, "parent");
        if (parent == nullptr || parent->IsNull())
            continue;
        const std::string pp = made.jsonPath + ".parent";
        if (!parent->IsString())
        {
            error = pp + ": expected the name of a game object";
            return false;
        }
        int found = -1;
        int count = 0;
        // The same file is searched, and just its game objects count. Zero matches or more than
        // one is refused, so a name shared by several objects cannot be used as a parent.
        for (auto r = file.names.equal_range(parent->GetString()); r.first != r.second; ++r.first)
            if (file.objects[size_t(r.first->second)].entry != nullptr)
            {
                found = r.first->second;
                ++count;
            }
        if (count != 1)
        {
            error = pp + (count == 0 ? ": no game object named " : ": more than one game object is named ") +
                    Quoted(parent->GetString()) + (file.isScene ? " in this scene" : " among the prefabs");
            return false;
        }
        made.parent = found;
    }
    // Climbs from each object to its root. Coming back to the start shows a loop through that
    // object; the step limit catches an object that merely leads into one, as with A under B, B
    // under C and C under B, where the climb from A never returns to A. PatchAll and the path
    // lookup climb without such a limit and depend on this check.
    for (size_t i = 0; i < file.objects.size(); ++i)
    {
        int steps = 0;
        for (int p = file.objects[i].parent; p >= 0; p = file.objects[size_t(p)].parent)
            if (++steps > int(file.objects.size()) || p == int(i))
            {
                error = file.objects[i].jsonPath + ".parent: the parents form a loop";
                return false;
            }
    }
    return true;
}

// Adds two files per scene: "level<i>" with game objects followed by the scene's managers, and
// "sharedassets<i>.assets" with its assets. Scene 0 thus gives "level0" and
// "sharedassets0.assets".
bool DataBuilder::State::ReadScene(const rapidjson::Value& scene, int index, std::string& error)
{
    const std::string sp = "scenes[" + std::to_string(index) + "]";
    if (!CheckDescriptionKeys(scene, {"objects", "managers", "assets", "gi"}, sp, error))
        return false;
    files.push_back(MakeFile("level" + std::to_string(index), true));
    // An index and not a reference, because ReadAssets at the end adds another file and may move
    // this one.
    const size_t fileIndex = files.size() - 1;
    files[fileIndex].sceneIndex = index;
    files[fileIndex].gi = DescriptionMember(scene, "gi");
    if (!ReadGameObjects(DescriptionMember(scene, "objects"), sp + ".objects", fileIndex, error))
        return false;
    // The scene's own managers (its render and lightmap settings), one of each class.
    const rapidjson::Value* managers = DescriptionMember(scene, "managers");
    if (managers != nullptr && !managers->IsArray())
    {
        error = sp + ".managers: expected an array";
        return false;
    }
    const RuntimeTypeInfo* levelManagerType = FindTypeByName("LevelGameManager");
    for (rapidjson::SizeType i = 0; managers != nullptr && i < managers->Size(); ++i)
    {
        const std::string mp = sp + ".managers[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*managers)[i];
        if (!CheckDescriptionKeys(entry, {"class", "fields"}, mp, error))
            return false;
        Object* manager = MakeObject(DescriptionMember(entry, "class"), mp + ".class", levelManagerType, error);
        if (manager == nullptr)
            return false;
        MadeFile& file = files[fileIndex];
        // Classes are compared exactly. The new manager is not in the file yet, so it is destroyed
        // by hand when its class is there already.
        for (const MadeObject& made : file.objects)
            if (made.object->GetType() == manager->GetType())
            {
                error = mp + ".class: " + Quoted(manager->GetType()->className) + " is described twice";
                DestroySingleObject(manager);
                return false;
            }
        // It gets neither a name nor an owner, so references cannot name it and PatchAll adds no
        // game object links to it.
        const int mi = AddObject(file, manager, std::string());
        file.objects[size_t(mi)].jsonPath = mp;
        file.objects[size_t(mi)].fields = DescriptionMember(entry, "fields");
        file.objects[size_t(mi)].fieldsPath = mp + ".fields";
    }
    if (files[fileIndex].gi != nullptr)
    {
        // Checked early because the GI mapping is stored in that object: PatchAll handles "gi"
        // when it meets the LightmapSettings, and without one the entry would be dropped silently.
        bool haveLightmapSettings = false;
        for (const MadeObject& made : files[fileIndex].objects)
            haveLightmapSettings = haveLightmapSettings || made.object->Is<LightmapSettings>();
        if (!haveLightmapSettings)
        {
            error = sp + ".gi: the scene's managers describe no \"LightmapSettings\" to hold its GI scene mapping";
            return false;
        }
    }
    return ReadAssets(DescriptionMember(scene, "assets"), sp + ".assets", ("sharedassets" + std::to_string(index) + ".assets").c_str(), error);
}

// Reading an empty asset list gives a file with just the PreloadData, to which the game objects
// are then added. The file is not marked as a scene, so from other files its objects are reachable
// by root name or by a path from the root.
bool DataBuilder::State::ReadPrefabs(const rapidjson::Value& list, std::string& error)
{
    if (!ReadAssets(nullptr, "prefabs", kPrefabFileName, error))
        return false;
    const size_t fileIndex = files.size() - 1;
    files[fileIndex].holdsGameObjects = true;
    return ReadGameObjects(&list, "prefabs", fileIndex, error);
}

// Gives the described tag manager if there is one, else a default one made on first use. Its
// answers are right only once the managers file has been patched, which holds for the scenes and
// prefabs since PatchAll goes through the files in order.
const TagManager& DataBuilder::State::Tags()
{
    for (MadeObject& made : files.front().objects)
        if (made.object->Is<TagManager>())
            return *static_cast<TagManager*>(made.object);
    if (defaultTags == nullptr)
        defaultTags = static_cast<TagManager*>(MakeObjectOfClass("TagManager"));
    return *defaultTags;
}

// Gives the objects their values in an order that matters: register instance IDs, set up scripting
// and bind the script components, patch file by file from the managers on, check saved calls, and
// add the shader name map at the end. The objects must all have been made, as a reference may
// point to a later file.
bool DataBuilder::State::PatchAll(std::string& error)
{
    // Done for all files before the first reference is resolved; NameResolver needs it to tell
    // which file a target is in.
    for (size_t f = 0; f < files.size(); ++f)
        for (const MadeObject& made : files[f].objects)
            fileOfInstance[made.object->GetInstanceID()] = f;
    // Every build has the script manager: the engine's own modules are managed assemblies,
    // whose classes the player looks up at start-up whether or not the scenes hold scripts.
    if (HasScripts() || (!files.empty() && files.front().fileName == "globalgamemanagers"))
        if (!SetUpScripting(error) || !BindScriptComponents(error))
            return false;
    // The managers first: the scenes' tags and layers are looked up in the described tag
    // manager.
    for (size_t f = 0; f < files.size(); ++f)
    {
        MadeFile& file = files[f];
        for (size_t i = 0; i < file.objects.size(); ++i)
        {
            MadeObject& made = file.objects[i];
            // The script manager and the script assets were filled in SetUpScripting, and are not
            // patched a second time.
            if (made.patched)
                continue;
            // Collects what the builder adds by itself: owner and child links, names and defaults.
            // It is passed on only if something was put in.
            rapidjson::Document links(rapidjson::kObjectType);
            auto& a = links.GetAllocator();
            bool haveLinks = false;
            if (!file.isScene && i == 0 && file.fileName != "globalgamemanagers")
            {
                rapidjson::Value assets(rapidjson::kArrayType);
                // Lists the other objects of the file, skipping the PreloadData itself at position
                // 0. With three assets this gives the instance IDs of positions 1, 2 and 3.
                for (size_t j = 1; j < file.objects.size(); ++j)
                    assets.PushBack(file.objects[j].object->GetInstanceID(), a);
                links.AddMember("m_Assets", assets, a);
                haveLinks = true;
            }
            else if (!file.holdsGameObjects && made.entry != nullptr)
            {
                // A named asset carries its name when its class has one.
                TypeTree tree;
                GenerateObjectTypeTree(*made.object, tree, 0);
                if (!RootOf(tree).FindChildByPath("m_Name").IsNull() &&
                    (made.fields == nullptr || !made.fields->IsObject() || !made.fields->HasMember("m_Name")))
                {
                    links.AddMember("m_Name", rapidjson::Value(made.name.c_str(), a), a);
                    haveLinks = true;
                }
            }
            else if (file.holdsGameObjects && !made.components.empty())
            {
                // Not null here: only game objects get a component list, and ReadGameObjects sets
                // their entry along with it.
                const rapidjson::Value& entry = *made.entry;
                rapidjson::Value components(rapidjson::kArrayType);
                // Keeps the described order with the transform in front, the same order in which
                // NameResolver looks for a fitting component.
                for (int c : made.components)
                {
                    rapidjson::Value pair(rapidjson::kObjectType);
                    pair.AddMember("component", file.objects[size_t(c)].object->GetInstanceID(), a);
                    components.PushBack(pair, a);
                }
                links.AddMember("m_Component", components, a);
                links.AddMember("m_Name", rapidjson::Value(made.name.c_str(), a), a);

                // Held wider than the stored field so that -1 can mark a value that is neither a
                // string nor an integer, and so that numbers beyond 16 bits are caught below
                // instead of being cut off.
                int64_t tag = 0;
                if (const rapidjson::Value* t = DescriptionMember(entry, "tag"))
                {
                    if (t->IsString())
                        tag = Tags().StringToTag(t->GetString());
                    else
                        tag = t->IsInt() ? t->GetInt() : -1;
                    if (tag < 0 || tag > 0xFFFF)
                    {
                        error = made.jsonPath + ".tag: " + (t->IsString() ? "unknown tag " + Quoted(t->GetString()) : "expected a tag name");
                        return false;
                    }
                }
                // Names are looked up in the tag manager and numbers are taken as they are. Layer
                // 31 passes, while 32 and -1 are refused; without the key the layer is 0.
                int64_t layer = 0;
                if (const rapidjson::Value* l = DescriptionMember(entry, "layer"))
                {
                    if (l->IsString())
                        layer = Tags().StringToLayer(l->GetString());
                    else
                        layer = l->IsInt() ? l->GetInt() : -1;
                    if (layer < 0 || layer >= kLayerCount)
                    {
                        error = made.jsonPath + ".layer: " + (l->IsString() ? "unknown layer " + Quoted(l->GetString()) : "expected a layer name or a number from 0 to 31");
                        return false;
                    }
                }
                bool active = true;
                if (const rapidjson::Value* v = DescriptionMember(entry, "active"))
                {
                    if (!v->IsBool())
                    {
                        error = made.jsonPath + ".active: expected true or false";
                        return false;
                    }
                    active = v->GetBool();
                }
                links.AddMember("m_Layer", layer, a);
                links.AddMember("m_Tag", tag, a);
                links.AddMember("m_IsActive", active, a);
                haveLinks = true;
            }
            else if (file.holdsGameObjects && made.owner >= 0)
            {
                const MadeObject& owner = file.objects[size_t(made.owner)];
                links.AddMember("m_GameObject", owner.object->GetInstanceID(), a);
                // True just for the transform, which alone carries the parent and child links; the
                // other components get the owner link only.
                if (owner.components.front() == int(i))
                {
                    rapidjson::Value children(rapidjson::kArrayType);
                    // Children are found by comparing parent indices, so they come out in the
                    // order in which the game objects are described. The link goes to the child's
                    // transform and not to the child itself.
                    for (const MadeObject& other : file.objects)
                        if (other.parent == made.owner)
                            children.PushBack(file.objects[size_t(other.components.front())].object->GetInstanceID(), a);
                    links.AddMember("m_Children", children, a);
                    // The index of the parent's transform, or -1 for a root, which then gets 0,
                    // the null reference.
                    const int father = owner.parent >= 0 ? file.objects[size_t(owner.parent)].components.front() : -1;
                    links.AddMember("m_Father", father >= 0 ? file.objects[size_t(father)].object->GetInstanceID() : 0, a);
                }
                haveLinks = true;
            }
            // Sprite renderers start with the built-in sprite material unless told otherwise.
            if (made.object->Is<GraphicsSettings>() &&
                (made.fields == nullptr || !made.fields->IsObject() || !made.fields->HasMember("m_SpritesDefaultMaterial")))
            {
                rapidjson::Value builtin(rapidjson::kObjectType);
                builtin.AddMember("builtin", rapidjson::Value(kBuiltinSpriteMaterialName, a), a);
                links.AddMember("m_SpritesDefaultMaterial", builtin, a);
                haveLinks = true;
            }
            // Screen-space shadows resolve with the built-in shader unless told otherwise.
            if (made.object->Is<GraphicsSettings>() &&
                (made.fields == nullptr || !made.fields->IsObject() || !made.fields->HasMember("m_ScreenSpaceShadows")))
            {
                rapidjson::Value builtin(rapidjson::kObjectType);
                builtin.AddMember("builtin", rapidjson::Value(kBuiltinScreenSpaceShadowsShaderName, a), a);
                rapidjson::Value setting(rapidjson::kObjectType);
                setting.AddMember("m_Shader", builtin, a);
                links.AddMember("m_ScreenSpaceShadows", setting, a);
                haveLinks = true;
            }
            if (file.isScene && file.gi != nullptr && made.object->Is<LightmapSettings>())
            {
                if (!AddGISceneMapping(f, made, links, error))
                    return false;
                haveLinks = true;
            }
            const std::string fieldsPath = made.fieldsPath.empty() ? made.jsonPath : made.fieldsPath;
            const rapidjson::Value* fields = made.fields;
            // Declared outside the block below because `fields` may point to it when PatchObject
            // runs.
            rapidjson::Document rewritten;
            if (fields != nullptr && made.object->Is<Renderer>())
            {
                bool rewrote = false;
                // A renderer without a described sorting layer adds nothing, and then `haveLinks`
                // must not be turned on by this step.
                const size_t before = links.MemberCount();
                if (!DeriveSortingLayerValue(Tags(), *fields, fieldsPath, rewritten, rewrote, links, error))
                    return false;
                haveLinks = haveLinks || links.MemberCount() != before;
                if (rewrote)
                    fields = &rewritten;
            }
            if (!PatchObject(*made.object, fields, fieldsPath, haveLinks ? &links : nullptr, context, f, error))
            {
                NameScriptClassInError(*made.object, error);
                return false;
            }
            // Checks the patched clip and not the JSON, so it sees the event times as the object
            // has read them back.
            if (made.object->Is<AnimationClip>() && !CheckClipEventOrder(static_cast<AnimationClip&>(*made.object), fieldsPath, error))
                return false;
            // Cooked from the mesh as described, fields included.
            if (const rapidjson::Value* kinds = made.entry != nullptr ? DescriptionMember(*made.entry, "bakedCollision") : nullptr;
                kinds != nullptr &&
                !BakeCollisionStreams(static_cast<Mesh&>(*made.object), *kinds, made.jsonPath + ".bakedCollision",
                                      made.baked, error))
                return false;
        }
    }
    // Every saved call of a described event names a method that its target has.
    for (const MadeFile& file : files)
        for (const MadeObject& made : file.objects)
            if (made.fields != nullptr && made.object->Is<MonoBehaviour>() &&
                !CheckSavedCalls(static_cast<MonoBehaviour*>(made.object)->GetInstance(), *made.fields,
                                 made.fieldsPath.empty() ? made.jsonPath : made.fieldsPath, error))
                return false;
    // Comes last because shaders are added straight to the live map. Patching the managers
    // afterwards would read the object back from bytes, and a map made here is marked as already
    // patched.
    return AddShaderNameMap(error);
}

// Called while the scene's LightmapSettings is being patched. It adds the mapping to that object's
// links and queues the GI files for Write. The managers file has been patched by then, so the
// build settings already hold their described scenes.
bool DataBuilder::State::AddGISceneMapping(size_t fileIndex, const MadeObject& made, rapidjson::Document& links, std::string& error)
{
    const MadeFile& file = files[fileIndex];
    const std::string gp = "scenes[" + std::to_string(file.sceneIndex) + "].gi";
    // The mapping has one source: a described field next to a "gi" entry is refused, since the
    // link would silently overwrite it.
    if (made.fields != nullptr && made.fields->IsObject() && made.fields->HasMember("m_EnlightenSceneMapping"))
    {
        error = made.fieldsPath + ".m_EnlightenSceneMapping: the scene's \"gi\" describes the GI scene mapping";
        return false;
    }
    NameResolver names(context, fileIndex, false);
    rapidjson::Document mapping;
    SceneGIFiles giData;
    if (!ReadGIDescription(*file.gi, gp, names, mapping, giData, error))
        return false;
    const BuildSettings* build = nullptr;
    for (const MadeObject& manager : files.front().objects)
        if (manager.object->Is<BuildSettings>())
            build = static_cast<const BuildSettings*>(manager.object);
    // The scene's index must lie inside the list: "level2" needs at least three paths in the build
    // settings, and its own is the one at position 2.
    if (build == nullptr || size_t(file.sceneIndex) >= build->GetScenes().size())
    {
        error = gp + ": the scene has no path in the build settings' \"scenes\" to place its GI folder by";
        return false;
    }
    if (!MakeSceneGIFolder(build->GetScenes()[size_t(file.sceneIndex)].c_str(), gp, giData.folder, error))
        return false;
    // A deep copy into the allocator of `links`, because `mapping` is a local document that is
    // gone when the links are applied.
    links.AddMember("m_EnlightenSceneMapping", rapidjson::Value(mapping, links.GetAllocator()), links.GetAllocator());
    giFiles.push_back(std::move(giData));
    return true;
}

// The global managers hold the shader name map (the described one, or one made in its table
// slot) naming every shader the description's assets describe and every shader of the
// built-in resources, unless the description gives its own list.
bool DataBuilder::State::AddShaderNameMap(std::string& error)
{
    if (files.empty() || files.front().fileName != "globalgamemanagers")
        return true;
    MadeFile& managers = files.front();
    ScriptMapper* mapper = nullptr;
    for (const MadeObject& made : managers.objects)
        if (made.object->Is<ScriptMapper>())
        {
            // The presence of "m_Shaders" is enough to leave the map alone; an empty described
            // list stays empty.
            if (made.fields != nullptr && made.fields->IsObject() && made.fields->HasMember("m_Shaders"))
                return true;
            mapper = static_cast<ScriptMapper*>(made.object);
        }
    if (mapper == nullptr)
    {
        MadeObject made;
        made.object = MakeObjectOfClass("ScriptMapper");
        if (made.object == nullptr)
        {
            error = "managers: this build has no ScriptMapper class";
            return false;
        }
        made.object->Reset();
        made.pathID = kScriptMapperIndex + 1;
        made.name = "ScriptMapper";
        made.jsonPath = "managers";
        made.patched = true;
        // PatchAll registered its instance IDs before this object existed, so it has to be entered
        // by hand, with 0 for the managers file.
        fileOfInstance[made.object->GetInstanceID()] = 0;
        mapper = static_cast<ScriptMapper*>(made.object);
        managers.objects.push_back(made);
        // Keeps the file in table order after the addition. Sorting moves the entries, so the
        // names are registered again; `mapper` stays valid, since it points to the object and not
        // to its list entry.
        std::sort(managers.objects.begin(), managers.objects.end(),
                  [](const MadeObject& a, const MadeObject& b) { return a.pathID < b.pathID; });
        managers.names.clear();
        for (size_t i = 0; i < managers.objects.size(); ++i)
            managers.names.emplace(managers.objects[i].name, int(i));
    }
    for (size_t f = 1; f < files.size(); ++f)
        for (const MadeObject& made : files[f].objects)
            if (made.object->Is<Shader>() && !made.name.empty())
            {
                // Added by instance ID directly, without a resolver that would note the file;
                // hence the explicit entry in referencedFiles, without which Write could not turn
                // the ID into a file and path ID.
                mapper->AddShader(made.object->GetInstanceID(), made.name);
                managers.referencedFiles.insert(f);
            }
    NameResolver resolver(context, 0, false);
    for (const BuiltinResourceObject& object : ListBuiltinResourceObjects())
    {
        if (std::strcmp(object.className, "Shader") != 0)
            continue;
        rapidjson::Document reference(rapidjson::kObjectType);
        reference.AddMember("builtin", rapidjson::Value(object.name.c_str(), reference.GetAllocator()), reference.GetAllocator());
        int32_t instanceID = 0;
        if (!resolver.Resolve(reference, "PPtr<Shader>", instanceID, error))
            return false;
        mapper->AddShader(instanceID, object.name);
    }
    return true;
}

// ---- Scripting ------------------------------------------------------------------------------
bool DataBuilder::State::HasScripts() const
{
    // A described script manager counts too, even when no script asset or component exists.
    for (const MadeFile& file : files)
        for (const MadeObject& made : file.objects)
            if (made.object->Is<MonoScript>() || made.object->Is<MonoBehaviour>() || made.object->Is<MonoManager>())
                return true;
    return false;
}

// The script manager (the described one, or one made in its table slot) lists every script
// asset and the build's assemblies; it wakes as the player's does, and then the script
// assets find their classes through it.
bool DataBuilder::State::SetUpScripting(std::string& error)
{
    // The runtime has to be up before a script manager or script asset can look up managed
    // classes, so this comes first and its failure ends the setup.
    if (!StartDataToolsScripting(error))
        return false;
    MadeFile& managers = files.front();
    // Returns a position or -1. It is called again after a manager is added, because the sort may
    // put that one anywhere in the list.
    auto findManager = [&managers] {
        for (size_t i = 0; i < managers.objects.size(); ++i)
            if (managers.objects[i].object->Is<MonoManager>())
                return int(i);
        return -1;
    };
    if (findManager() < 0)
    {
        MadeObject made;
        made.object = MakeObjectOfClass("MonoManager");
        if (made.object == nullptr)
        {
            error = "managers: this build has no MonoManager class";
            return false;
        }
        made.pathID = kScriptManagerIndex + 1;
        made.name = "MonoManager";
        made.jsonPath = "managers";
        // Entered by hand, as the registration in PatchAll has already run.
        fileOfInstance[made.object->GetInstanceID()] = 0;
        managers.objects.push_back(made);
        std::sort(managers.objects.begin(), managers.objects.end(),
                  [](const MadeObject& a, const MadeObject& b) { return a.pathID < b.pathID; });
        managers.names.clear();
        for (size_t i = 0; i < managers.objects.size(); ++i)
            managers.names.emplace(managers.objects[i].name, int(i));
    }
    // Taken only now: the push and the sort above could have moved the entries and left an earlier
    // reference pointing to something else.
    MadeObject& managerEntry = managers.objects[size_t(findManager())];

    std::vector<int32_t> scripts;
    for (const MadeFile& file : files)
        for (const MadeObject& made : file.objects)
            if (made.object->Is<MonoScript>())
                scripts.push_back(made.object->GetInstanceID());
    // Gives the list an order by instance ID, independent of which file each script asset comes
    // from.
    std::sort(scripts.begin(), scripts.end());
    rapidjson::Document links(rapidjson::kObjectType);
    auto& a = links.GetAllocator();
    rapidjson::Value scriptList(rapidjson::kArrayType);
    for (int32_t id : scripts)
        scriptList.PushBack(id, a);
    links.AddMember("m_Scripts", scriptList, a);
    const rapidjson::Value* described = managerEntry.fields;
    // Described assembly names are left as they are. Otherwise the build's own names are listed
    // with one type entry each, so the two arrays have the same length.
    if (described == nullptr || !described->IsObject() || !described->HasMember("m_AssemblyNames"))
    {
        rapidjson::Value names(rapidjson::kArrayType);
        rapidjson::Value types(rapidjson::kArrayType);
        for (const core::string& name : BuildAssemblyNames())
        {
            names.PushBack(rapidjson::Value(name.c_str(), a), a);
            types.PushBack(0, a);
        }
        links.AddMember("m_AssemblyNames", names, a);
        // Described types are kept even when the names come from the build.
        if (described == nullptr || !described->IsObject() || !described->HasMember("m_AssemblyTypes"))
            links.AddMember("m_AssemblyTypes", types, a);
    }
    if (!PatchObject(*managerEntry.object, managerEntry.fields,
                     managerEntry.fieldsPath.empty() ? managerEntry.jsonPath : managerEntry.fieldsPath, &links, context, 0, error))
        return false;
    managerEntry.patched = true;
    // Needs the patched lists, and has to run before the script assets below look for their
    // classes through the manager. Being marked as patched, the manager is left out of PatchAll's
    // later pass.
    static_cast<MonoManager*>(managerEntry.object)->AwakeAfterLoad(kDidLoadFromDisk);

    // Script assets: their names, then the class each names, which must exist.
    for (size_t f = 0; f < files.size(); ++f)
        for (MadeObject& made : files[f].objects)
        {
            if (!made.object->Is<MonoScript>())
                continue;
            rapidjson::Document nameLink(rapidjson::kObjectType);
            // The asset's name fills "m_Name" unless the description gives one. This repeats what
            // PatchAll does for other assets, which script assets skip once they are marked as
            // patched.
            if (made.fields == nullptr || !made.fields->IsObject() || !made.fields->HasMember("m_Name"))
                nameLink.AddMember("m_Name", rapidjson::Value(made.name.c_str(), nameLink.GetAllocator()), nameLink.GetAllocator());
            const std::string fieldsPath = made.fieldsPath.empty() ? made.jsonPath : made.fieldsPath;
            if (!PatchObject(*made.object, made.fields, fieldsPath, &nameLink, context, f, error))
                return false;
            made.patched = true;
            MonoScript& script = *static_cast<MonoScript*>(made.object);
            // Looks the class up again now that the patched class name and assembly are in the
            // object. A class that is not found ends the build here, before a component could use
            // the script.
            script.Rebind();
            if (script.GetClass() == nullptr)
            {
                error = fieldsPath + ".m_ClassName: no class " + Quoted(script.GetScriptFullClassName().c_str()) + " in " +
                        Quoted(script.GetAssemblyName().c_str());
                return false;
            }
        }
    return true;
}

// Each script component takes its script first, which makes its script instance: its type
// tree then holds the script's own fields, which the description's values fill.
bool DataBuilder::State::BindScriptComponents(std::string& error)
{
    // Runs after SetUpScripting, since a script asset must know its class before a component can
    // take it. The components are not marked as patched: PatchAll fills their fields afterwards.
    for (size_t f = 0; f < files.size(); ++f)
        for (MadeObject& made : files[f].objects)
        {
            if (!made.object->Is<MonoBehaviour>())
                continue;
            const std::string sp = made.jsonPath + ".script";
            if (made.script == nullptr || !made.script->IsString())
            {
                error = sp + ": expected the name of a script asset";
                return false;
            }
            // The name is resolved like any reference (MonoScript assets of any file).
            NameResolver names(context, f, false);
            int32_t scriptID = 0;
            // Kept apart from `error` so that the path of the "script" key can be put in front of
            // it.
            std::string why;
            if (!names.Resolve(*made.script, "PPtr<MonoScript>", scriptID, why))
            {
                error = sp + ": " + why;
                return false;
            }
            MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(made.object);
            behaviour.SetScript(scriptID);
            // A class may exist and still not be usable as a component; then there is no valid
            // instance, and the described fields would have nothing to go into.
            if (behaviour.GetClass() == nullptr || !behaviour.IsInstanceValid())
            {
                error = sp + ": " + Quoted(made.script->GetString()) + " is not a script component class";
                return false;
            }
        }
    return true;
}

DataBuilder::DataBuilder() : m_State(new State) {}
DataBuilder::~DataBuilder() = default;

// Checks the files to copy and records their sizes; Write does the copying. Each needs a name
// unique in the list and a source that is a regular file. A missing list is fine.
bool DataBuilder::State::ReadResources(const rapidjson::Value* list, std::string& error)
{
    if (list == nullptr)
        return true;
    if (!list->IsArray())
    {
        error = "resources: expected an array";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
    {
        const std::string rp = "resources[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*list)[i];
        if (!entry.IsObject() || !CheckDescriptionKeys(entry, {"name", "file"}, rp, error))
        {
            // Keeps a more exact message from the key check if there is one, and otherwise
            // supplies its own, for example when the entry is not an object.
            if (error.empty())
                error = rp + ": expected an object";
            return false;
        }
        const rapidjson::Value* name = DescriptionMember(entry, "name");
        const rapidjson::Value* file = DescriptionMember(entry, "file");
        // The name stays inside the Data folder: relative, without "." or ".." segments.
        if (name == nullptr || !name->IsString() || !IsSafeArchiveNodePath(name->GetString(), name->GetStringLength()) ||
            std::string(name->GetString()) == "globalgamemanagers")
        {
            error = rp + ".name: expected a relative file name inside the Data folder";
            return false;
        }
        if (file == nullptr || !file->IsString())
        {
            error = rp + ".file: expected a path";
            return false;
        }
        CopiedResource resource;
        resource.name = name->GetString();
        const std::filesystem::path source(file->GetString());
        // A relative source is taken from the description's folder: "audio/a.ogg" with the base
        // folder "proj" gives "proj/audio/a.ogg". An absolute path, or an empty base folder,
        // leaves the path as written.
        resource.source = (source.is_absolute() || baseFolder.empty() ? source : std::filesystem::path(baseFolder) / source).string();
        std::error_code ec;
        // A missing file or a folder gets size 0 here and is refused by the check that follows,
        // which also catches an error while reading the size.
        resource.size = std::filesystem::is_regular_file(resource.source, ec) ? std::filesystem::file_size(resource.source, ec) : 0;
        if (ec || !std::filesystem::is_regular_file(resource.source, ec))
        {
            error = rp + ".file: cannot read " + resource.source;
            return false;
        }
        for (const CopiedResource& other : resources)
            if (other.name == resource.name)
            {
                error = rp + ".name: " + resource.name + " is named twice";
                return false;
            }
        resources.push_back(resource);
    }
    return true;
}

// Completes clips that name a copied resource. If "music.bin" has 4096 bytes, a clip with that
// "m_Source" and no "m_Size" gets 4096. It edits the description itself, and so has to run before
// the objects take pointers into it. Entries of an unexpected shape are skipped, as ReadAssets
// reports on them later.
void DataBuilder::State::SizeClipResources(rapidjson::Value* assets)
{
    if (assets == nullptr || !assets->IsArray())
        return;
    for (rapidjson::Value& asset : assets->GetArray())
    {
        rapidjson::Value* fields = asset.IsObject() ? const_cast<rapidjson::Value*>(DescriptionMember(asset, "fields")) : nullptr;
        rapidjson::Value* range = fields != nullptr && fields->IsObject() ? const_cast<rapidjson::Value*>(DescriptionMember(*fields, "m_Resource")) : nullptr;
        const rapidjson::Value* source = range != nullptr && range->IsObject() ? DescriptionMember(*range, "m_Source") : nullptr;
        // A described size is left alone, so a clip can cover a part of the file.
        if (source == nullptr || !source->IsString() || DescriptionMember(*range, "m_Size") != nullptr)
            continue;
        // Resource names are unique, so at most one match adds the member.
        for (const CopiedResource& resource : resources)
            if (resource.name == source->GetString())
                range->AddMember("m_Size", rapidjson::Value(uint64_t(resource.size)), description.GetAllocator());
    }
}

bool DataBuilder::Read(const char* json, size_t length, std::string& error, const std::string& baseFolder)
{
    // Drops the result of an earlier Read together with its live objects, so a builder can be
    // reused. On failure the partly filled State stays until the next Read or the destructor.
    m_State.reset(new State);
    State& s = *m_State;
    s.baseFolder = baseFolder;
    if (!ParseDescription(json, length, s.description, error))
        return false;
    // Includes are expanded before the kinds, and both keep track of where things came from. An
    // error path is therefore translated back in the reverse order: through the kinds first, then
    // through the includes.
    DescriptionIncludes includes;
    if (!includes.Expand(s.description, baseFolder, error))
        return false;
    DescriptionKinds kinds;
    if (!kinds.Expand(s.description, error))
    {
        // The kinds did not complete, so the path is mapped back through the includes alone.
        error = includes.WhereFrom(error);
        return false;
    }
    if (s.ReadDescription(error))
        return true;
    error = includes.WhereFrom(kinds.WhereFrom(error));
    return false;
}

// Reads the sections in the order that fixes the file positions: managers at 0, then their assets,
// the prefabs if described, and two files per scene. Resources come before all of them, since clip
// sizes are written into the description while nothing points into it yet.
bool DataBuilder::State::ReadDescription(std::string& error)
{
    State& s = *this;
    if (!CheckDescriptionKeys(s.description, {"managers", "assets", "prefabs", "scenes", "resources"}, "description", error))
        return false;
    if (!s.ReadResources(DescriptionMember(s.description, "resources"), error))
        return false;
    if (!s.resources.empty())
    {
        s.SizeClipResources(const_cast<rapidjson::Value*>(DescriptionMember(s.description, "assets")));
        if (rapidjson::Value* scenes = const_cast<rapidjson::Value*>(DescriptionMember(s.description, "scenes")); scenes != nullptr && scenes->IsArray())
            for (rapidjson::Value& scene : scenes->GetArray())
                if (scene.IsObject())
                    s.SizeClipResources(const_cast<rapidjson::Value*>(DescriptionMember(scene, "assets")));
    }
    // Stands in for a missing "managers" section, so that the managers file is still made at
    // position 0, where later steps expect it.
    const rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Value* managers = DescriptionMember(s.description, "managers");
    if (!s.ReadManagers(managers != nullptr ? *managers : empty, error))
        return false;
    if (!s.ReadAssets(DescriptionMember(s.description, "assets"), "assets", "globalgamemanagers.assets", error))
        return false;
    if (const rapidjson::Value* prefabs = DescriptionMember(s.description, "prefabs"); prefabs != nullptr && !s.ReadPrefabs(*prefabs, error))
        return false;
    if (const rapidjson::Value* scenes = DescriptionMember(s.description, "scenes"))
    {
        if (!scenes->IsArray())
        {
            error = "scenes: expected an array";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < scenes->Size(); ++i)
            if (!s.ReadScene((*scenes)[i], int(i), error))
                return false;
    }
    // Patching waits until all files exist, because names may refer forward, for instance from a
    // manager to an asset.
    return s.PatchAll(error);
}

// Writes the files made by a successful Read, then the built-in resources, the GI files and the
// copied resources, and stops at the first failure. What was already written stays in the folder,
// and BuildDataFolder removes it.
bool DataBuilder::Write(const std::string& folder, std::string& error) const
{
    for (const MadeFile& file : m_State->files)
    {
        SerializedFileBuilder builder(true);
        for (const MadeObject& made : file.objects)
            builder.AddObject(made.object, made.pathID);
        // References to the other files: by file (an external entry each) and path ID.
        for (size_t other : file.referencedFiles)
        {
            const MadeFile& target = m_State->files[other];
            // Each reached file becomes one external entry. All of its objects are registered
            // under that file ID, not just the ones referred to, so that any instance ID met while
            // writing can be turned into a file and path ID.
            const int32_t fileID = builder.AddExternal(target.fileName);
            for (const MadeObject& made : target.objects)
                builder.AddForeignReference(made.object->GetInstanceID(), fileID, made.pathID);
        }
        if (file.referencesBuiltins)
        {
            const int32_t fileID = builder.AddExternal(kBuiltinResourcesExternal);
            for (const BuiltinReference& builtin : m_State->builtins)
                builder.AddForeignReference(builtin.object->GetInstanceID(), fileID, builtin.localIdentifier);
        }
        SerializedFileDescription description;
        const std::string path = folder + "/" + file.fileName;
        if (!builder.Build(description))
        {
            // Build makes the file's contents in memory; nothing has been written to the path at
            // this point.
            error = "cannot write " + path;
            return false;
        }
        // The objects' data is in the order they were added.
        for (size_t i = 0; i < file.objects.size() && i < description.objects.size(); ++i)
            if (!WriteBakedCollisionStreams(*file.objects[i].object, file.objects[i].baked, description.objects[i].data,
                                            error))
            {
                error = path + ": " + error;
                return false;
            }
        if (!WriteSerializedFileToPath(description, path.c_str()))
        {
            error = "cannot write " + path;
            return false;
        }
    }
    if (!WriteBuiltinResources(folder, error))
        return false;
    for (const SceneGIFiles& giData : m_State->giFiles)
        if (!WriteSceneGIFiles(folder, giData, error))
            return false;
    for (const CopiedResource& resource : m_State->resources)
    {
        namespace fs = std::filesystem;
        const fs::path target = fs::path(folder) / resource.name;
        std::error_code ec;
        // Resource names may contain folders, so the parent path is made first. Its error code is
        // overwritten by the copy, which fails by itself if the folder is missing.
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(resource.source, target, fs::copy_options::overwrite_existing, ec))
        {
            error = "cannot copy " + resource.source + " to " + target.string();
            return false;
        }
    }
    return true;
}

namespace
{
// Runs the tool with the folder as its one argument and waits for it to end. Its standard output
// is added to `report`; its standard error is not redirected. A tool that cannot be started, is
// killed by a signal or exits with a status other than 0 counts as failed.
bool RunMetadataTool(const std::string& tool, const std::string& folder, std::string& report, std::string& error)
{
    // Its report names the folder it wrote, a temporary one: it is kept and shown once the
    // Data folder is in place, under the final name.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        error = std::string("cannot start ") + tool + ": " + strerror(errno);
        return false;
    }
    // Run directly, without a shell: the paths are arguments, never command text.
    const pid_t child = fork();
    if (child < 0)
    {
        error = std::string("cannot start ") + tool + ": " + strerror(errno);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (child == 0)
    {
        // In the child, standard output becomes the pipe. Both original ends are then closed, so
        // that the pipe closes when the tool ends.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl(tool.c_str(), tool.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves without flushing the stdio buffers copied
        // from the parent or running its exit handlers, and the parent sees 127 as a failure.
        _exit(127);
    }
    // The parent has to close its copy of the writing end, or the read below would never reach the
    // end of the data.
    close(pipeEnds[1]);
    char buffer[4096];
    for (;;)
    {
        // The pipe is emptied before waiting for the child. With the order reversed, a tool that
        // writes more than the pipe holds would block while the parent waits for it. A read
        // interrupted by a signal is repeated.
        const ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
        if (n > 0)
            report.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    // Repeated when a signal interrupts it, so that the child's status is collected.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        // The tool's own output goes in front, as it usually says what went wrong.
        error = report + tool + " failed writing " + folder;
        return false;
    }
    return true;
}

// Every mention of the temporary folder in text, named as the final one.
std::string WithFolderRenamed(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so it ends even if `to` contains `from`:
    // replacing "a" by "aa" in "a-a" gives "aa-aa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}
} // namespace

// Reads the description, builds everything in memory, and writes only after that, so a faulty
// description leaves the output folder untouched. The new content goes into a temporary folder
// beside the target, which is renamed at the end or removed on failure.
bool BuildDataFolder(const std::string& descriptionPath, const std::string& outFolder, const std::string& metadataTool,
                     std::string& error)
{
    namespace fs = std::filesystem;
    std::ifstream in(descriptionPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file gets past this and is left to the
    // parser.
    if (!in)
    {
        error = "cannot read " + descriptionPath;
        return false;
    }
    // Has to come before the builder is used, since Read makes live engine objects.
    StartDataToolsEngine();
    DataBuilder builder;
    const std::string json = text.str();
    const fs::path folder = fs::path(descriptionPath).parent_path();
    // A description given without a folder, such as "game.json", has an empty parent path; "."
    // makes relative paths start at the current folder.
    if (!builder.Read(json.data(), json.size(), error, folder.empty() ? std::string(".") : folder.string()))
        return false;

    std::error_code ec;
    const fs::path out = fs::path(outFolder).lexically_normal();
    // Refuses a path without a last name, since the temporary folder's name is derived from it.
    // "build/Data" passes, while "build/Data/" with its trailing separator has an empty file name
    // and is refused.
    if (out.filename().empty())
    {
        error = "bad output folder " + outFolder;
        return false;
    }
    // An existing target must be a folder that is empty or holds a "globalgamemanagers" file, as
    // that is the mark of an earlier build. This protects against deleting an unrelated folder by
    // a mistyped path.
    if (fs::exists(out, ec) && (!fs::is_directory(out, ec) ||
                                (!fs::is_empty(out, ec) && !fs::exists(out / "globalgamemanagers", ec))))
    {
        // Only a Data folder (or nothing) is ever replaced.
        error = "refusing to replace " + outFolder + ": it is not a Data folder";
        return false;
    }
    // The temporary folder is made in the target's own parent, so the final step can be a rename
    // within one folder instead of a copy.
    const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
    fs::create_directories(parent, ec);
    std::string pattern = (parent / ("." + out.filename().string() + ".tmp-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real name afterwards.
    // "build/Data" gives a hidden folder in "build" whose name starts with ".Data.tmp-".
    if (mkdtemp(pattern.data()) == nullptr)
    {
        error = "cannot make a folder next to " + outFolder + ": " + strerror(errno);
        return false;
    }
    const fs::path temporary(pattern);
    // The temporary folder is private; the Data folder gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0777 & ~mask);
    std::string report;
    bool ok = builder.Write(temporary.string(), error);
    if (ok)
    {
        // The player reads its start-up switches from here; every switch keeps its default.
        std::ofstream boot(temporary / "boot.config", std::ios::binary);
        boot << "wait-for-native-debugger=0\n";
        if (!boot)
        {
            error = "cannot write " + (temporary / "boot.config").string();
            ok = false;
        }
    }
    // Optional: without a tool the "Managed" folder is not made. It runs after Write has succeeded
    // and still inside the temporary folder, so its output moves into place with the rest.
    if (ok && !metadataTool.empty())
    {
        fs::create_directories(temporary / "Managed", ec);
        ok = RunMetadataTool(metadataTool, (temporary / "Managed").string(), report, error);
    }
    if (ok && fs::exists(out, ec))
    {
        // The old folder is moved aside first, because a rename does not replace a folder that has
        // contents. If this move fails, the error is dropped here and the final rename reports the
        // problem.
        const fs::path old = temporary.string() + ".old";
        fs::rename(out, old, ec);
        if (!ec)
            fs::remove_all(old, ec);
        ec.clear();
    }
    if (ok)
    {
        fs::rename(temporary, out, ec);
        if (ec)
        {
            error = "cannot rename " + temporary.string() + " to " + outFolder + ": " + ec.message();
            ok = false;
        }
    }
    // After a failure nothing of the new build is left behind. After success the tool's report is
    // shown with the final folder's name, since the temporary one no longer exists.
    if (!ok)
        fs::remove_all(temporary, ec);
    else if (!report.empty())
        fputs(WithFolderRenamed(report, temporary.string(), out.string()).c_str(), stderr);
    return ok;
}
