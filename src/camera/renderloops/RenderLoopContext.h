#pragma once
// The render loop core: one camera render's visible nodes become the opaque and the
// transparent lists of render objects (one per node and material), which the camera's
// rendering path draws. The context holds what every path shares: the camera's matrices and
// sort settings, the node queue and the two lists. It is reference counted because the loops'
// device jobs hold it past the call that made it.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "camera/camera/CameraTypes.h"

class Camera;
class ShaderObject;
class ShaderPropertySheet;
class ShadowMapCache;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct CullResults;
struct MinMaxAABB;
struct RenderNode;
struct RenderNodeQueueData;
struct SortingGroupRecord;
struct ShaderPassContext;

// Render queues: opaque up to 2500, transparent from 2501, custom-draw nodes up to 5000.
inline constexpr int32_t kLastOpaqueRenderQueue = 2500;
inline constexpr int32_t kFirstTransparentRenderQueue = 2501;
inline constexpr int32_t kCustomDrawRenderQueueEnd = 5000;

// Transparency sort modes as the context resolves them.
enum RenderLoopSortMode : int32_t
{
    kSortModePerspective = 1,
    kSortModeOrthographic = 2,
    kSortModeCustomAxis = 3,
};

struct RenderObjectData
{
    const ShaderObject* shader = nullptr;
    // Material key in bits 20-31, the node's per-renderer batch key in bits 0-19.
    uint32_t batchKeyWord = 0;
    int32_t nodeIndex = 0;
    int16_t renderQueue = 0;
    uint16_t subMesh = 0;
    // The replacement sub-shader; -1 lets the loop choose.
    int16_t subShaderIndex = -1;
    uint16_t materialIndex = 0;
    // Larger is nearer.
    float sortDistance = 0.0f;
    float viewDepth = 0.0f;
    // Static-batch index in bits 16-31, sub-mesh in bits 0-15.
    uint32_t batchAndSubMesh = 0;
    uint32_t sortingKey = 0;
    // Group index in bits 12-31; 0xFFFFF there for none.
    uint32_t sortingGroupWord = 0xFFFFF000u;
};

// A node drawn by its own callback (a custom-draw node) at its render queue.
struct CustomDrawNodeEntry
{
    int32_t renderQueue = 0;
    int32_t nodeIndex = 0;
};

struct RenderLoopContext
{
    std::atomic<int32_t> refCount{1};
    Camera* camera = nullptr;
    Matrix4x4f worldToCamera;
    // The view and projection the camera's culling ran with: for a camera that renders both
    // stereo eyes, the one frustum around both eyes, which its shadow maps are drawn for.
    Matrix4x4f monoWorldToCamera;
    Matrix4x4f monoProjection;
    ShadowMapCache* shadowMapCache = nullptr;
    Rectf cameraRect;
    Vector3f cameraPosition;
    int32_t cameraType = 0;
    int32_t sortMode = kSortModePerspective;
    Vector3f sortAxis{0.0f, 0.0f, 1.0f};
    // The camera's opaque sort mode: 0 default, 1 front to back, 2 no distance sort.
    int32_t opaqueSortMode = 0;
    bool customDrawNodesDisabled = false;
    bool replacementActive = false;
    RenderNodeQueueData* queueData = nullptr;
    RenderNode* nodes = nullptr;
    int32_t nodeCount = 0;
    // The queue's sorting groups: a grouped node sorts by its group's centre and key.
    const SortingGroupRecord* sortingGroups = nullptr;
    int32_t sortingGroupCount = 0;
    int32_t stackTargetType = 0;
    dynamic_array<RenderObjectData> opaque;
    dynamic_array<RenderObjectData> transparent;
    // Custom-draw nodes ordered by render queue (stable: scene order among equals).
    dynamic_array<CustomDrawNodeEntry> customDrawNodes;
    const ShaderObject* replacementShader = nullptr;
    int32_t replacementTag = 0;
    RenderLoopContext** holder = nullptr;

