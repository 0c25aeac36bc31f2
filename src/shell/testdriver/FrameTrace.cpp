/*
 * Builds each frame's JSON line in memory and appends it to the trace file. The registered writers
 * sit in one list shared by all traces; WriteFrame runs the frame fields first, then resolves the
 * named objects and writes each with its object fields. A second shared state holds the loaded
 * objects by type, so that the writers and the name search can share a search while a line is
 * being written. Objects are remembered by instance ID between frames, and a failed write is
 * remembered until Close reports it.
 */
#include "shell/testdriver/FrameTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/strings/String.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "scriptdata/json/JSONWrite.h"

namespace
{
struct FieldRow
{
    std::string name;
    TraceFieldScope scope;
    TraceFieldWriter writer;
};

std::vector<FieldRow>& Fields()
{
    // Made on first use, so a field can be registered from another file's static initialiser,
    // whatever order those run in.
    static std::vector<FieldRow> fields;
    return fields;
}

// The loaded objects of each type the trace looked for, found in one search a traced frame
// (every frame's fields and objects look through the loaded objects, thousands of them).
struct FrameObjects
{
    bool inFrame = false;
    bool found = false;
    // types[i] goes with objects[i], so the two must grow together. Types stay listed from frame
    // to frame, which lets a later frame's first search sort out all of them at once.
    std::vector<const RuntimeTypeInfo*> types;
    std::vector<std::vector<Object*>> objects;
    std::vector<Object*> all;
    std::vector<Object*> outside;
};

FrameObjects& LoadedObjects()
{
    static FrameObjects objects;
    return objects;
}

void WriteFields(TraceFieldScope scope, GameObject* object, JSONWrite& out)
{
    for (const FieldRow& row : Fields())
        if (row.scope == scope)
            row.writer(object, out, row.name.c_str());
}

void WriteObject(GameObject& object, JSONWrite& out)
{
    bool active = object.IsActive();
    out.Transfer(active, "active");
    if (Transform* transform = object.QueryTransform())
    {
        Vector3f position = transform->GetPosition();
        Quaternionf rotation = transform->GetRotation();
        Vector3f scale = transform->GetLossyScale();
        out.Transfer(position, "position");
        out.Transfer(rotation, "rotation");
        out.Transfer(scale, "scale");
    }
    WriteFields(kTraceObjectField, &object, out);
}
} // namespace

void RegisterTraceField(const char* name, TraceFieldScope scope, TraceFieldWriter writer)
{
    std::vector<FieldRow>& fields = Fields();
    auto it = std::find_if(fields.begin(), fields.end(), [name](const FieldRow& row) { return row.name == name; });
    if (it != fields.end())
        *it = FieldRow{name, scope, writer};
    else
        fields.push_back(FieldRow{name, scope, writer});
}

void UnregisterTraceField(const char* name)
{
    std::vector<FieldRow>& fields = Fields();
    fields.erase(std::remove_if(fields.begin(), fields.end(), [name](const FieldRow& row) { return row.name == name; }), fields.end());
}

const std::vector<Object*>& TracedObjectsOfType(const RuntimeTypeInfo* type)
{
    FrameObjects& loaded = LoadedObjects();
    if (!loaded.inFrame)
    {
        // One buffer serves the calls made between frames: the next such call overwrites it, so a
        // caller has to be done with the list before asking again.
        loaded.outside.clear();
        Object::FindObjectsOfType(type, loaded.outside, false);
        return loaded.outside;
    }
    const auto known = std::find(loaded.types.begin(), loaded.types.end(), type);
    const size_t index = size_t(known - loaded.types.begin());
    if (known == loaded.types.end())
    {
        loaded.types.push_back(type);
        loaded.objects.emplace_back();
        // Asked for once the frame's search is done: found alone this frame, with the others
        // from the next one on.
        if (loaded.found)
        {
            Object::FindObjectsOfType(type, loaded.objects[index], false);
            return loaded.objects[index];
        }
    }
    // The first request of the frame: one search fills the lists of all types known so far, the
    // one just added included.
    if (!loaded.found)
    {
        loaded.all.clear();
        Object::FindObjectsOfType(TypeOf<Object>(), loaded.all, false);
        for (size_t t = 0; t < loaded.types.size(); ++t)
        {
            std::vector<Object*>& objects = loaded.objects[t];
            // The list still holds an earlier frame's pointers, some perhaps to destroyed objects.
            objects.clear();
            for (Object* object : loaded.all)
                if (object->IsDerivedFrom(loaded.types[t]))
                    objects.push_back(object);
        }
        loaded.found = true;
    }
    return loaded.objects[index];
}

