/*
 * Keeps a sprite renderer in step with its sprite and supplies what is drawn for it. Changes of
 * sprite, size or draw mode end in RefreshRenderData, which updates the bounds and, outside simple
 * mode, starts a job that generates geometry into the renderer's own mesh; simple mode draws the
 * sprite's shared data. Code that replaces or uploads the own data first waits for m_GeometryJob.
 * For drawing, PrepareRenderDataForDrawing comes before GetRenderDataForDrawing. The own data of
 * all renderers is listed in one registry, through which a vanishing device invalidates their
 * buffers.
 */
#include "graphics/sprites/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/PageAllocator.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/RenderPipelineMaterials.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteRenderNodes.h"
#include "graphics/textures/Texture2D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/properties/AnimationBinding.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "shaders/material/Material.h"

namespace
{
// ---- The registry of renderer-owned render data (main thread)
dynamic_array<SpriteRenderData*>& OwnedRenderData()
{
    // Made on first use, so it does not depend on the order of static initialisation. The list
    // only points at the data; each renderer owns and deletes its own.
    static dynamic_array<SpriteRenderData*> list(kMemSprites);
    return list;
}

} // namespace

void AddSpriteRendererOwnedRenderData(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& list = OwnedRenderData();
    // Duplicates are refused because RemoveOwnedRenderData takes out a single entry: a second one
    // would stay behind and point at deleted data.
    if (std::find(list.begin(), list.end(), data) != list.end())
    {
        LogMessage(kSpriteRenderDataTwiceMessage, 0, "", __LINE__, kLogWarning);
        return;
    }
    list.push_back(data);
}

namespace
{

void RemoveOwnedRenderData(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& list = OwnedRenderData();
    // The last entry moves into the gap, so removal shifts nothing but does not keep the order:
    // taking B out of A, B, C, D leaves A, D, C. Data that is not listed is ignored.
    auto it = std::find(list.begin(), list.end(), data);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

// ---- Shader property names, resolved on first use
struct SpriteRendererPropertyNames
{
    FastPropertyName mainTex;
    FastPropertyName mainTexTexelSize;
    FastPropertyName maskInteractionEnabled;
    FastPropertyName alphaTex;
    FastPropertyName enableExternalAlpha;
    bool ready = false;
};

SpriteRendererPropertyNames& PropertyNames()
{
    static SpriteRendererPropertyNames names;
    if (!names.ready)
    {
        names.mainTex.Init("_MainTex");
        names.mainTexTexelSize.Init("_MainTex_TexelSize");
        names.maskInteractionEnabled.Init("_MaskInteractionEnabled");
        names.alphaTex.Init("_AlphaTex");
        names.enableExternalAlpha.Init("_EnableExternalAlpha");
        // Ready only if a name really resolved. A call that comes too early leaves the flag false,
        // and the next call runs the initialisation again.
        names.ready = names.mainTexTexelSize.IsValid();
    }
    return names;
}

// ---- Animation: clips switch the sprite through "m_Sprite"
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // The float half of the interface does nothing, since a sprite is an object reference;
    // GenerateBinding turns float curves down.
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const override
    {
        if (bind.targetObject != nullptr)
            static_cast<SpriteRenderer*>(bind.targetObject)->SetSprite(instanceID);
    }
    int32_t GetObjectReferenceValue(const BoundCurve& bind) const override
    {
        return bind.targetObject != nullptr ? static_cast<SpriteRenderer*>(bind.targetObject)->GetSprite() : 0;
    }
    // SetSprite returns at once for the sprite the renderer already has.
    bool LeavesObjectReferenceUnchanged(const BoundCurve& bind, int32_t instanceID) const override
    {
        // A missing target counts as unchanged, which fits SetObjectReferenceValue doing nothing
        // in that case.
        return bind.targetObject == nullptr || static_cast<const SpriteRenderer*>(bind.targetObject)->GetSprite() == instanceID;
    }
    bool GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& outputBinding) const override
    {
        // Only an object-reference curve on this one property is bound, so the constant attribute
        // 0 is enough and the other methods need not look at it.
        if (!isPPtrCurve || attribute != "m_Sprite")
            return false;
        outputBinding.attribute = 0;
        return true;
    }
    const RuntimeTypeInfo* BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return TypeOf<Sprite>(); }
};

