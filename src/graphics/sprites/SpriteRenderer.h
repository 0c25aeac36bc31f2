#pragma once
// SpriteRenderer (class 212, renderer type 3): draws a Sprite on its game object. It caches
// the sprite (as one of the sprite's users), keeps its local bounds and shader properties
// current, and each frame hands the render loops one node with the render data to draw, the
// tint, the flips and the mask interaction. In the sliced and tiled draw modes it owns a second
// render data that the 9-slice and tiling generator fills, as a job, for its drawn size. It
// tells 2D colliders about its tiling settings and lets animation clips switch its sprite.
// Main thread, except the world-transform update (job threads, one batch each).
#include <cstdint>

#include "core/jobs/JobQueue.h"
#include "core/math/Color.h"
#include "core/math/Vector2f.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteTilingProperty.h"
#include "graphics/sprites/SpriteUser.h"

class IAnimationBinding;
struct RendererUpdateJobData;
struct TransformAccess;

inline constexpr int32_t kSpriteRendererClassID = 212;
// The animation binding kind under which sprite switches are bound.
inline constexpr int32_t kSpriteRendererBindingKind = 23;
inline constexpr char kSpriteRendererMaterialsMessage[] =
    "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's "
    "material list.";
inline constexpr char kSpriteRenderDataTwiceMessage[] = "Attempt to insert 9Slice RenderData twice";

enum SpriteMaskInteraction : int32_t
{
    kSpriteMaskInteractionNone = 0,
    kSpriteMaskInteractionVisibleInside = 1,
    kSpriteMaskInteractionVisibleOutside = 2,
};

enum SpriteTileMode : int32_t
{
    kSpriteTileModeContinuous = 0,
    kSpriteTileModeAdaptive = 1,
};

class SpriteRenderer : public Renderer, public SpriteUser
{
    TOLVA_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
public:
    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    // ---- Object and Renderer slots
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    // Added by script: one material slot with the default 2D material, simple draw mode, and
    // the size of the sprite when one is set.
    void ResetWithDefaults() override;
    // A node for drawing the renderer on its own (outside the batched preparation); -1 for
    // more than one material, nothing to draw or a mesh that cannot be drawn.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry) override;
    // The sprite's texture values go into the new sheet at once.
    void ReleasePropertySheet() override;

    // ---- SpriteUser slots
    void OnSpriteDestroyed() override { m_CachedSprite = nullptr; }
    void OnSpriteChanged() override;
    void UpdateCachedSprite(bool updateBounds) override;

    // ---- Sprite
    int32_t GetSprite() const { return m_Sprite.GetInstanceID(); }
    // No effect for the sprite already set. A first live sprite sets the drawn size to its
    // rectangle in world units.
    void SetSprite(int32_t spriteInstanceID);

    const ColorRGBAf& GetColor() const { return m_Color; }
    // Read by the next render node; nothing else is refreshed.
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction);

    // ---- Draw modes
    int32_t GetDrawMode() const { return m_DrawMode; }
    // Changes the mode, keeping the sprite's size in the world through the local scale.
    void SetDrawMode(int32_t drawMode);
    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetSpriteTileMode() const { return m_SpriteTileMode; }
    float GetAdaptiveModeThreshold() const { return m_AdaptiveModeThreshold; }
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned; }

    // Local bounds for a draw mode (zero without a live sprite).
    AABB GetLocalBounds(int32_t drawMode) const;
    // The local scale keeps the world size when the bounds change shape with the draw mode.
    void KeepVisualSizeOnDrawModeChange();
    // "_MainTex", "_MainTex_TexelSize" and "_MaskInteractionEnabled" in the property sheet.
    void UpdateShaderProperties();
    // Rebuilds the own render data (sliced and tiled modes), the bounds, and tells the
    // colliders; with a sprite whose texture is gone, forgets the own geometry.
    void RefreshRenderData(bool drawModeChanged);

    // ---- Drawing
    // The render data to draw: the own one in sliced and tiled modes once it holds a mesh,
    // else the sprite's; null without a cached sprite. Waits for a pending geometry job.
    SpriteRenderData* GetRenderDataForDrawing();
    // The same choice without waiting (no geometry job may be pending): what node jobs read.
    SpriteRenderData* GetReadyRenderData() const;
    // Ready to draw without uploading (the job-side preparation's test).
    bool IsRenderDataReady() const;
    // Brings texture coordinates and GPU buffers up to date; false when the sprite's texture
    // is gone.
    bool PrepareRenderDataForDrawing();
    SpriteRenderData* GetOwnRenderData() const { return m_OwnRenderData; }
    bool IsGeometryJobPending() const { return m_GeometryJob.IsValid(); }
    // The record sent with "OnSpriteTilingPropertyChange" (needs a cached sprite).
    SpriteTilingProperty MakeTilingProperty() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void WaitForGeometryJob();
    void ReplaceOwnRenderData();

    ObjectReferenceField<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_FlipX = false;
    bool m_FlipY = false;
    int32_t m_MaskInteraction = 0;
    JobWaitHandle m_GeometryJob;
    SpriteRenderData* m_OwnRenderData = nullptr;
    Vector2f m_Size{1.0f, 1.0f};
    int32_t m_DrawMode = 0;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_LastDrawMode = 0;
    bool m_WasSpriteAssigned = false;
};

// The update function of renderer type 3: world matrix composed from the transform's
// hierarchy, transform type without the odd-negative-scale bit, world bounds from the local
// bounds; stamps as the update manager's contract says.
void UpdateSpriteRendererTransforms(RendererUpdateJobData* data, uint32_t firstIndex, const TransformAccess* transforms,
                                    uint64_t systemMask, uint32_t count);

// The render data sliced and tiled renderers own, for the device-release step that drops
// their GPU buffers.
const dynamic_array<SpriteRenderData*>& GetSpriteRendererOwnedRenderData();
// Adds render data to the registry once; a second insertion is refused with a warning.
void AddSpriteRendererOwnedRenderData(SpriteRenderData* data);
// The device cleanup step: drops the registry's GPU buffers (rebuilt at their next draw) and
// forgets the mask-interaction stencil states.
void ReleaseSpriteRendererDeviceState();

// The animation binding of sprite switches: made and registered with the animation module
// when there is one (class initialisation), freed at class clean-up.
void InitializeSpriteRendererAnimationBinding();
void CleanupSpriteRendererAnimationBinding();
// Null unless the animation module was present at initialisation.
IAnimationBinding* GetSpriteRendererAnimationBinding();
