/*
 * Draws a projector's material over the render nodes its frustum touches. AddToQueue filters the
 * projector against the camera, collects the touched nodes and turns the reserved node slot into a
 * custom-draw node whose record lives in page memory. When the queue reaches that node, DrawNode
 * draws the recorded nodes again with the projector's shader, and ReleaseNode gives back the
 * material reference afterwards. The record names nodes by index, so the array passed to DrawNode
 * must keep the order it had in AddToQueue.
 */
#include "lighting/projectors/Projector.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "core/math/Intersection.h"
#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "lighting/settings/EngineShaderState.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
// The node's draw record in the queue's page buffer.
struct ProjectorDrawRecord
{
    // Counted reference, taken in AddToQueue and given back in ReleaseNode.
    SharedMaterialData* material;
    const ShaderObject* shader;
    ProjectorMatrices matrices;
    int32_t subShaderIndex;
    int32_t passCount;
    int32_t nodeCount;
    const int32_t* nodes;
};

struct ProjectorMatrixNames
{
    int32_t projector = FindBuiltinMatrixIndex("tolva_Projector");
    int32_t distance = FindBuiltinMatrixIndex("tolva_ProjectorDistance");
    int32_t clip = FindBuiltinMatrixIndex("tolva_ProjectorClip");
};

const ProjectorMatrixNames& ProjectorMatrixNameTable()
{
    // Built on the first call, so the names are looked up once and not for each draw.
    static const ProjectorMatrixNames names;
    return names;
}

Matrix4x4f MultiplyProjectorMatrices(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// The identity with its first row (0, 0, 1, 0): x becomes the distance along the axis.
Matrix4x4f ProjectorAxisDistance()
{
    Matrix4x4f d;
    d.Get(0, 0) = 0.0f;
    d.Get(0, 2) = 1.0f;
    return d;
}

bool SlotIgnoresProjectors(const RenderNodeMaterial& slot)
{
    // A slot with no shader to ask counts as not ignoring projectors, so it is still drawn.
    if (slot.sharedData == nullptr || slot.sharedData->shader == nullptr)
        return false;
    const RuntimeShader* runtime = slot.sharedData->shader->GetRuntimeShader();
    return runtime != nullptr && runtime->GetIgnoreProjector();
}

// Slots past a statically batched node's sub-meshes draw its last one.
uint32_t ProjectorSubMesh(const RenderNode& node, int32_t slot)
{
    if (node.staticBatchSubMeshCount == 0)
        return uint32_t(slot);
    // With first sub-mesh 5 and a count of 2, slots 0, 1 and 3 give 5, 6 and 6.
    return uint32_t(node.staticBatchFirstSubMesh) + uint32_t(std::min<int32_t>(slot, node.staticBatchSubMeshCount - 1));
}
} // namespace