// Owned here: made by InitializeSpriteRendererAnimationBinding and deleted by
// CleanupSpriteRendererAnimationBinding.
SpriteRendererAnimationBinding* gAnimationBinding = nullptr;

// A rect transform sized after its sprite renderer: the sprite's size in units and its local
// bounds (a sprite without a positive pixels-per-unit has no size).
bool QuerySpriteForRect(GameObject& go, RectSpriteFacts& facts)
{
    const SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
        return false;
    const Sprite* sprite = ResolveReferenceAs<Sprite>(renderer->GetSprite(), false);
    // There are three outcomes: false without a sprite renderer, true with hasSprite false for a
    // renderer without a sprite, and true with size and bounds filled. In the second case size,
    // centre and extent are left untouched.
    facts.hasSprite = sprite != nullptr;
    if (sprite == nullptr)
        return true;
    const float pixelsPerUnit = sprite->GetPixelsToUnits();
    if (pixelsPerUnit > 0.0f)
        facts.size = Vector2f(sprite->GetRect().width / pixelsPerUnit, sprite->GetRect().height / pixelsPerUnit);
    else
        facts.size = Vector2f(0.0f, 0.0f);
    // The unflipped bounds are asked for, whatever flips the renderer has set.
    const AABB bounds = sprite->GetBounds(Vector2f(0.0f, 0.0f), false, false);
    facts.center = bounds.center;
    facts.extent = bounds.extent;
    return true;
}

void SpriteRendererClassInitialize()
{
    SetRectTransformSpriteQueryHook(&QuerySpriteForRect);
    GetRendererUpdateManager().RegisterRendererType(kSpriteRendererType, &UpdateSpriteRendererTransforms,
                                                    &CreateRendererBatchJobData, &CreateRendererSingleJobData,
                                                    &ReleaseRendererJobData);
    // Has no effect while the animation module is missing; the post-initialisation repeats the
    // call.
    InitializeSpriteRendererAnimationBinding();
    RegisterSpriteRenderNodeCallbacks();
    CallbackArray& graphicsReady = GlobalCallbacks::Get().initializedEngineGraphics;
    // Each callback is tested before it is added, so that initialising the class again does not
    // make it run twice.
    if (!graphicsReady.IsRegistered(&CreateSpriteMaskStencilStates))
        graphicsReady.Register(&CreateSpriteMaskStencilStates);
    if (!GetGfxDeviceInitializeCallbacks().IsRegistered(&CreateSpriteMaskStencilStates))
        GetGfxDeviceInitializeCallbacks().Register(&CreateSpriteMaskStencilStates);
    if (!GetGfxDeviceCleanupCallbacks().IsRegistered(&ReleaseSpriteRendererDeviceState))
        GetGfxDeviceCleanupCallbacks().Register(&ReleaseSpriteRendererDeviceState);
    // A device made before the class was initialised has missed its list.
    CreateSpriteMaskStencilStates();
}

// The player initialises classes before its modules: the animation module exists by now.
void SpriteRendererClassPostInitialize() { InitializeSpriteRendererAnimationBinding(); }

void SpriteRendererClassCleanup()
{
    SetRectTransformSpriteQueryHook(nullptr);
    GetGfxDeviceInitializeCallbacks().Unregister(&CreateSpriteMaskStencilStates);
    GetGfxDeviceCleanupCallbacks().Unregister(&ReleaseSpriteRendererDeviceState);
    // The next device, or the class initialised again, makes its own.
    ReleaseSpriteMaskStencilStates();
    UnregisterSpriteRenderNodeCallbacks();
    CleanupSpriteRendererAnimationBinding();
    // The engine may have let the manager go already; making a new one here would outlive it.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerIfCreated())
        manager->UnregisterRendererType(kSpriteRendererType);
}

