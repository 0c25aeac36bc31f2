/*
 * Fills a Mesh from a description's JSON and puts cooked collision data into the bytes written for
 * it. ApplyMeshGeometry comes first, since BakeCollisionStreams cooks from the mesh as it then
 * stands; WriteBakedCollisionStreams later patches the result into the serialized data. A
 * BakedCollisionStreams carries the cooked bytes between the last two. Failure is reported by
 * returning false with a message in error.
 */
#include "datatools/MeshDescription.h"

#include <cmath>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector3f.h"
#include "datatools/FieldPatcher.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "graphics/mesh/Mesh.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// The baked arrays name no objects.
class NoReferences : public ReferenceResolver
{
public:
    // Refuses whatever it is asked: the patch below is made of plain byte arrays, so it has no
    // reference to resolve.
    bool Resolve(const rapidjson::Value&, const char*, int32_t&, std::string& error) override
    {
        error = "the baked collision arrays hold no references";
        return false;
    }
};

// A null list stands for a missing member and gets the same error as an empty or mistyped one.
// Positions are appended, so after a failure out holds those read before the bad one.
bool ReadVertices(const rapidjson::Value* list, const std::string& jp, std::vector<Vector3f>& out, std::string& error)
{
    if (list == nullptr || !list->IsArray() || list->Empty())
    {
        error = jp + ": expected a list of [x, y, z] positions";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
    {
        const rapidjson::Value& v = (*list)[i];
        const std::string vp = jp + "[" + std::to_string(i) + "]";
        if (!v.IsArray() || v.Size() != 3 || !v[0].IsNumber() || !v[1].IsNumber() || !v[2].IsNumber())
        {
            error = vp + ": expected 3 numbers";
            return false;
        }
        const Vector3f p(v[0].GetFloat(), v[1].GetFloat(), v[2].GetFloat());
        // Tested after the conversion to float: 1e300 is a valid JSON number but overflows to
        // infinity as a float.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        {
            error = vp + ": expected finite numbers";
            return false;
        }
        out.push_back(p);
    }
    return true;
}

// vertexCount must come from the finished vertex list. With 4 vertices, [0, 1, 2, 0, 2, 3] gives
// two triangles, while an index of 4 or a list of five indices is refused.
bool ReadTriangles(const rapidjson::Value* list, const std::string& jp, size_t vertexCount, std::vector<uint32_t>& out,
                   std::string& error)
{
    if (list == nullptr || !list->IsArray() || list->Empty() || list->Size() % 3 != 0)
    {
        error = jp + ": expected vertex indices, three per triangle";
        return false;
    }
    for (rapidjson::SizeType i = 0; i < list->Size(); ++i)
    {
        const rapidjson::Value& v = (*list)[i];
        if (!v.IsUint() || v.GetUint() >= vertexCount)
        {
            error = jp + "[" + std::to_string(i) + "]: expected a vertex index below " + std::to_string(vertexCount);
            return false;
        }
        out.push_back(v.GetUint());
    }
    return true;
}

// StringRef keeps the pointer without copying the text, so name must outlive fields; the callers
// pass string literals.
void AppendByteArray(rapidjson::Document& fields, const char* name, const std::vector<uint8_t>& bytes)
{
    auto& a = fields.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    list.Reserve(rapidjson::SizeType(bytes.size()), a);
    for (uint8_t b : bytes)
        list.PushBack(unsigned(b), a);
    fields.AddMember(rapidjson::StringRef(name), list, a);
}
} // namespace

bool ApplyMeshGeometry(Mesh& mesh, const rapidjson::Value& geometry, const std::string& jp, std::string& error)
{
    if (!geometry.IsObject())
    {
        error = jp + ": expected an object with \"vertices\" and \"triangles\"";
        return false;
    }
    for (auto it = geometry.MemberBegin(); it != geometry.MemberEnd(); ++it)
    {
        const std::string key = it->name.GetString();
        if (key != "vertices" && key != "triangles")
        {
            error = jp + "." + key + ": unknown key (expected \"vertices\" and \"triangles\")";
            return false;
        }
    }
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
    const auto member = [&](const char* key) { return geometry.HasMember(key) ? &geometry[key] : nullptr; };
    // The vertices are read first because the triangle check needs their count. Both lists are
    // complete before the mesh is touched, so a bad description leaves it unchanged.
    if (!ReadVertices(member("vertices"), jp + ".vertices", vertices, error) ||
        !ReadTriangles(member("triangles"), jp + ".triangles", vertices.size(), triangles, error))
        return false;
    mesh.SetVertices(vertices.data(), uint32_t(vertices.size()));
    mesh.SetSubMeshCount(1, false);
    // The vertices must already be set, as the indices refer to them and the bounds are
    // recalculated here.
    if (!mesh.SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles,
                         Mesh::kIndicesSource32 | Mesh::kIndicesRecalculateBounds, 0))
    {
        error = jp + ": the mesh did not take the triangles";
        return false;
    }
    return true;
}

// Only the kinds listed are assigned; the other stream keeps what the caller passed in. A kind
// listed twice is cooked twice, and the later result replaces the earlier.
bool BakeCollisionStreams(Mesh& mesh, const rapidjson::Value& kinds, const std::string& jp,
                          BakedCollisionStreams& streams, std::string& error)
{
    if (!kinds.IsArray() || kinds.Empty())
    {
        error = jp + ": expected a list of \"convex\" and \"triangle\"";
        return false;
    }
    IPhysics* physics = GetIPhysics();
    for (rapidjson::SizeType i = 0; i < kinds.Size(); ++i)
    {
        const std::string kp = jp + "[" + std::to_string(i) + "]";
        const std::string kind = kinds[i].IsString() ? kinds[i].GetString() : "";
        if (kind != "convex" && kind != "triangle")
        {
            error = kp + ": expected \"convex\" or \"triangle\"";
            return false;
        }
        const bool convex = kind == "convex";
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (physics != nullptr)
            physics->CookMeshToBuffer(&mesh, convex, false, false, bytes);
        // Also reached without a physics module, as the buffer then stays empty. The buffer is
        // created anew for each kind, so bytes of an earlier cook cannot hide a failure.
        if (bytes.empty())
        {
            error = kp + ": the mesh could not be cooked as a " + kind + " collision mesh";
            return false;
        }
        (convex ? streams.convex : streams.triangle).assign(bytes.begin(), bytes.end());
    }
    return true;
}

bool WriteBakedCollisionStreams(Object& mesh, const BakedCollisionStreams& streams, std::vector<uint8_t>& data,
                                std::string& error)
{
    if (streams.Empty())
        return true;
    TypeTree tree;
    GenerateObjectTypeTree(mesh, tree, 0);
    rapidjson::Document fields(rapidjson::kObjectType);
    if (!streams.convex.empty())
        AppendByteArray(fields, "m_BakedConvexCollisionMesh", streams.convex);
    if (!streams.triangle.empty())
        AppendByteArray(fields, "m_BakedTriangleCollisionMesh", streams.triangle);
    NoReferences none;
    // Patching into a second buffer and swapping on success keeps data as it was when the patch
    // fails.
    std::vector<uint8_t> patched;
    if (!PatchSerializedFields(tree, data, fields, std::string("mesh ") + mesh.GetName(), none, patched, error))
        return false;
    data.swap(patched);
    return true;
}