std::vector<GameObject*> FindGameObjectsByName(const std::vector<std::string>& names)
{
    // Per name the scene object with the lowest instance ID, else the asset with the lowest.
    std::vector<GameObject*> found(names.size(), nullptr);
    for (Object* object : TracedObjectsOfType(TypeOf<GameObject>()))
    {
        GameObject* go = static_cast<GameObject*>(object);
        const char* objectName = go->GetName();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] != objectName)
                continue;
            GameObject*& best = found[i];
            // With an asset 12 and scene objects 40 and 38 of the same name, 12 gives way to 40,
            // as a scene object beats an asset, and 40 to 38, as the lower ID wins between equals.
            // The result does not depend on the order in which the objects come.
            const bool better = best == nullptr || (best->IsPersistent() && !go->IsPersistent()) ||
                                (best->IsPersistent() == go->IsPersistent() && go->GetInstanceID() < best->GetInstanceID());
            if (better)
                best = go;
        }
    }
    return found;
}

GameObject* FindGameObjectByName(const std::string& name)
{
    return FindGameObjectsByName({name}).front();
}

FrameTrace::~FrameTrace()
{
    Close();
}

bool FrameTrace::Open(const std::string& path, std::string& problem)
{
    // A trace still open is closed here and its result dropped; call Close first to learn whether
    // it was written in full.
    Close();
    m_File = std::fopen(path.c_str(), "wb");
    if (m_File == nullptr)
    {
        problem = std::strerror(errno);
        return false;
    }
    m_WriteFailed = false;
    return true;
}

void FrameTrace::SetObjectNames(std::vector<std::string> names)
{
    m_Objects.clear();
    for (std::string& name : names)
        m_Objects.push_back(Traced{std::move(name), 0});
}

std::vector<std::string> FrameTrace::FindMissingObjects()
{
    std::vector<std::string> missing;
    const std::vector<GameObject*> found = ResolveAll();
    for (size_t i = 0; i < m_Objects.size(); ++i)
        if (found[i] == nullptr)
            missing.push_back(m_Objects[i].name);
    return missing;
}

std::vector<GameObject*> FrameTrace::ResolveAll()
{
    // The objects found before while they live; the others in one search (they may come later).
    std::vector<GameObject*> found(m_Objects.size(), nullptr);
    std::vector<size_t> searched;
    std::vector<std::string> names;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        const Traced& traced = m_Objects[i];
        Object* o = InstanceIDToLoadedObject(traced.instanceID);
        // The ID alone is not enough: the object must still be a game object with the traced name,
        // so a renamed one is searched for again. One that passes is kept, even if an object that
        // would rank higher has been loaded since.
        if (o != nullptr && o->Is<GameObject>() && traced.name == o->GetName())
            found[i] = static_cast<GameObject*>(o);
        else
        {
            searched.push_back(i);
            names.push_back(traced.name);
        }
    }
    if (!names.empty())
    {
        const std::vector<GameObject*> named = FindGameObjectsByName(names);
        // named[k] answers names[k], and searched[k] is its slot in found. With three traced names
        // of which only the second is still known, searched is {0, 2}, so named[1] goes to
        // found[2].
        for (size_t k = 0; k < searched.size(); ++k)
            found[searched[k]] = named[k];
    }
    for (size_t i = 0; i < m_Objects.size(); ++i)
        m_Objects[i].instanceID = found[i] != nullptr ? found[i]->GetInstanceID() : 0;
    return found;
}

void FrameTrace::WriteFrame(uint64_t frame, double time)
{
    if (m_File == nullptr)
        return;
    // The loaded objects are searched afresh each frame, once.
    LoadedObjects().inFrame = true;
    LoadedObjects().found = false;
    JSONWrite out;
    out.Transfer(frame, "frame");
    out.Transfer(time, "time");
    WriteFields(kTraceFrameField, nullptr, out);
    const std::vector<GameObject*> found = ResolveAll();
    out.TransferNode("objects", 0, [&] {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (GameObject* go = found[i])
                out.TransferNode(m_Objects[i].name.c_str(), 0, [&] { WriteObject(*go, out); });
    });
    // Ends the sharing, so that later callers search for themselves and do not get this frame's
    // pointers after objects have been destroyed.
    LoadedObjects().inFrame = false;
    core::string line;
    out.OutputToString(line);
    line += '\n';
    // A short write does not stop the trace; it only makes Close answer false.
    if (std::fwrite(line.data(), 1, line.size(), m_File) != line.size())
        m_WriteFailed = true;
}

bool FrameTrace::Close()
{
    // Calling again repeats the last answer, as only a successful Open clears the flag.
    if (m_File == nullptr)
        return !m_WriteFailed;
    // Buffered lines may reach the disk only now, so a failure here counts as a failed write.
    if (std::fclose(m_File) != 0)
        m_WriteFailed = true;
    m_File = nullptr;
    return !m_WriteFailed;
}