// A sprite whose texture is gone is treated by RefreshRenderData just like no sprite at all.
bool HasLiveTexture(const Sprite* sprite)
{
    return sprite != nullptr && sprite->GetRenderData().GetTexture() != nullptr;
}

// The sprite's natural size: a rect of 64 by 32 pixels at 100 pixels per unit gives 0.64 by 0.32.
// Expects a pixels-per-unit value above zero.
Vector2f SpriteWorldSize(const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    return Vector2f(sprite.GetRect().width / ppu, sprite.GetRect().height / ppu);
}

// The material a renderer added by script starts with: the render pipeline's 2D default,
// else the graphics settings' sprite material.
int32_t DefaultSpriteMaterial()
{
    if (Material* material = GetDefaultMaterialFromRenderPipeline(kDefault2DMaterial))
        return material->GetInstanceID();
    return GetCameraServices().GetSpritesDefaultMaterial();
}
} // namespace

const dynamic_array<SpriteRenderData*>& GetSpriteRendererOwnedRenderData() { return OwnedRenderData(); }

// Runs when the device goes away. Only the renderers' own data is reached through the registry;
// the data drawn in simple mode belongs to the sprites. PrepareRenderDataForDrawing updates the
// buffers again for the next draw.
void ReleaseSpriteRendererDeviceState()
{
    for (SpriteRenderData* data : OwnedRenderData())
        data->InvalidateBuffers();
    ReleaseSpriteMaskStencilStates();
}

void InitializeSpriteRendererAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    // Both class initialisation steps come here. The first that finds the animation module makes
    // the binding, and later calls return.
    if (animation == nullptr || gAnimationBinding != nullptr)
        return;
    gAnimationBinding = TOLVA_NEW_ALIGNED(SpriteRendererAnimationBinding, kMemAnimation, 16)();
    animation->RegisterAnimationBinding(TypeOf<SpriteRenderer>(), kSpriteRendererBindingKind, gAnimationBinding);
}

void CleanupSpriteRendererAnimationBinding()
{
    if (gAnimationBinding != nullptr)
        TOLVA_DELETE(gAnimationBinding, kMemAnimation);
}

IAnimationBinding* GetSpriteRendererAnimationBinding() { return gAnimationBinding; }

void SpriteRenderer::RegisterClass()
{
    RegisterObjectClass<SpriteRenderer>(ObjectClassDescription{"SpriteRenderer", "", kSpriteRendererClassID, false, true,
                                                               &SpriteRendererClassInitialize, &SpriteRendererClassPostInitialize,
                                                               &SpriteRendererClassCleanup});
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kSpriteRendererType, label, mode)
{
    // Sprites neither cast nor receive shadows.
    m_PackedSettings &= ~(kRendererShadowCastingMask | kRendererReceiveShadows);
    m_TransformInfo.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Made for each renderer, whatever its draw mode, and registered at once so that a device
    // cleanup reaches its buffers from the start.
    m_OwnRenderData = TOLVA_NEW_ALIGNED(SpriteRenderData, label, 16)();
    AddSpriteRendererOwnedRenderData(m_OwnRenderData);
}

SpriteRenderer::~SpriteRenderer()
{
    // Normally done in MainThreadCleanup; a renderer deleted without it leaves nothing behind.
    if (m_GeometryJob.IsValid())
        WaitForJobCompletion(m_GeometryJob);
    if (m_OwnRenderData != nullptr)
    {
        // Out of the registry before the delete, or ReleaseSpriteRendererDeviceState would later
        // call into freed memory.
        RemoveOwnedRenderData(m_OwnRenderData);
        TOLVA_DELETE(m_OwnRenderData, GetMemoryLabel());
    }
}

