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

GameObject* FindGameObjectByName(const std::string& name)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(TypeOf<GameObject>(), objects, true);
    GameObject* asset = nullptr;
    for (Object* o : objects)
    {
        GameObject* go = static_cast<GameObject*>(o);
        if (name != go->GetName())
            continue;
        if (!go->IsPersistent())
            return go;
        if (asset == nullptr)
            asset = go;
    }
    return asset;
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
    for (Traced& traced : m_Objects)
        if (Resolve(traced) == nullptr)
            missing.push_back(traced.name);
    return missing;
}

GameObject* FrameTrace::Resolve(Traced& traced)
{
    // The object found before while it lives, else a new search (it may come later).
    if (traced.instanceID != 0)
    {
        Object* o = InstanceIDToLoadedObject(traced.instanceID);
        if (o != nullptr && o->Is<GameObject>() && traced.name == o->GetName())
            return static_cast<GameObject*>(o);
    }
    GameObject* found = FindGameObjectByName(traced.name);
    traced.instanceID = found != nullptr ? found->GetInstanceID() : 0;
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
    out.TransferNode("objects", 0, [&] {
        for (Traced& traced : m_Objects)
            if (GameObject* go = Resolve(traced))
                out.TransferNode(traced.name.c_str(), 0, [&] { WriteObject(*go, out); });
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
