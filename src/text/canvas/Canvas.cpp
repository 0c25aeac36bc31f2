/*
 * Keeps each UI canvas linked into the canvas tree and its transform sized for the display or
 * camera it is shown on. A canvas without a parent canvas, or one that overrides sorting, belongs
 * in the manager's list; the others belong in their parent's m_NestedCanvases. Hierarchy messages
 * and transform callbacks lead to UpdateParentCanvas, which moves a canvas between these places.
 * Settings such as render mode and scale are read from the root canvas, and changes are recorded
 * as dirty flags for later batch and instruction rebuilding. UpdateCanvasRectTransform drives the
 * root's rectangle, position and scale.
 */
#include "text/canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "objects/messages/MessageHandler.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "text/canvas/CanvasManager.h"
#include "text/canvas/CanvasRendering.h"
#include "text/canvas/CanvasRenderer.h"

namespace UI
{
namespace
{
// The system ids stay -1 until CanvasClassInit registers them, and whoever uses an id tests for
// that first.
int32_t gCanvasTransformSystem = -1;  // kinds 0-2
int32_t gCanvasSiblingSystem = -1;    // kind 5
int32_t gCanvasHierarchySystem = -1;

// The floor the setters apply. It keeps the divisions by m_ScaleFactor in
// UpdateCanvasRectTransform away from zero and negative values.
constexpr float kMinScaleFactor = 0.0001f;
// The higher floor of CheckConsistency: a factor set to 0 is held at 0.0001 by the setter and
// becomes 0.001 there.
constexpr float kConsistentScaleFactor = 0.001f;

// Runs for a canvas that BroadcastHierarchyChanged reaches. Instructions are marked dirty across
// the whole canvas forest, since a moved canvas can change the instructions of canvases elsewhere
// in it; relinking is done for the receiver alone.
void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    Canvas& canvas = *static_cast<Canvas*>(receiver);
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        // Depth-first walk with its own stack, starting from a copy of the manager's list.
        // Overriding canvases are absent from their parent's nested list, so they are reached as
        // starting points of their own.
        std::vector<Canvas*> stack(manager->GetCanvases().begin(), manager->GetCanvases().end());
        while (!stack.empty())
        {
            Canvas* c = stack.back();
            stack.pop_back();
            c->SetDirtyFlags(kCanvasInstructionsDirty);
            stack.insert(stack.end(), c->GetNestedCanvases().begin(), c->GetNestedCanvases().end());
        }
    }
    if (canvas.IsAddedToManager())
    {
        // The parent link comes first: RefreshCachedMatrix climbs the links to the root, and with
        // the old parent it would store the old root's matrix.
        canvas.UpdateParentCanvas();
        canvas.RefreshCachedMatrix();
        canvas.SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
    }
}

void CanvasClassInit()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage,
                                                nullptr);
    // The hooks reach the manager, so it exists before they are installed.
    CreateCanvasManager();
    InstallCanvasHooks();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        // The mask has one bit for each change kind, so this one system hears of position,
        // rotation and scale, while sibling order gets a separate system and can be told apart.
        gCanvasTransformSystem =
            dispatch->RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) | (1u << kInterestScale));
        gCanvasSiblingSystem = dispatch->RegisterSystem(1u << kInterestSiblingOrder);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        gCanvasHierarchySystem = hierarchy->RegisterSystem(kHierarchyReparented, &CanvasHierarchyChanged);
}

void CanvasClassCleanup()
{
    // The hooks reach the manager, so they are removed before it is destroyed, the reverse of the
    // order in CanvasClassInit.
    RemoveCanvasHooks();
    DestroyCanvasManager();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        if (gCanvasTransformSystem >= 0)
            dispatch->UnregisterSystem(gCanvasTransformSystem);
        if (gCanvasSiblingSystem >= 0)
            dispatch->UnregisterSystem(gCanvasSiblingSystem);
    }
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        if (gCanvasHierarchySystem >= 0)
            hierarchy->UnregisterSystem(gCanvasHierarchySystem);
    // Back to -1, so SetTransformInterests skips the unregistered systems and a later class init
    // starts afresh.
    gCanvasTransformSystem = gCanvasSiblingSystem = gCanvasHierarchySystem = -1;
}