// Every matrix here starts from world space; DrawNode appends each node's objectToWorld so that
// the shader can feed in object-space vertices.
void ComputeProjectorMatrices(const Projector& projector, ProjectorMatrices& out)
{
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetTR(projector.position, projector.rotation);
    InvertMatrix4x4Affine(localToWorld, worldToLocal);
    Matrix4x4f projection;
    const float nearPlane = projector.nearClipPlane, farPlane = projector.farClipPlane;
    if (projector.orthographic)
    {
        const float h = projector.orthographicSize, w = projector.aspectRatio * h;
        projection.SetOrtho(-w, w, -h, h, nearPlane, farPlane);
    }
    else
    {
        projection.SetPerspective(projector.fieldOfView, projector.aspectRatio, nearPlane, farPlane);
    }
    Matrix4x4f mirror, half, toUV;
    // The projector looks along its local +z while the projection looks down -z, so z is flipped
    // before projecting.
    mirror.SetScale(Vector3f(1, 1, -1));
    half.SetScale(Vector3f(0.5f, 0.5f, 1));
    toUV.SetTranslate(Vector3f(0.5f, 0.5f, 0));
    // Read from right to left. Halving x and y before the projection and adding 0.5 after it maps
    // the frustum's sides to 0 and 1: in the orthographic case with w = 4, x = 4 becomes 2, then
    // 0.5, then 1, and x = -4 ends at 0. In perspective the translation is multiplied by the
    // homogeneous w, so the 0.5 survives the divide.
    out.projector = MultiplyProjectorMatrices(toUV, MultiplyProjectorMatrices(projection, MultiplyProjectorMatrices(mirror, MultiplyProjectorMatrices(half, worldToLocal))));
    Matrix4x4f scaleFar, scaleRange, moveNear;
    scaleFar.SetScale(Vector3f(1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane));
    const float range = 1.0f / (farPlane - nearPlane);
    scaleRange.SetScale(Vector3f(range, range, range));
    moveNear.SetTranslate(Vector3f(-nearPlane, -nearPlane, -nearPlane));
    const Matrix4x4f d = ProjectorAxisDistance();
    // x becomes local z / far: with far = 100, a point 25 units ahead gives 0.25.
    out.distance = MultiplyProjectorMatrices(d, MultiplyProjectorMatrices(scaleFar, worldToLocal));
    // x becomes (z - near) / (far - near): with near = 10 and far = 110, z = 60 gives 0.5. The
    // move has to come before the scale, as it is in unscaled units.
    out.clip = MultiplyProjectorMatrices(d, MultiplyProjectorMatrices(scaleRange, MultiplyProjectorMatrices(moveNear, worldToLocal)));
    // Leaves out the halving and the 0.5 offset, because the plane extraction needs plain clip
    // space and not texture coordinates.
    out.frustum = MultiplyProjectorMatrices(projection, MultiplyProjectorMatrices(mirror, worldToLocal));
}

bool Projector::AddToQueue(const Projector& projector, const ProjectorCamera& camera, int32_t sortValue, int32_t nodeSlot,
                           RenderNodeQueue& queue, PageBuffer& pages)
{
    if (projector.material == nullptr)
        return false;
    // The layer is wrapped to 0..31 to keep the shift defined; layer 33 would test bit 1.
    if ((camera.cullingMask & (1u << (uint32_t(projector.layer) & 31u))) == 0)
        return false;
    // A camera scene mask of 0 means no scene filter.
    if (camera.sceneMask != 0 && (projector.sceneMask & camera.sceneMask) == 0)
        return false;
    if (camera.replacementShader)
        return false;

    ProjectorMatrices matrices;
    ComputeProjectorMatrices(projector, matrices);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(matrices.frustum, planes);

    std::vector<int32_t> affected;
    const int32_t count = queue.GetNodeCount();
    for (int32_t n = 0; n < count; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        // DrawNode calls drawCallback directly, so a node without one can't be redrawn. The
        // projector's own slot is skipped because it is about to be overwritten.
        if (n == nodeSlot || node.drawCallback == nullptr)
            continue;
        // A set bit excludes the layer, the opposite sense of the camera's culling mask.
        if ((projector.ignoreLayers & (1u << (node.layer & 31u))) != 0)
            continue;
        if (IntersectAABBFrustum(node.worldBounds, planes))
            affected.push_back(n);
    }
    if (affected.empty())
        return false;

    void* recordMemory = pages.Allocate(sizeof(ProjectorDrawRecord));
    int32_t* indices = static_cast<int32_t*>(pages.Allocate(sizeof(int32_t) * affected.size()));
    RenderNodeMaterial* sortSlot = static_cast<RenderNodeMaterial*>(pages.Allocate(sizeof(RenderNodeMaterial)));
    // Up to here neither the queue nor the material's reference count has changed, so each return
    // of false leaves the node slot as it was.
    if (recordMemory == nullptr || indices == nullptr || sortSlot == nullptr)
        return false;
    // The vector dies with this call, while the draw comes later, so the indices move to page
    // memory.
    std::copy(affected.begin(), affected.end(), indices);
    ProjectorDrawRecord* record = new (recordMemory) ProjectorDrawRecord();
    record->material = projector.material;
    record->material->AddRef();
    record->shader = projector.shader;
    record->matrices = matrices;
    record->subShaderIndex = 0;
    const RuntimeShader* runtime = projector.shader != nullptr ? projector.shader->GetRuntimeShader() : nullptr;
    // Without a runtime shader or a sub-shader the count is 0; the node is still queued.
    record->passCount = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0).GetPassCount() : 0;
    record->nodeCount = int32_t(affected.size());
    record->nodes = indices;

    // The sort value rides as the node's render queue, on a slot that holds no material.
    new (sortSlot) RenderNodeMaterial();
    sortSlot->renderQueue = sortValue;
    RenderNode& node = queue.GetNode(nodeSlot);
    // The slot's old references must be released before the assignment below overwrites the
    // pointers to them.
    ReleaseRenderNodeReferences(node);
    node = RenderNode();
    node.materials = sortSlot;
    node.materialCount = 1;
    node.customData = record;
    node.customDrawCallback = &Projector::DrawNode;
    node.cleanupCallback = &Projector::ReleaseNode;
    return true;
}