void SpriteRenderer::MainThreadCleanup()
{
    // Leaving the sprite's user list comes first, so that the sprite no longer has this renderer
    // among its users while it is taken apart.
    m_Node.RemoveFromList();
    m_CachedSprite = nullptr;
    Super::MainThreadCleanup();
    // The job holds its own reference on the mesh it fills; wait so the record is not freed
    // under it.
    if (m_GeometryJob.IsValid())
        WaitForJobCompletion(m_GeometryJob);
    // With the handle cleared, the destructor does not wait a second time.
    m_GeometryJob = JobWaitHandle();
    if (m_OwnRenderData != nullptr)
    {
        RemoveOwnedRenderData(m_OwnRenderData);
        TOLVA_DELETE(m_OwnRenderData, GetMemoryLabel());
    }
}

void SpriteRenderer::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_DrawMode = kSpriteDrawModeSimple;
    m_AdaptiveModeThreshold = 0.5f;
    m_SpriteTileMode = kSpriteTileModeContinuous;
    // Kept equal to m_DrawMode, so that the next AwakeAfterLoad sees a change of mode only if one
    // came in after the reset.
    m_LastDrawMode = kSpriteDrawModeSimple;
    m_MaskInteraction = kSpriteMaskInteractionNone;
}

void SpriteRenderer::ResetWithDefaults()
{
    Super::ResetWithDefaults(); // one material slot
    SetMaterialAt(0, DefaultSpriteMaterial());
    // Going back to simple mode passes true to the refresh, which scales the transform to make up
    // for the different size.
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        m_DrawMode = kSpriteDrawModeSimple;
        RefreshRenderData(true);
    }
    // Replaces the size with the sprite's natural one. Without a sprite the size stays as it was.
    if (Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false))
        m_Size = SpriteWorldSize(*sprite);
}

void SpriteRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The order counts: the sprite must be cached before the size is taken from it and before
    // RefreshRenderData, which works on the cached sprite only.
    UpdateShaderProperties();
    UpdateCachedSprite(true);
    bool drawModeChanged = false;
    if ((mode & (1 | 2 | 4)) == 0)
    {
        // A sprite is there although none had been assigned before, so the renderer starts out at
        // that sprite's natural size instead of the stored one.
        if (!m_WasSpriteAssigned && m_CachedSprite != nullptr)
            m_Size = SpriteWorldSize(*m_CachedSprite);
        // m_LastDrawMode still has the mode from before the load, so a difference means that the
        // loaded data changed it. The line below the block then brings the two level.
        drawModeChanged = m_LastDrawMode != m_DrawMode;
    }
    m_LastDrawMode = m_DrawMode;
    WaitForGeometryJob();
    RefreshRenderData(drawModeChanged);
}

void SpriteRenderer::SetSprite(int32_t spriteInstanceID)
{
    if (spriteInstanceID == m_Sprite.GetInstanceID())
        return;
    Sprite* current = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    Sprite* next = ResolveReferenceAs<Sprite>(spriteInstanceID, false);
    // Only the step from no sprite to a sprite takes over the natural size; exchanging one sprite
    // for another keeps the size that was set. An ID that does not resolve to a loaded sprite
    // counts as none.
    if (current == nullptr && next != nullptr)
        m_Size = SpriteWorldSize(*next);
    m_Sprite.SetInstanceID(spriteInstanceID);
    OnSpriteChanged();
}

void SpriteRenderer::OnSpriteChanged()
{
    // The shader properties resolve the sprite themselves, but the refresh depends on the cached
    // pointer and so has to come last.
    UpdateShaderProperties();
    UpdateCachedSprite(true);
    RefreshRenderData(false);
}

void SpriteRenderer::UpdateCachedSprite(bool updateBounds)
{
    Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    // The same pointer is not enough to return early: a renderer that has dropped off its sprite's
    // user list must be added again.
    if (sprite == m_CachedSprite && (sprite == nullptr || m_Node.IsInList()))
        return;
    // The list node can be in one list at a time, so it leaves the old sprite's users before
    // joining the new one's.
    m_Node.RemoveFromList();
    m_CachedSprite = sprite;
    if (updateBounds)
    {
        // GetLocalBounds reads m_CachedSprite, so the new sprite has to be stored before this
        // call.
        m_TransformInfo.localBounds = GetLocalBounds(m_DrawMode);
        MarkTransformDataStale();
    }
    if (sprite != nullptr)
        sprite->AddUser(*this);
}