// Null when the component has no transform or has a plain Transform; callers must handle both.
RectTransform* RectTransformOf(const Tolva::Component& component)
{
    Transform* t = component.QueryTransform();
    return t != nullptr && t->IsDerivedFrom(TypeOf<RectTransform>()) ? static_cast<RectTransform*>(t) : nullptr;
}

bool SameVector(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The local scale that gives the transform the world scale (s, s, s): under a scaled parent
// transform it makes up for the parent's scale.
Vector3f LocalScaleForWorldScale(const Transform& transform, float s)
{
    const Transform* parent = transform.GetParent();
    if (parent == nullptr)
        return Vector3f(s, s, s);
    const Vector3f p = parent->GetLossyScale();
    // Axis by axis: for s = 2 under a parent with a world scale of 4 the local scale is 0.5. An
    // axis the parent scales to zero cannot be made up for, so it takes s itself instead of
    // dividing by zero.
    return Vector3f(p.x != 0.0f ? s / p.x : s, p.y != 0.0f ? s / p.y : s, p.z != 0.0f ? s / p.z : s);
}
} // namespace

int32_t Canvas::GetTransformSystem()
{
    return gCanvasTransformSystem;
}

int32_t Canvas::GetSiblingSystem()
{
    return gCanvasSiblingSystem;
}

void Canvas::RegisterClass()
{
    ObjectClassDescription description{"Canvas", "UI", kCanvasClassID, false, false, &CanvasClassInit, nullptr, &CanvasClassCleanup};
    description.module = "UI";
    RegisterObjectClass<Canvas>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Canvas)

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kCanvasSerializeVersion);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
    if constexpr (TransferFunction::kIsConverting)
    {
        // Data of version 2 or older gets these three channels whatever was read above, so this
        // has to stay after the field's own transfer.
        if (transfer.IsVersionSmallerOrEqual(2))
            m_AdditionalShaderChannelsFlag = kCanvasChannelUV1 | kCanvasChannelNormal | kCanvasChannelTangent;
    }
    if constexpr (TransferFunction::kIsReading)
    {
        // Values that are not finite would reach the camera placement and the depth grid.
        if (!std::isfinite(m_PlaneDistance))
            m_PlaneDistance = 100.0f;
        if (!std::isfinite(m_SortingBucketNormalizedSize))
            m_SortingBucketNormalizedSize = 0.0f;
    }
}

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The instructions keep a pointer back to this canvas, so it is valid only while the canvas
    // stays at this address.
    m_Instructions.owner = this;
}

Canvas::~Canvas() = default;

// ---- Hierarchy and sorting

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

// Like GetRootCanvas, but stops at the first canvas that overrides sorting, starting with this
// one. The sorting setters accept a value only when the result is the canvas itself.
Canvas& Canvas::GetSortingRoot()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

// The root's camera, looked up by instance ID at each call, so a destroyed camera or an object of
// another type gives null and not a stale pointer.
Camera* Canvas::GetWorldCamera()
{
    Object* o = PPtrToObject(GetRootCanvas().m_Camera.GetInstanceID());
    return o != nullptr && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

// The mode in effect, which can differ from the stored one. The root's setting counts, CameraMode
// without a camera falls back to OverlayMode, and a stored value that is neither of those two is
// treated as WorldMode.
CanvasRenderMode Canvas::GetRenderMode()
{
    Canvas& root = GetRootCanvas();
    const int32_t mode = root.m_RenderMode;
    if (mode == CameraMode)
        return root.GetWorldCamera() != nullptr ? CameraMode : OverlayMode;
    return mode == OverlayMode ? OverlayMode : WorldMode;
}

// The setting is inherited: the nearest canvas with m_OverridePixelPerfect decides, or else the
// root.
bool Canvas::GetPixelPerfect()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

size_t Canvas::GetRenderOrder() const
{
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRenderOrder(*this) : 0;
}

// ---- Property operations

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, kMinScaleFactor);
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The rectangle is brought up to date before the broadcast, so receivers already read the new
    // size. False leaves the canvas where it stands in front of its camera.
    root.UpdateCanvasRectTransform(false);
    root.BroadcastDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    value = std::max(value, kMinScaleFactor);
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastDimensionsChanged();
}

