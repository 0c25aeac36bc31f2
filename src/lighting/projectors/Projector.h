#pragma once
// Projectors project a material onto the renderers inside their frustum (decals, blob
// shadows). For each camera every projector adds one custom node to the camera's render-node
// queue; drawing it draws each affected renderer again with the projector's material and the
// projection matrices "tolva_Projector", "tolva_ProjectorDistance" and "tolva_ProjectorClip".
// No projector component is registered on this platform: the projector list holds the
// projectors that are added to it and starts empty.
#include <cstdint>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"

class PageBuffer;
class RenderNodeQueue;
class ShaderObject;
class SharedMaterialData;
struct ProjectorCamera;
struct RenderNode;
struct ShaderPassContext;

struct Projector
{
    // The transform, without scale.
    Vector3f position;
    Quaternionf rotation;
    int32_t layer = 0;
    uint64_t sceneMask = ~0ull;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0;
    // The material's shared data and its shader (null material: the projector adds nothing).
    SharedMaterialData* material = nullptr;
    const ShaderObject* shader = nullptr;

    // Makes node slot of the queue the projector's custom node (sort value as its render
    // queue) when any of the queue's nodes before the slot lies in the frustum on a layer the
    // projector does not ignore; returns whether a node was added. The draw record lives in
    // the page buffer and holds one reference on the material's shared data until the queue
    // is cleared.
    static bool AddToQueue(const Projector& projector, const ProjectorCamera& camera, int32_t sortValue, int32_t nodeSlot,
                           RenderNodeQueue& queue, PageBuffer& pages);
    // The custom node's draw and cleanup callbacks.
    static void DrawNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh, void* passContext);
    static void ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex);
};

struct ProjectorMatrices
{
    Matrix4x4f projector;
    Matrix4x4f distance;
    Matrix4x4f clip;
    Matrix4x4f frustum;
};

void ComputeProjectorMatrices(const Projector& projector, ProjectorMatrices& out);

// What AddToQueue reads of the render manager's current camera.
struct ProjectorCamera
{
    uint32_t cullingMask = 0xFFFFFFFFu;
    // 0: the camera has no scene-culling mask.
    uint64_t sceneMask = 0;
    bool replacementShader = false;
};

// The projectors each camera adds to its queue.
std::vector<const Projector*>& GetProjectorList();
