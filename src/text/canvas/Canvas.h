#pragma once
// UI::Canvas (class ID 223): the component that owns a tree of UI elements. Every
// UI::CanvasRenderer below it in the transform hierarchy draws through it. A canvas decides
// how its elements reach the screen (its render mode), drives the RectTransform of a root
// canvas so it covers the screen or sits in front of a camera, and carries the sorting values
// by which canvases are ordered. A canvas below another canvas is nested and, unless it
// overrides sorting, is batched and drawn as part of its parent.
#include <cstdint>
#include <set>
#include <vector>

#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/messages/CanvasMessages.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "text/canvas/CanvasBatching.h"
#include "text/canvas/CanvasGeometry.h"
#include "text/canvas/CanvasInstructions.h"

class Camera;
class MessageIdentifier;
class RectTransform;
struct TransformAccess;
template<> inline const char* ObjectReferenceField<Camera>::GetTypeString() { return "PPtr<Camera>"; }


namespace UI
{
inline constexpr int32_t kCanvasClassID = 223;
inline constexpr int32_t kCanvasSerializeVersion = 3;

enum CanvasRenderMode : int32_t
{
    OverlayMode = 0,
    CameraMode = 1,
    WorldMode = 2,
};


class Canvas : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
public:
    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void MainThreadCleanup() override;
    void WillDestroyGameObject() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Frees the batch results and sets both dirty flags.
    void ReleaseBatchData();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Hierarchy and sorting
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    Canvas& GetSortingRoot();
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The root canvas's mode, except that CameraMode without a resolving camera is OverlayMode.
    CanvasRenderMode GetRenderMode();
    int32_t GetStoredRenderMode() const { return m_RenderMode; }
    Camera* GetWorldCamera();
    int16_t GetSortingOrder() { return GetSortingRoot().m_SortingOrder; }
    int32_t GetSortingLayerID() { return GetSortingRoot().m_SortingLayerID; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    int8_t GetTargetDisplay() { return GetRootCanvas().m_TargetDisplay; }
    bool GetPixelPerfect();
    size_t GetRenderOrder() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }

    // ---- Property operations
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int16_t value);
    void SetSortingLayerID(int32_t id);
    // Plain stores of the serialized values (the script API's setters refine them).
    void SetRenderMode(int32_t mode);
    void SetWorldCameraInstanceID(int32_t id);
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    void SetTargetDisplay(int8_t display) { m_TargetDisplay = display; }
    void SetPixelPerfectValue(bool value) { m_PixelPerfect = value; }
    void SetAdditionalShaderChannels(int32_t flags) { m_AdditionalShaderChannelsFlag = flags; }
    void SetSortingBucketNormalizedSize(float value);

    // ---- Internal operations of the canvas parts
    void AddNestedCanvas(Canvas& child);
    void RemoveNestedCanvas(Canvas& child);
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    MinMaxAABB GetCanvasBounds();
    void UpdateParentCanvas();
    void UpdateCanvasRectTransform(bool placeInFrontOfCamera);
    void PlaceInFrontOfCamera();
    // The world-to-local matrix of the root canvas's transform into the instruction list.
    void RefreshCachedMatrix();
    void SetDirtyFlags(uint16_t flags) { m_Instructions.flags |= flags; }
    void SetBoundsDirtyUpwards();

    // ---- Instruction list and batch update
    CanvasInstructionList& GetInstructionList() { return m_Instructions; }
    // Waits for the batching jobs first.
    const CanvasBatchData& GetBatchData();
    CanvasBatchData& GetBatchDataNoWait() { return m_BatchData; }
    // The camera batch renderers made from this canvas's batches; they let go of the buffers
    // and sheets when the canvas goes.
    AssetUserList& GetBatchRenderers() { return m_BatchRenderers; }
    void WaitForBatchJobs();
    void CollectInstructions();
    void SortNestedCanvases();
    void AssignAbsoluteDepths();
    void UpdateBatches(bool updateRect);
    float GetCanvasAlpha() const { return m_CanvasAlpha; }
    float GetOrderOfAppearance() const { return m_OrderOfAppearance; }
    CanvasBatchSettings GetBatchSettings();
    // The renderers whose canvas this is (kept so that none points here after destruction).
    void AttachRenderer(CanvasRenderer& renderer) { m_AttachedRenderers.insert(&renderer); }
    void DetachRenderer(CanvasRenderer& renderer) { m_AttachedRenderers.erase(&renderer); }
    // Clears the instruction list (detaching every renderer handle).
    void ClearInstructions();

    // The transform-change systems of the canvas and its renderers (class start-up).
    static int32_t GetTransformSystem();
    static int32_t GetSiblingSystem();

private:
    friend class CanvasManager;
    void LinkIntoPlace();
    void UnlinkFromPlace();
    void RelinkForOverrideSorting();
    void BroadcastHierarchyChanged();
    void BroadcastDimensionsChanged();
    void SetTransformInterests(bool interested);
    float ComputeCanvasAlpha();
    void CollectFrom(Transform& transform, int32_t& placeholderCounter);
    void AppendPlaceholder(Canvas& nested);
    int32_t NumberDepths(int32_t counter);
    void CacheSortingLayerValue();

    // Serialized.
    int32_t m_RenderMode = WorldMode;
    ObjectReferenceField<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;

    // Runtime.
    CanvasInstructionList m_Instructions;
    CanvasBatchData m_BatchData;
    AssetUserList m_BatchRenderers;
    Canvas* m_ParentCanvas = nullptr;
    float m_OrderOfAppearance = -1.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    MinMaxAABB m_BoundsCache;
    bool m_BoundsDirty = true;
    int16_t m_SortingLayerValue = 0;
    bool m_BeingDestroyed = false;
    float m_PreviousPlaneDistance = 100.0f;
    bool m_PreviousPixelPerfect = false;
    bool m_PreviousOverrideSorting = false;
    float m_PreviousBucketSize = 0.0f;
    std::vector<Canvas*> m_NestedCanvases;
    bool m_InterestsRegistered = false;
    float m_CanvasAlpha = 1.0f;
    std::set<CanvasRenderer*> m_AttachedRenderers;
};

// The first canvas on the game object or an ancestor (enabled or not), null when none.
Canvas* FindCanvasInParents(GameObject& go);

// Every canvas on the game objects of the transforms: their parent canvas is looked up again.
void CanvasHierarchyChanged(const TransformAccess* entries, uint32_t count);
} // namespace UI