// Flipping mirrors the bounds about the pivot but does not regenerate geometry, because the
// mirroring is applied to the vertices when they are drawn.
void SpriteRenderer::SetFlipX(bool flip)
{
    m_FlipX = flip;
    m_TransformInfo.localBounds = GetLocalBounds(m_DrawMode);
    MarkTransformDataStale();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    m_FlipY = flip;
    m_TransformInfo.localBounds = GetLocalBounds(m_DrawMode);
    MarkTransformDataStale();
}

void SpriteRenderer::SetMaskInteraction(int32_t interaction)
{
    // Reaches drawing in two ways: as a shader property written here, and through the node's
    // record, from which the draw functions choose the stencil state.
    m_MaskInteraction = interaction;
    UpdateShaderProperties();
}

void SpriteRenderer::SetDrawMode(int32_t drawMode)
{
    if (drawMode == m_DrawMode)
        return;
    m_DrawMode = drawMode;
    // Recorded right away, so that a later AwakeAfterLoad does not take this change for a new one
    // and scale the transform again.
    m_LastDrawMode = drawMode;
    WaitForGeometryJob();
    RefreshRenderData(true);
}

void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    WaitForGeometryJob();
    // Passes false: the transform's scale is not adjusted, so the new size becomes visible.
    RefreshRenderData(false);
}