    RenderLoopContext();
    ~RenderLoopContext();
    RenderLoopContext(const RenderLoopContext&) = delete;
    RenderLoopContext& operator=(const RenderLoopContext&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the context.
    void Release();
    // The world-to-camera matrix, position, pixel rectangle, camera type and sort settings of
    // the camera; its current view and projection as the mono ones.
    void SetupCamera(Camera& camera);
};

// While a camera that renders both stereo eyes draws one picture for both (a shadow map), it
// has the context's mono view and projection; its own matrices come back when the scope ends.
// A camera that renders one eye at a time is left as it is.
class MonoCameraMatricesScope
{
public:
    explicit MonoCameraMatricesScope(const RenderLoopContext& context);
    ~MonoCameraMatricesScope();
    MonoCameraMatricesScope(const MonoCameraMatricesScope&) = delete;
    MonoCameraMatricesScope& operator=(const MonoCameraMatricesScope&) = delete;

private:
    // 0 when the camera's matrices were not changed.
    int32_t m_CameraID = 0;
    CameraMatrixState m_Saved;
};

// Allocates the context into the holder, with a reference on the node queue data.
RenderLoopContext* CreateRenderLoopContext(Camera* camera, RenderNodeQueueData* queueData, RenderLoopContext** holder);
// Drops the holder's reference and clears the holder.
void ReleaseRenderLoopContext(RenderLoopContext** holder);

// Receiver bounds that hold a receiver grow by 0.01 on every side (the shadow-caster culling
// runs against them); empty bounds stay empty.
void GrowReceiverBounds(MinMaxAABB& bounds);

// Larger distances are nearer in every mode; view depth is the third row of the
// world-to-camera matrix applied to the position.
void ComputeObjectSortDistance(const RenderLoopContext& context, const Vector3f& position, float& outDistance,
                               float& outViewDepth, float distanceBias);

// Fills the opaque and transparent lists (and the custom-draw node range) from the context's
// nodes. With a replacement shader, the sub-shader of the replacement for each object's tag
// value; an object without one is in neither list.
void BuildRenderObjectLists(RenderLoopContext& context);

// The replacement sub-shader for an object: sub-shader 0 without a tag (0 or below); else the
// first whose value of the tag equals the object's (the material's own value, else its
// shader's); -1 when there is none, or the object has no value.
int32_t FindReplacementSubShader(const ShaderObject* replacement, int32_t tag, const SharedMaterialData* material);

inline constexpr int32_t kRenderingPathDeferred = 3;
// Render flag of the forward loop drawing a deferred path's left-over objects.
inline constexpr uint32_t kRenderFlagLeftovers = 128;

// The opaque objects a deferred path left, drawn forward (batching off, no clear; deferred
// shading draws them without fog), then their depth into the path's depth-normals texture.
void RenderForwardLeftovers(int32_t renderingPath, RenderLoopContext& context, CullResults& results, bool depthIsTarget,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            const dynamic_array<RenderObjectData>& leftovers);

// The camera's loop: the lists, then the path's loop over the opaque list (with a camera,
// deferred shading for path 3 and legacy deferred lighting for path 2, each followed by its
// left-over objects drawn forward; else forward), the skybox, the motion vectors, the
// transparent list.
void RunRenderLoop(RenderLoopContext** holder, int32_t renderingPath, CullResults& results, ShadowMapCache* shadowMapCache,
                   bool customDrawNodesDisabled);

// The camera's image filters of one kind (opaque: the opaque list after the opaque objects;
// else the final list after the whole image); their result becomes the camera's current
// target and the camera is set up on the device again. No command buffer is ever attached to
// the image-effect events here.
void RenderImageEffectsWithEvents(Camera& camera, bool opaque);
// Loads the camera's view and its jittered or non-jittered projection into the device: per eye
// into the device's stereo matrices when the camera renders in stereo.
void SetupCameraMatricesForPass(Camera& camera, bool jittered);

// Adds the objects of a list to the depth textures a deferred path handed back: their depth
// (unless skipped, when the camera asks for depth) and their depth-normals through the graphics
// settings' depth-normals shader. Forward rendering hands back none, so nothing is drawn.
void RenderCameraDepthTextures(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                               const dynamic_array<RenderObjectData>& list, bool depthIsTarget, bool skipDepth,
                               bool afterLeftovers, ShaderPassContext& passContext);

// Writes a vector to a sheet, overwriting a vector of the name that is there; flags bit 0
// marks it a colour for good, and a marked value is converted to linear in linear colour
// space. Bit 1 (the per-draw callers' flag) adds nothing: a second entry of the name would
// leave the first one's value the one a lookup finds.
void SetVectorPropertyWithColorSpace(ShaderPropertySheet& sheet, int32_t name, const Vector4f& value, uint32_t flags);

// Channel slots of a mask: the first four set bits from bit 0 get 3, 2, 1, 0; others -1.
struct BitChannelMap
{
    uint32_t mask = 0;
    int8_t slots[32];
    int32_t count = 0;

    void Init(uint32_t value);
};