void Canvas::SetOverrideSorting(bool value)
{
    // Without a parent canvas there is nothing to override, and RelinkForOverrideSorting uses
    // m_ParentCanvas unchecked.
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    // The remembered value follows at once, so the comparison in AwakeAfterLoad does not relink
    // the canvas a second time for this change.
    m_PreviousOverrideSorting = value;
    RelinkForOverrideSorting();
}

// Moves the canvas between its parent's nested list and the manager. Call it with a non-null
// m_ParentCanvas and after m_OverrideSorting has its new value; the parent link itself stays as it
// is.
void Canvas::RelinkForOverrideSorting()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr && IsAddedToManager())
            manager->AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(*this);
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    BroadcastHierarchyChanged();
    RefreshCachedMatrix();
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

void Canvas::SetSortingOrder(int16_t value)
{
    // A nested canvas that does not override sorting takes its order from its sorting root, so a
    // value given to it is dropped.
    if (&GetSortingRoot() != this)
        return;
    m_SortingOrder = value;
    if (GetRenderMode() == OverlayMode)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == OverlayMode || &GetSortingRoot() != this)
        return;
    TagManager* tags = GetTagManager();
    // An unknown layer falls back to layer 0. With no tag manager to ask, 0 is the only id
    // accepted, so 7 would become 0.
    if (tags == nullptr ? id != 0 : !tags->IsSortingLayerUniqueIDValid(uint32_t(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    CacheSortingLayerValue();
}

// Keeps the layer's value beside its id, so the tag manager need not be asked at each use. It must
// run again whenever m_SortingLayerID changes, by the setter or by loading.
void Canvas::CacheSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    m_SortingLayerValue = tags != nullptr ? int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID))) : 0;
}

void Canvas::SetRenderMode(int32_t mode)
{
    m_RenderMode = mode;
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

void Canvas::SetWorldCameraInstanceID(int32_t id)
{
    m_Camera.SetInstanceID(id);
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

void Canvas::SetSortingBucketNormalizedSize(float value)
{
    if (std::isnan(value))
        return;
    m_SortingBucketNormalizedSize = std::clamp(value, 0.0f, 1.0f);
    SetDirtyFlags(kCanvasBatchesDirty);
}

// ---- Internal operations

void Canvas::AddNestedCanvas(Canvas& child)
{
    // A canvas is listed once at most, so a repeated link does no harm, and removing one entry
    // unlinks it fully.
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &child) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(&child);
    SetDirtyFlags(kCanvasInstructionsDirty);
}

void Canvas::RemoveNestedCanvas(Canvas& child)
{
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &child);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    SetDirtyFlags(kCanvasInstructionsDirty);
    // Done even when the child was not in the list. The manager then holds no pending renderers of
    // a canvas that is leaving its place.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->DropPendingRenderers(child);
}

// The box around this canvas's batches and those of its nested canvases, recomputed only after
// SetBoundsDirtyUpwards. Overriding canvases are not in the nested list and so do not enlarge it.
MinMaxAABB Canvas::GetCanvasBounds()
{
    if (!m_BoundsDirty)
        return m_BoundsCache;
    // The bounds belong to the batch data, so they are read only after its pending work has
    // finished.
    m_BatchData.Wait();
    MinMaxAABB bounds = m_BatchData.bounds;
    for (Canvas* nested : m_NestedCanvases)
    {
        const MinMaxAABB b = nested->GetCanvasBounds();
        for (int i = 0; i < 3; ++i)
        {
            bounds.min[i] = std::min(bounds.min[i], b.min[i]);
            bounds.max[i] = std::max(bounds.max[i], b.max[i]);
        }
    }
    m_BoundsCache = bounds;
    m_BoundsDirty = false;
    return bounds;
}