AABB SpriteRenderer::GetLocalBounds(int32_t drawMode) const
{
    const Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (drawMode == kSpriteDrawModeSimple)
        return sprite->GetBounds(Vector2f(0.0f, 0.0f), m_FlipX, m_FlipY);
    const float w = m_Size.x, h = m_Size.y;
    const float px = sprite->GetPivot().x, py = sprite->GetPivot().y;
    const float sx = m_FlipX ? -1.0f : 1.0f, sy = m_FlipY ? -1.0f : 1.0f;
    // Edges relative to the pivot. With width 4 and pivot 0.25 they are -1 and 3; flipped they are
    // 1 and -3, which is why the minimum and maximum are taken below.
    const float ax = -sx * px * w, bx = sx * (w - px * w);
    const float ay = -sy * py * h, by = sy * (h - py * h);
    // A depth of 0.1 to either side keeps the box from being flat.
    const Vector3f lo(std::min(ax, bx), std::min(ay, by), -0.1f);
    const Vector3f hi(std::max(ax, bx), std::max(ay, by), 0.1f);
    // Centre and half size: edges at -1 and 3 give centre 1 and extent 2.
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Scales the transform so that the sprite covers the same area in the new mode.
// m_TransformInfo.localBounds must still be those of the old mode, so this runs before they are
// recomputed.
void SpriteRenderer::KeepVisualSizeOnDrawModeChange()
{
    if (m_CachedSprite == nullptr || !IsFiniteAABB(m_TransformInfo.localBounds))
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f e = m_TransformInfo.localBounds.extent;
    const Vector3f next = GetLocalBounds(m_DrawMode).extent;
    // A zero size in the new mode would make the scale infinite.
    if (next.x == 0.0f || next.y == 0.0f)
        return;
    const Vector3f s = transform->GetLocalScale();
    // Old extent over new extent: with scale 3, an old extent of 1 and a new one of 2, the scale
    // becomes 1.5. Depth is left alone.
    transform->SetLocalScale(Vector3f(s.x * e.x / next.x, s.y * e.y / next.y, s.z));
}

// The base class lets the sheet go, and with it the sprite's texture and texel size, so they are
// written again at once.
void SpriteRenderer::ReleasePropertySheet()
{
    Super::ReleasePropertySheet();
    UpdateShaderProperties();
}

void SpriteRenderer::UpdateShaderProperties()
{
    // Runs before the sprite is cached again (awake, sprite change): resolve it here.
    const Sprite* sprite = ResolveReferenceAs<Sprite>(m_Sprite.GetInstanceID(), false);
    // Without a sprite the sheet keeps the values it has.
    if (sprite == nullptr)
        return;
    SpriteRendererPropertyNames& names = PropertyNames();
    ShaderPropertySheet& sheet = GetUniquePropertySheet();
    sheet.Reserve(3);
    const Texture2D* texture = sprite->GetRenderData().GetTexture();
    // Zeros and a default texture ID remain if the sprite has no texture, so values of an earlier
    // sprite are still overwritten. For texture data of 256 by 128, z and w become 256 and 128.
    Vector4f texel(0.0f, 0.0f, 0.0f, 0.0f);
    TextureID id;
    if (texture != nullptr)
    {
        id = texture->GetTextureID();
        texture->GetTexelSize(texel.x, texel.y);
        texel.z = float(texture->GetDataWidth());
        texel.w = float(texture->GetDataHeight());
    }
    sheet.SetTextureFromID(names.mainTex.index, id, kTexDim2D, 0);
    sheet.SetVector(names.mainTexTexelSize.index, texel);
    sheet.SetFloat(names.maskInteractionEnabled.index, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    // Computed after the last write, so that the hash covers the values just set.
    sheet.ComputeHash();
}

void SpriteRenderer::WaitForGeometryJob()
{
    if (m_GeometryJob.IsValid())
        WaitForJobCompletion(m_GeometryJob);
    // Clearing the handle matters beyond the wait: IsRenderDataReady takes a valid handle to mean
    // that geometry is still outstanding and sends the sprite to the main thread.
    m_GeometryJob = JobWaitHandle();
}

// Starts over with an empty object instead of clearing the old mesh. Nodes already prepared hold
// their own references on the old mesh and buffers and can still draw them. The wait comes first,
// since the job may still be writing.
void SpriteRenderer::ReplaceOwnRenderData()
{
    WaitForGeometryJob();
    RemoveOwnedRenderData(m_OwnRenderData);
    TOLVA_DELETE(m_OwnRenderData, GetMemoryLabel());
    m_OwnRenderData = TOLVA_NEW_ALIGNED(SpriteRenderData, GetMemoryLabel(), 16)();
    AddSpriteRendererOwnedRenderData(m_OwnRenderData);
}

SpriteTilingProperty SpriteRenderer::MakeTilingProperty() const
{
    SpriteTilingProperty property;
    // Without a sprite the receiver gets a default-constructed property.
    if (m_CachedSprite == nullptr)
        return property;
    const Sprite& sprite = *m_CachedSprite;
    const float ppu = sprite.GetPixelsToUnits();
    const Vector4f& border = sprite.GetBorder();
    // Borders are converted from pixels to units to match the sizes below: 16 pixels at 100 per
    // unit become 0.16.
    property.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
    property.pivot = sprite.GetPivot();
    // oldSize is the sprite's natural size, not the renderer's previous one; newSize is what the
    // renderer is set to.
    property.oldSize = SpriteWorldSize(sprite);
    property.newSize = m_Size;
    property.drawMode = m_DrawMode;
    property.adaptiveTiling = m_SpriteTileMode == kSpriteTileModeAdaptive;
    property.adaptiveTilingThreshold = m_AdaptiveModeThreshold;
    return property;
}

void SpriteRenderer::RefreshRenderData(bool drawModeChanged)
{
    Sprite* sprite = m_CachedSprite;
    if (!HasLiveTexture(sprite))
    {
        m_WasSpriteAssigned = false;
        // Geometry of an earlier sprite must not linger. The data is replaced only if it still has
        // vertices, so repeated refreshes without a sprite allocate nothing new.
        if (m_OwnRenderData != nullptr && m_OwnRenderData->GetSharedMeshData() != nullptr &&
            m_OwnRenderData->GetSharedMeshData()->GetVertexData().GetVertexCount() != 0)
            ReplaceOwnRenderData();
        return;
    }
    m_WasSpriteAssigned = true;
    // Has to come before the bounds are recomputed further down, since the scale correction
    // compares the old bounds with the new ones.
    if (drawModeChanged)
        KeepVisualSizeOnDrawModeChange();
    if (m_DrawMode != kSpriteDrawModeSimple && m_OwnRenderData != nullptr)
    {
        WaitForGeometryJob();
        const SpriteRenderData& source = sprite->GetRenderData();
        // Only the geometry is the renderer's own; the textures are taken over from the sprite.
        m_OwnRenderData->texture = source.texture;
        m_OwnRenderData->alphaTexture = source.alphaTexture;
        // The generator takes over the reference AcquireUniqueData hands out.
        SharedMeshData* mesh = m_OwnRenderData->AcquireUniqueData();
        if (mesh != nullptr)
            GenerateSlicedSpriteGeometry(m_GeometryJob, mesh, m_Size, m_DrawMode, m_SpriteTileMode == kSpriteTileModeAdaptive,
                                         *sprite, m_AdaptiveModeThreshold);
        // The buffers were made from the old geometry. PrepareRenderDataForDrawing updates them
        // once the job is done.
        m_OwnRenderData->InvalidateBuffers();
    }
    m_TransformInfo.localBounds = GetLocalBounds(m_DrawMode);
    MarkTransformDataStale();
    if (GameObject* go = GetGameObjectPtr())
    {
        // Sent last, when the new bounds are in place. The property lives on the stack and is
        // passed by address, so a receiver can use it only during the call.
        SpriteTilingProperty property = MakeTilingProperty();
        MessageData data;
        data.SetObject(TypeOf<SpriteTilingProperty>(), reinterpret_cast<Object*>(&property));
        go->SendMessageAny(kOnSpriteTilingPropertyChange, data);
    }
}

SpriteRenderData* SpriteRenderer::GetRenderDataForDrawing()
{
    // GetReadyRenderData looks at the own mesh's submeshes and index count, which the job may
    // still be writing, so the wait comes first. Simple mode does not read that mesh.
    if (m_CachedSprite != nullptr && m_DrawMode != kSpriteDrawModeSimple)
        WaitForGeometryJob();
    return GetReadyRenderData();
}

SpriteRenderData* SpriteRenderer::GetReadyRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    if (m_DrawMode != kSpriteDrawModeSimple && m_OwnRenderData != nullptr)
    {
        const SharedMeshData* mesh = m_OwnRenderData->GetSharedMeshData();
        // If the generated mesh has no indices or not exactly one submesh, the sprite's own data
        // below is used, so the sprite is drawn unsliced instead of not at all.
        if (mesh != nullptr && mesh->m_SubMeshes.size() == 1 && mesh->GetIndexCount() != 0)
            return m_OwnRenderData;
    }
    return &m_CachedSprite->GetRenderData();
}

bool SpriteRenderer::IsRenderDataReady() const
{
    if (m_CachedSprite == nullptr)
        return false;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return m_CachedSprite->IsRenderDataReady();
    const SpriteRenderData* own = m_OwnRenderData;
    // Tests only and never waits, because node jobs call it. Missing buffers, pending updates or
    // an outstanding geometry job each give false, and the sprite then goes to the main thread.
    return own != nullptr && own->GetMeshBuffers() != nullptr && own->GetMeshBuffers()->vertexFormat != nullptr &&
           !own->uvsDirty && !own->buffersDirty && !m_GeometryJob.IsValid();
}

bool SpriteRenderer::PrepareRenderDataForDrawing()
{
    // Having nothing to prepare counts as success; GetRenderDataForDrawing returns null in that
    // case.
    if (m_CachedSprite == nullptr)
        return true;
    if (m_DrawMode == kSpriteDrawModeSimple)
        return m_CachedSprite->PrepareRenderData(true);
    // The upload reads the mesh the job writes, so the job must have finished.
    WaitForGeometryJob();
    if (m_OwnRenderData != nullptr)
    {
        // The generator wrote the texture coordinates with the geometry.
        m_OwnRenderData->uvsDirty = false;
        m_OwnRenderData->UpdateBuffers();
    }
    return true;
}

int32_t SpriteRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeQueueEntry& entry)
{
    if (GetMaterialCount() >= 2)
    {
        LogMessageFormat(kLogWarning, __LINE__, kSpriteRendererMaterialsMessage,
                         GetGameObjectPtr() != nullptr ? GetGameObject().GetName() : "");
        return -1;
    }
    // The record has to outlive this call, so it needs the queue's scratch memory; without that no
    // node is made.
    if (entry.scratch == nullptr)
        return -1;
    PrepareRenderDataForDrawing();
    SpriteRenderData* renderData = GetRenderDataForDrawing();
    if (renderData == nullptr)
        return -1;
    SharedMeshData* mesh = renderData->AcquireData();
    if (mesh == nullptr)
        return -1;
    // The same demands as in FillNode, but without a warning. From here on each early return has
    // to give the mesh reference back.
    if (mesh->m_SubMeshes.size() != 1 || mesh->GetVertexData().GetVertexCount() == 0 || mesh->GetIndexCount() == 0)
    {
        mesh->Release();
        return -1;
    }
    const int32_t index = BaseRenderer::AddAsRenderNode(nodes, entry);
    if (index < 0)
    {
        mesh->Release();
        return index;
    }
    RenderNode& node = nodes[index];
    node.DisableProbes();
    void* room = entry.scratch->Allocate(sizeof(SpriteRenderNodeData));
    if (room == nullptr)
    {
        mesh->Release();
        return -1;
    }
    SpriteRenderNodeData* record = new (room) SpriteRenderNodeData();
    FillSpriteRenderNodeData(*record, *this, *renderData, mesh);
    // The single flags allow dynamic batching but do not ask for instancing, unlike the nodes
    // FillNode makes.
    SetSpriteRenderNodeCallbacks(node, record, kSpriteNodeSingleFlags, m_CachedSprite->GetSpriteID());
    return index;
}

