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
    static std::vector<FieldRow> fields;
    return fields;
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

std::vector<GameObject*> FindGameObjectsByName(const std::vector<std::string>& names)
{
    std::vector<GameObject*> found(names.size(), nullptr);
    std::vector<bool> inScene(names.size(), false);
    size_t left = names.size();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    for (size_t o = 0; o < objects.size() && left > 0; ++o)
    {
        GameObject* go = static_cast<GameObject*>(objects[o]);
        const char* objectName = go->GetName();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (inScene[i] || names[i] != objectName)
                continue;
            if (!go->IsPersistent())
            {
                found[i] = go;
                inScene[i] = true;
                --left;
            }
            else if (found[i] == nullptr)
                found[i] = go;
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
    core::string line;
    out.OutputToString(line);
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), m_File) != line.size())
        m_WriteFailed = true;
}

bool FrameTrace::Close()
{
    if (m_File == nullptr)
        return !m_WriteFailed;
    if (std::fclose(m_File) != 0)
        m_WriteFailed = true;
    m_File = nullptr;
    return !m_WriteFailed;
}
