#pragma once
// SpriteMask (class 331, renderer type 10): writes the shape of a sprite into the stencil
// buffer. Each camera pass draws the sprite's mesh twice with the "Sprites/Mask" material
// (which discards where the texture's alpha is at most "_Cutoff" and writes no colour): once
// incrementing the stencil, sorted at the mask's back bound, and once decrementing it, sorted
// at its front bound. Sprite renderers with a mask interaction test what lies between. Without
// a custom range the back bound sorts before everything and the front bound after everything.
// The mask follows its sprite as one of the sprite's users. Main thread only.
#include <cstdint>

#include "graphics/renderer/Renderer.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteUser.h"

class DeviceStencilState;
class MeshBuffers;
class RenderNodeQueue;
class SharedMeshData;
struct RenderNodeMainThreadRun;
struct RenderNodeJobContext;
struct RendererUpdateJobData;
struct SceneNode;
struct TransformAccess;

inline constexpr int32_t kSpriteMaskClassID = 331;
inline constexpr char kSpriteMaskShaderName[] = "Sprites/Mask";
inline constexpr uint32_t kSpriteMaskMaterialHideFlags = 61;
inline constexpr char kInvalidMaskLayerIDMessage[] =
    "Invalid layer id. Please use the unique id of the layer (which is not the same as its index in the list). "
    "UniqueID : %d Node : %d";

// The draw record of one mask node, in the queue's scratch memory: one reference on the GPU
// buffers and one on the mesh, and which of the two stencil writes it is.
struct SpriteMaskNodeData
{
    MeshBuffers* buffers = nullptr;
    SharedMeshData* mesh = nullptr;
    bool increment = false;
};

class SpriteMask : public Renderer, public SpriteUser
{
    TOLVA_DECLARE_OBJECT_CLASS(SpriteMask, Renderer)
public:
    SpriteMask(MemLabelId label, ObjectCreationMode mode);
    ~SpriteMask() override;

    // ---- Object and Renderer slots
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The cutoff into [0, 1], then the back bound clamped.
    void CheckConsistency() override;
    void Reset() override;
    // Added by script: one slot with the mask material, custom range off, both bounds at the
    // "Default" layer and order 0.
    void ResetWithDefaults() override;
    void SortingDataChanged() override;
    // The decrementing node alone; -1 without a registered sprite.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry) override;
    // The sprite's texture and the cutoff go into the new sheet at once.
    void ReleasePropertySheet() override;

    // ---- Sort entries: 0 the back (incrementing) draw, 1 the front (decrementing) draw
    int32_t GetSortEntryCount() const override { return 2; }
    uint32_t GetSortEntryGroupID(int32_t entry) const override;
    void SetSortEntryGroupID(int32_t entry, uint32_t id) override;
    uint32_t GetSortEntryGroupOrder(int32_t entry) const override;
    void SetSortEntryGroupOrder(int32_t entry, uint32_t order) override;
    uint64_t GetSortEntry(int32_t entry) const override;
    void SetSortEntry(int32_t entry, uint64_t value) override;

    // ---- SpriteUser slots
    void OnSpriteDestroyed() override { m_CachedSprite = nullptr; }
    void OnSpriteChanged() override;
    // Resolves m_Sprite; when it changed, moves the user link to the new sprite and (when
    // asked) takes the sprite's bounds.
    void UpdateCachedSprite(bool updateBounds) override;

    // ---- Mask settings
    int32_t GetSprite() const { return m_Sprite.GetInstanceID(); }
    // Stores the reference; the next awake (or UpdateCachedSprite) follows it.
    void SetSpriteReference(int32_t spriteInstanceID) { m_Sprite.SetInstanceID(spriteInstanceID); }
    float GetAlphaCutoff() const { return m_MaskAlphaCutoff; }
    void SetAlphaCutoff(float cutoff) { m_MaskAlphaCutoff = cutoff; }
    bool IsCustomRangeActive() const { return m_IsCustomRangeActive; }
    void SetCustomRangeActive(bool active);
    // The bound's layer from a sorting layer's unique ID; an invalid ID is refused with an error.
    void SetRangeLayerID(bool front, int32_t uniqueID);
    void SetRangeOrder(bool front, int16_t order);
    int16_t GetFrontSortingLayer() const { return m_FrontSortingLayer; }
    int16_t GetBackSortingLayer() const { return m_BackSortingLayer; }
    int16_t GetFrontSortingOrder() const { return m_FrontSortingOrder; }
    int16_t GetBackSortingOrder() const { return m_BackSortingOrder; }
    // The sprite's bounds around the origin, unflipped; a zero box without a sprite.
    AABB GetSpriteBounds() const;
    // "_MainTex" and "_Cutoff" in the renderer's property sheet (nothing without a sprite).
    void UpdateMaskProperties();

    // ---- Class state
    // The "Sprites/Mask" material (the error shader's when the shader is missing); 0 until made.
    static int32_t GetMaskMaterial();
    static void CreateMaskMaterial();
    // The end of the engine's graphics start-up: the stencil states and the mask material.
    static void InitializeGraphics();
    // The stencil states of the two draws, each made through the current device only when not
    // yet held (the device's initialise list runs it); the release forgets both (the device owns
    // them, its cleanup list runs it).
    static void CreateStencilStates();
    static void ReleaseStencilStates();
    // The held state; null before they were made.
    static const DeviceStencilState* GetStencilState(bool increment);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ClampBackBound();

    ObjectReferenceField<Sprite> m_Sprite;
    float m_MaskAlphaCutoff = 0.2f;
    bool m_IsCustomRangeActive = false;
    int16_t m_FrontSortingOrder = 0;
    int16_t m_FrontSortingLayer = 0;
    int16_t m_BackSortingOrder = 0;
    int16_t m_BackSortingLayer = 0;
    // {sorting key, sorting group word << 32}: 0 back, 1 front.
    uint64_t m_SortEntries[2] = {0xFFFFF00080008000ull, 0xFFFFF00080008000ull};
};

// Node preparation of renderer type 10: two nodes per visible mask on the main thread; the job
// pass hands every mask with a sprite back to it.
void PrepareSpriteMaskRenderNodes(RenderNodeQueue& queue, const RenderNodeMainThreadRun& run);
void PrepareSpriteMaskRenderNodesJob(RenderNodeJobContext& job, const SceneNode* sourceNodes, const int32_t* visible,
                                     int32_t count, void* typeData);
// Draws the node's sprite mesh with the record's stencil write.
void DrawSpriteMaskRenderNode(const RenderNode* nodes, uint32_t nodeIndex, int32_t channels, uint32_t subMesh);
void CleanupSpriteMaskRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
// The world-transform update of renderer type 10.
void UpdateSpriteMaskTransforms(RendererUpdateJobData* data, uint32_t firstIndex, const TransformAccess* transforms,
                                uint64_t systemMask, uint32_t count);