// The ancestors are marked too, since their cached boxes enclose this one; marking only this
// canvas would leave them answering with old bounds.
void Canvas::SetBoundsDirtyUpwards()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

Canvas* FindCanvasInParents(GameObject& go)
{
    return static_cast<Canvas*>(FindComponentInParents(go, TypeOf<Canvas>()));
}

// Finds the nearest usable canvas above this one and relinks if it is not the current parent. When
// the parent is unchanged it returns early, which makes repeated calls cheap.
void Canvas::UpdateParentCanvas()
{
    Canvas* found = nullptr;
    Transform* t = QueryTransform();
    // The search starts at the parent transform, so a canvas on this canvas's own object is not
    // taken for its parent.
    Transform* from = t != nullptr ? t->GetParent() : nullptr;
    while (from != nullptr)
    {
        GameObject* go = from->GetGameObjectPtr();
        Canvas* candidate = go != nullptr ? FindCanvasInParents(*go) : nullptr;
        if (candidate == nullptr)
            break;
        GameObject* owner = candidate->GetGameObjectPtr();
        // A canvas being destroyed, or one that is inactive and not in the manager, is passed
        // over, and the search goes on above it. With canvases A > B > C and B being destroyed, C
        // is linked to A.
        if ((owner->IsActive() || candidate->IsAddedToManager()) && !candidate->m_BeingDestroyed && candidate != this)
        {
            found = candidate;
            break;
        }
        Transform* ct = candidate->QueryTransform();
        from = ct != nullptr ? ct->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas)
        return;
    SetBoundsDirtyUpwards();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetBoundsDirtyUpwards();
    if (found != nullptr)
        found->SetBoundsDirtyUpwards();
    // UnlinkFromPlace decides where the canvas is listed from the old m_ParentCanvas, and
    // LinkIntoPlace from the new one. Assigning the link before unlinking would leave an entry in
    // the old place.
    UnlinkFromPlace();
    m_ParentCanvas = found;
    LinkIntoPlace();
}

void Canvas::UnlinkFromPlace()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveNestedCanvas(*this);
    }
}

// Uses the same condition as UnlinkFromPlace. The two must stay matched, or a canvas would be
// added to one list and removed from the other.
void Canvas::LinkIntoPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(*this);
    }
}

// Caches the root's world-to-local matrix, not this canvas's own, so it must run again after the
// root or its transform changes.
void Canvas::RefreshCachedMatrix()
{
    Transform* t = GetRootCanvas().QueryTransform();
    m_Instructions.rootMatrix = t != nullptr ? t->GetWorldToLocalMatrix() : Matrix4x4f();
}

void Canvas::BroadcastHierarchyChanged()
{
    if (Transform* t = QueryTransform())
    {
        MessageData data;
        t->BroadcastMessageAny(kOnCanvasHierarchyChanged, data);
    }
}

void Canvas::BroadcastDimensionsChanged()
{
    if (Transform* t = QueryTransform())
    {
        MessageData data;
        t->BroadcastMessageAny(kOnRectTransformDimensionsChange, data);
    }
}