void Projector::DrawNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t, uint32_t, void* passContext)
{
    const ProjectorDrawRecord& record = *static_cast<const ProjectorDrawRecord*>(nodes[nodeIndex].customData);
    ShaderPassContext& context = passContext != nullptr ? *static_cast<ShaderPassContext*>(passContext) : GetDefaultPassContext();
    RuntimeShader* runtime = record.shader != nullptr ? record.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // SetupObjectMatrix changes the device's matrices for each node; both are put back at the end
    // so that later draws don't inherit the last node's.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const ProjectorMatrixNames& names = ProjectorMatrixNameTable();
    SubShader& subShader = runtime->GetSubShader(record.subShaderIndex);
    for (int32_t i = 0; i < record.nodeCount; ++i)
    {
        const RenderNode& node = nodes[record.nodes[i]];
        SetBuiltinMatrix(names.projector, MultiplyProjectorMatrices(record.matrices.projector, node.objectToWorld));
        SetBuiltinMatrix(names.distance, MultiplyProjectorMatrices(record.matrices.distance, node.objectToWorld));
        SetBuiltinMatrix(names.clip, MultiplyProjectorMatrices(record.matrices.clip, node.objectToWorld));
        SetupObjectMatrix(node.objectToWorld, node.transformType);
        // The pass count was recorded at queue time, so the sub-shader's present count is tested
        // as well to keep GetPass in range.
        for (int32_t p = 0; p < record.passCount && p < subShader.GetPassCount(); ++p)
        {
            const int32_t channels = ApplyMaterialShaderPass(*record.material, context, record.shader, subShader.GetPass(p), p, nullptr);
            // A negative result means there is nothing to draw with this pass; the other passes
            // still get their turn.
            if (channels < 0)
                continue;
            // All slots of the node are drawn with the projector's pass; their own materials only
            // decide whether they are skipped.
            for (int32_t slot = 0; slot < node.materialCount; ++slot)
                if (!SlotIgnoresProjectors(node.materials[slot]))
                    node.drawCallback(nodes, uint32_t(record.nodes[i]), channels, ProjectorSubMesh(node, slot));
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void Projector::ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int32_t(nodeIndex));
    ProjectorDrawRecord* record = static_cast<ProjectorDrawRecord*>(node.customData);
    // customData is cleared below, so a second call for the same node stops here and the material
    // is released once per AddRef.
    if (record == nullptr)
        return;
    if (record->material != nullptr)
        record->material->Release();
    record->material = nullptr;
    node.customData = nullptr;
}

std::vector<const Projector*>& GetProjectorList()
{
    // Holds plain pointers and owns nothing: an entry is valid only while its projector lives.
    // Callers get the list itself and can change it.
    static std::vector<const Projector*> projectors;
    return projectors;
}