// The names, the order and the alignment steps define the stored form of the renderer; changing
// one of them alters how existing data is read.
template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size", 0x200000);
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    transfer.Transfer(m_WasSpriteAssigned, "m_WasSpriteAssigned", 0x800001);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(SpriteRenderer)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)

void UpdateSpriteRendererTransforms(RendererUpdateJobData* data, uint32_t, const TransformAccess* transforms, uint64_t,
                                    uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        SpriteRenderer* renderer = go != nullptr ? go->QueryComponent<SpriteRenderer>() : nullptr;
        // Transforms without a game object or sprite renderer are passed over.
        if (renderer == nullptr)
            continue;
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        RendererTransformInfo& info = renderer->GetWritableTransformInfo();
        // The odd-negative-scale bit is of no use to sprites: they are drawn without culling.
        info.transformType = transform->GetTransformType() & ~4u;
        // The previous matrix moves on only once per frame. If frame 7 updates a renderer twice,
        // the first update saves the old world matrix and the second leaves it alone. A stamp of
        // -1 marks a renderer not updated yet, so it starts with equal matrices and shows no
        // motion.
        if (renderer->GetTransformFrameStamp() != data->frameIndex)
        {
            info.previousWorldMatrix = renderer->GetTransformFrameStamp() == -1 ? matrix : info.worldMatrix;
            renderer->SetTransformFrameStamp(data->frameIndex);
        }
        info.worldMatrix = matrix;
        AABB bounds;
        TransformAABB(info.localBounds, matrix, bounds);
        info.worldBounds = bounds;
        // The world bounds are kept twice, in the renderer and in the job data under its scene
        // handle, and both are written here so that they agree.
        data->BoundsOf(renderer->GetSceneHandle()) = bounds;
    }
}