// Fits a root canvas to its display or camera, then visits the nested canvases. The stored mode
// opens the block and the effective mode steers it, so CameraMode without a camera is laid out as
// an overlay.
void Canvas::UpdateCanvasRectTransform(bool placeInFrontOfCamera)
{
    RectTransform* rect = RectTransformOf(*this);
    if ((m_RenderMode == OverlayMode || m_RenderMode == CameraMode) && rect != nullptr && m_ParentCanvas == nullptr)
    {
        const Vector2f zero(0.0f, 0.0f);
        // Both anchors at zero make the size delta the rectangle's actual size, on which the size
        // set below relies.
        if (rect->GetAnchorMinRaw() != zero)
            rect->SetAnchorMin(zero);
        if (rect->GetAnchorMaxRaw() != zero)
            rect->SetAnchorMax(zero);
        rect->SetPivot(Vector2f(0.5f, 0.5f));
        const CanvasRenderMode mode = GetRenderMode();
        float w = 0.0f, h = 0.0f, s = m_ScaleFactor;
        Camera* camera = GetWorldCamera();
        if (mode == CameraMode && camera != nullptr)
        {
            const Rectf viewport = camera->GetScreenViewportRect();
            w = viewport.width;
            h = viewport.height;
            float unitsPerPixel = 1.0f;
            if (h != 0.0f && !std::isnan(h))
            {
                // World units covered by one pixel at the canvas. An orthographic size of 5 on
                // 1000 pixels gives 2 * 5 / 1000 = 0.01. In perspective the visible height is
                // taken at m_PlaneDistance: 60 degrees at distance 100 give about 115.5 units, or
                // 0.107 per pixel for 1080 pixels.
                if (camera->GetOrthographic())
                    unitsPerPixel = 2.0f * camera->GetOrthographicSize() / h;
                else
                    unitsPerPixel = 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f / 360.0f * 2.0f * 3.1415927f) / h;
            }
            s = unitsPerPixel * m_ScaleFactor;
        }
        else
        {
            GetCanvasDisplaySize(m_TargetDisplay, w, h);
        }
        // The size is in canvas units and the scale turns them back into pixels: 1920 x 1080 with
        // a factor of 2 gives a 960 x 540 rectangle scaled by 2.
        const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
        if (rect->GetSizeDeltaRaw() != size)
            rect->SetSizeDelta(size);
        if (mode == CameraMode)
        {
            if (!SameVector(rect->GetLocalScale(), Vector3f(s, s, s)))
                rect->SetLocalScale(Vector3f(s, s, s));
            if (placeInFrontOfCamera)
                PlaceInFrontOfCamera();
        }
        else
        {
            // An overlay is centred on half the pixel size, with one world unit per pixel, so its
            // lower left corner lies at the world's origin.
            Vector3f target(w * 0.5f, h * 0.5f, 0.0f);
            if (Transform* parent = rect->GetParent())
                target = parent->InverseTransformPoint(target);
            const Vector2f anchored = rect->GetAnchoredPositionRaw();
            const float dx = target.x - anchored.x, dy = target.y - anchored.y;
            // The distance is compared squared, so shifts of up to 0.0001 units are not written.
            if (dx * dx + dy * dy > 1e-8f)
                rect->SetAnchoredPosition(Vector2f(target.x, target.y));
            rect->SetPositionAndRotation(Vector3f(w * 0.5f, h * 0.5f, 0.0f), Quaternionf::identity());
            const Vector3f scale = LocalScaleForWorldScale(*rect, s);
            if (!SameVector(rect->GetLocalScale(), scale))
                rect->SetLocalScale(scale);
        }
    }
    // A copy, so the loop stays valid if an update relinks canvases and changes m_NestedCanvases.
    const std::vector<Canvas*> nested = m_NestedCanvases;
    for (Canvas* c : nested)
        c->UpdateCanvasRectTransform(true);
}

void Canvas::PlaceInFrontOfCamera()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != CameraMode)
        return;
    Camera* camera = GetWorldCamera();
    Transform* own = QueryTransform();
    Transform* cameraTransform = camera != nullptr ? camera->QueryTransform() : nullptr;
    // A camera below the canvas would move along with it, so each placement would push both
    // further away; such a canvas is left where it is.
    if (own == nullptr || cameraTransform == nullptr || cameraTransform->IsChildOf(own))
        return;
    Vector3f cameraPosition;
    Quaternionf cameraRotation;
    cameraTransform->GetPositionAndRotation(cameraPosition, cameraRotation);
    // The offset is turned by the camera's rotation: an unrotated camera at (0, 0, -10) with a
    // plane distance of 100 puts the canvas at (0, 0, 90).
    const Vector3f target = cameraPosition + RotateVectorByQuat(cameraRotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    Vector3f position;
    Quaternionf rotation;
    own->GetPositionAndRotation(position, rotation);
    if (!SameVector(position, target))
        own->SetPosition(target);
    if (!(rotation.x == cameraRotation.x && rotation.y == cameraRotation.y && rotation.z == cameraRotation.z &&
          rotation.w == cameraRotation.w))
        own->SetRotation(cameraRotation);
}

