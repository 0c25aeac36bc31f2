#pragma once
// UI::CanvasRenderer (class ID 222): the drawable state of one UI element (a mesh, up to
// eight materials, a texture and an alpha texture, a colour, a clip rectangle and a cull
// switch). It keeps no geometry beyond a reference to the mesh's shared data; it records
// what changed in a dirty word, and its canvas copies the changes into its instruction
// list at the next batch update. It cannot be enabled or disabled on its own.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Rectf.h"
#include "core/math/Vector4f.h"
#include "objects/gameobject/Component.h"
#include "text/canvas/CanvasInstructions.h"

class Mesh;
class Texture;
class Object;
struct TransformAccess;

namespace UI
{
class Canvas;

inline constexpr int32_t kCanvasRendererClassID = 222;

// Dirty bits (each consumed by one sync step).
enum CanvasRendererDirty : uint16_t
{
    kDirtyCanvasRect = 0x001,
    kDirtyMatrix = 0x002,
    kDirtyLocalBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipping = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyGroupAlpha = 0x080,
    kDirtyInstructionIndex = 0x100,
    kDirtyCull = 0x200,
    kDirtyEvenWhenInactive = 0x400,
    kDirtyBatching = 0x800,
};
inline constexpr uint16_t kDirtySetMesh = 0x825;
inline constexpr uint16_t kDirtyClear = 0xC6D;
inline constexpr uint16_t kDirtySetColor = 0x840;
inline constexpr uint16_t kDirtyMaterialOps = 0x808;
inline constexpr uint16_t kDirtyRectClipping = 0x810;
inline constexpr uint16_t kDirtySetCull = 0xA00;
inline constexpr uint16_t kDirtyMoved = 0x813;
inline constexpr uint16_t kDirtyGroupChanged = 0x880;
inline constexpr uint16_t kDirtyActivation = 0xC02;
inline constexpr uint16_t kDirtyRegistration = 0xBFF;

class CanvasRenderer : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(CanvasRenderer, Tolva::Component)
public:
    static constexpr const char* kMaterialIndexOutOfBounds = "Failed setting material. Index is out of bounds.";
    static constexpr const char* kTooManySubMeshes = "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.";

    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    void WillDestroyGameObject() override;
    void Deactivate(int mode) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // ---- Operations of the script API
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_ClipEnabled; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetHasPopInstruction(bool value);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    int32_t GetMaterialCount() const { return int32_t(m_Materials.size()); }
    void SetMaterialCount(int32_t count);
    void SetMaterial(Object* material, int32_t index);
    int32_t GetMaterialID(int32_t index) const;
    int32_t GetPopMaterialCount() const { return int32_t(m_PopMaterials.size()); }
    void SetPopMaterialCount(int32_t count);
    void SetPopMaterial(Object* material, int32_t index);
    int32_t GetPopMaterialID(int32_t index) const;
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    int32_t GetTextureID() const { return m_TextureID; }
    int32_t GetAlphaTextureID() const { return m_AlphaTextureID; }
    const Vector4f& GetTexelInfo() const { return m_TexelInfo; }
    bool GetAlpha8() const { return m_Alpha8; }
    void SetMesh(Mesh* mesh);
    SharedMeshData* GetMeshData() const { return m_MeshData.Get(); }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    void Clear();
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    int32_t GetAbsoluteDepth() const { return m_Main.list != nullptr ? m_Main.absoluteDepth : -1; }
    bool GetHasMoved();

    // ---- State read by the canvas and the tests
    uint16_t GetDirtyFlags() const { return m_Dirty; }
    Canvas* GetCanvas() const { return m_Canvas; }
    int32_t GetVertexContribution() const { return m_VertexContribution; }
    int32_t GetIndexContribution() const { return m_IndexContribution; }
    const CanvasInstructionHandle& GetMainHandle() const { return m_Main; }
    const CanvasInstructionHandle& GetPopHandle() const { return m_Pop; }
    CanvasInstructionHandle& GetMainHandle() { return m_Main; }
    // Draw count: min(submesh count of the mesh data, material count, 8).
    int32_t ComputeDrawCount(bool pop) const;

    // ---- Canvas side
    // Appends a new instruction to the canvas's list (only while the list is collected).
    void RegisterInstruction(Canvas& canvas, bool pop);
    void ReleaseInstruction(CanvasInstructionHandle& handle);
    // Runs the sync steps of the dirty bits for the main and the pop instruction.
    void SyncInstructions();
    void MarkDirty(uint16_t bits);
    void SetCanvas(Canvas* canvas);
    void FindCanvasAgain();
    void MarkParentCanvases();
    void DetachFromCanvas();

    // Processes the pending transform changes of every canvas renderer: kind 4, kind 5, then
    // kinds 0-2.
    static void ProcessTransformChanges();

private:
    void UpdateContributions();
    void SyncOne(CanvasInstructionHandle& handle, bool pop, uint16_t dirty);
    void SetTransformInterests(bool interested);
    void ReleaseInstructions();

    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    CanvasMeshDataRef m_MeshData;
    MinMaxAABB m_LocalBounds;
    dynamic_array<int32_t> m_Materials{kMemDynamicArray};
    dynamic_array<int32_t> m_PopMaterials{kMemDynamicArray};
    int32_t m_TextureID = 0;
    int32_t m_AlphaTextureID = 0;
    Vector4f m_TexelInfo{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_Alpha8 = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_ClipEnabled = false;
    Rectf m_ClipRect;
    bool m_HasPopInstruction = false;
    bool m_Registered = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    CanvasInstructionHandle m_Main;
    CanvasInstructionHandle m_Pop;
};
} // namespace UI