// ---- Life cycle

void Canvas::SetTransformInterests(bool interested)
{
    Transform* t = QueryTransform();
    if (t == nullptr || interested == m_InterestsRegistered)
        return;
    t->EnsureHierarchy();
    const TransformAccess access = t->GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    // Recorded only once a hierarchy exists, so a call that returned above can be repeated later
    // and still take effect.
    m_InterestsRegistered = interested;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
    {
        if (gCanvasTransformSystem >= 0)
            dispatch->SetSystemInterested(access.hierarchy, access.index, gCanvasTransformSystem, interested);
        if (gCanvasSiblingSystem >= 0)
            dispatch->SetSystemInterested(access.hierarchy, access.index, gCanvasSiblingSystem, interested);
    }
    if (gCanvasHierarchySystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(access.hierarchy, access.index, gCanvasHierarchySystem, interested);
}

// Enters the manager as if it had no parent; the broadcast's handler then runs UpdateParentCanvas,
// which moves the canvas into a parent's nested list if it finds one.
void Canvas::AddToManager()
{
    SetTransformInterests(true);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(*this);
    m_BeingDestroyed = false;
    const int32_t id = GetInstanceID();
    BroadcastHierarchyChanged();
    // Receivers of the broadcast may destroy this canvas. The ID was saved beforehand because no
    // member may be touched once the object is gone.
    if (PPtrToObject(id) == nullptr)
        return;
    RefreshCachedMatrix();
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

void Canvas::RemoveFromManager()
{
    // Has to precede the clearing of m_ParentCanvas, which tells it whether the canvas is listed
    // in the manager or under a parent.
    UnlinkFromPlace();
    const int32_t id = GetInstanceID();
    BroadcastHierarchyChanged();
    if (PPtrToObject(id) == nullptr)
        return;
    m_ParentCanvas = nullptr;
    ClearInstructions();
    SetTransformInterests(false);
}

void Canvas::WillDestroyGameObject()
{
    Super::WillDestroyGameObject();
    // Set before the broadcast, so canvases below skip this one in UpdateParentCanvas and attach
    // to a canvas further up.
    m_BeingDestroyed = true;
    BroadcastHierarchyChanged();
}

void Canvas::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    ClearInstructions();
    ReleaseBatchData();
    // Nothing may keep pointing here: the manager, the parent's nested list, the nested
    // canvases' parent links and the renderers' canvas links.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveCanvas(*this);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveNestedCanvas(*this);
    m_ParentCanvas = nullptr;
    // The list is copied and emptied first, so adding the children to the manager cannot disturb
    // the loop. Children still in use become roots; the others only lose their parent link.
    const std::vector<Canvas*> nested = m_NestedCanvases;
    m_NestedCanvases.clear();
    for (Canvas* child : nested)
        if (child->m_ParentCanvas == this)
        {
            child->m_ParentCanvas = nullptr;
            if (child->IsAddedToManager())
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->AddCanvas(*child);
        }
    // Overriding canvases keep a parent link without being in the nested list, so the loop above
    // misses them; they are found through the manager.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* c : manager->GetCanvases())
            if (c->m_ParentCanvas == this)
                c->m_ParentCanvas = nullptr;
    // A copy again, as SetCanvas may change the set of attached renderers while the loop runs.
    const std::vector<CanvasRenderer*> renderers(m_AttachedRenderers.begin(), m_AttachedRenderers.end());
    for (CanvasRenderer* renderer : renderers)
        renderer->SetCanvas(nullptr);
}

void Canvas::ReleaseBatchData()
{
    // The batch renderers are told before the data is released, so they can let go of what they
    // hold from it.
    NotifyListenersAndClear(m_BatchRenderers, kAssetsReleasedNotification);
    m_BatchData.Release();
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

void Canvas::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
    const int32_t m = int32_t(mode);
    // Only a canvas in use is fitted, with its rectangle set before the broadcast so that
    // receivers see the final size.
    if ((m & 5) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged();
    }
    if ((m & 13) != 0)
        CacheSortingLayerValue();
    if ((m & 3) != 0)
    {
        // Records the loaded values as the starting point without reacting to them. The
        // comparisons below then respond only to fields that were changed directly, past the
        // setters.
        m_PreviousOverrideSorting = m_OverrideSorting;
        m_PreviousPixelPerfect = m_PixelPerfect;
        m_PreviousPlaneDistance = m_PlaneDistance;
        m_PreviousBucketSize = m_SortingBucketNormalizedSize;
    }
    if ((m & 16) != 0)
    {
        if (m_PlaneDistance != m_PreviousPlaneDistance)
        {
            m_PreviousPlaneDistance = m_PlaneDistance;
            if (m_ParentCanvas == nullptr)
            {
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->SortCanvases();
                SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
            }
        }
        if (m_PixelPerfect != m_PreviousPixelPerfect)
        {
            m_PreviousPixelPerfect = m_PixelPerfect;
            BroadcastDimensionsChanged();
        }
        if (m_OverrideSorting != m_PreviousOverrideSorting)
        {
            m_PreviousOverrideSorting = m_OverrideSorting;
            if (m_ParentCanvas != nullptr)
                RelinkForOverrideSorting();
        }
        // A value written straight into the field has not been through the setter's clamp, so 1.5
        // is brought to 1 here before it is compared.
        m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
        if (m_SortingBucketNormalizedSize != m_PreviousBucketSize)
        {
            m_PreviousBucketSize = m_SortingBucketNormalizedSize;
            SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, kConsistentScaleFactor);
    if (m_ParentCanvas != nullptr)
    {
        CanvasManager* manager = GetCanvasManagerPtr();
        const auto& siblings = m_ParentCanvas->m_NestedCanvases;
        // The override flag may have been changed without relinking, so the parent's actual list
        // is checked against it. An overriding canvas must not be listed there and any other
        // nested canvas must be; a mismatch is put right in either direction.
        const bool nestedNow = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (m_OverrideSorting && nestedNow)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            if (manager != nullptr && IsAddedToManager())
                manager->AddCanvas(*this);
        }
        else if (!m_OverrideSorting && !nestedNow)
        {
            if (manager != nullptr)
                manager->RemoveCanvas(*this);
            m_ParentCanvas->AddNestedCanvas(*this);
        }
    }
    if (GetRenderMode() == OverlayMode)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
    if (GameObject* go = GetGameObjectPtr())
        if (RectTransformOf(*this) == nullptr)
            AddComponentByClassName(*go, "RectTransform", nullptr);
    SetDirtyFlags(kCanvasBatchesDirty | kCanvasInstructionsDirty);
}

// Called with the transforms that were reparented. Canvas IDs are gathered first and looked up
// again one by one, so a canvas that disappears during the relinking is skipped. An ID listed
// twice is harmless: the second call finds the parent unchanged and returns.
void CanvasHierarchyChanged(const TransformAccess* entries, uint32_t count)
{
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* t = entries[i].hierarchy->transforms[entries[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        for (int c = 0; c < go->GetComponentCount(); ++c)
            if (go->GetComponentAtIndex(c).Is<Canvas>())
                ids.push_back(go->GetComponentAtIndex(c).GetInstanceID());
    }
    for (int32_t id : ids)
        if (Object* o = PPtrToObject(id))
        {
            Canvas* canvas = static_cast<Canvas*>(o);
            if (canvas->IsAddedToManager())
                canvas->UpdateParentCanvas();
        }
}
} // namespace UI
