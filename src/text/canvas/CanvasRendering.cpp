/*
 * Carries the canvases through a frame: it refreshes root rectangles, places camera canvases,
 * updates batches and then emits those batches by one of two paths. Overlay canvases are drawn
 * straight to the device through DrawCanvasOverlay and DrawBatch, while the other render modes
 * become renderers in a camera's list through SubmitCanvas and SubmitBatch. Both paths only read
 * what the last batch update left, so that update has to come first, and both recurse into nested
 * canvases at the batches that mark their place. Loops over the canvases hold instance IDs rather
 * than pointers and look each one up again, because a step may destroy canvases.
 */
#include "text/canvas/CanvasRendering.h"

#include <algorithm>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/scene/CanvasBatchIntermediateRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/PlayerShell.h"
#include "player/platform/ScreenManager.h"
#include "shaders/material/Material.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasManager.h"
#include "text/fonts/FontServices.h"

namespace UI
{
namespace
{
// The kind of camera that renders without the canvases' placement and batch update.
constexpr int32_t kCameraTypeWithoutCanvasUpdate = 4;
constexpr uint32_t kClearStencil = 4;

// A copy of the list: hooks call out to code that may add or remove canvases.
std::vector<int32_t> ListedCanvasIDs()
{
    std::vector<int32_t> ids;
    // Without a manager the list is empty, so the callers' loops do nothing.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* c : manager->GetCanvases())
            ids.push_back(c->GetInstanceID());
    return ids;
}

// Gives null when the ID no longer leads to a canvas, which is how callers skip one destroyed
// since the IDs were copied.
Canvas* CanvasByID(int32_t id)
{
    Object* o = PPtrToObject(id);
    return o != nullptr && o->Is<Canvas>() ? static_cast<Canvas*>(o) : nullptr;
}

// The value lives in the shared default pass context until the next call, so each path sets its
// own: 4 when canvases are submitted to cameras, 8 when a display is prepared for overlays.
void SetGUIZTestMode(float mode)
{
    static const int32_t name = GetPropertyID(kGUIZTestModeName);
    GetDefaultPassContext().properties.SetFloat(name, mode);
}

// A sub-batch clips when its sheet holds a nonzero _UseClipRect; a missing sheet or a missing
// property counts as no clipping.
bool SubBatchClips(const CanvasSubBatch& sub)
{
    static const int32_t useClipRect = GetPropertyID("_UseClipRect");
    if (sub.sheet == nullptr)
        return false;
    const int32_t index = sub.sheet->FindProperty(useClipRect, kShaderPropFloat);
    return index >= 0 && sub.sheet->GetFloat(index) != 0.0f;
}

// One clipping sub-batch is enough, because the clip keyword is switched on the material for the
// whole batch and not for single sub-batches.
bool BatchClips(const CanvasBatchData& data, const CanvasBatch& batch)
{
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
        if (SubBatchClips(data.subBatchPool[size_t(batch.firstSubBatch + s)]))
            return true;
    return false;
}

DrawBuffersRange RangeOf(const CanvasSubBatch& sub)
{
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstIndex = uint32_t(sub.range.firstIndex);
    range.indexCount = uint32_t(sub.range.indexCount);
    // The sub-batch's first vertex becomes the base vertex, so its indices count from its own
    // start: with firstVertex 100, index 3 fetches vertex 103.
    range.baseVertex = uint32_t(sub.range.firstVertex);
    range.vertexCount = uint32_t(sub.range.vertexCount);
    return range;
}

// Nested canvases also take the root's matrix, not their own. A root without a transform gives the
// default matrix, the same one the overlay path sets for view and world.
Matrix4x4f RootLocalToWorld(Canvas& canvas)
{
    Transform* t = canvas.GetRootCanvas().QueryTransform();
    return t != nullptr ? t->GetLocalToWorldMatrix() : Matrix4x4f();
}

// Draws every pass of the batch's material, and within a pass every sub-batch. A batch whose
// material is gone draws nothing.
void DrawBatch(GfxDevice& device, const CanvasBatchData& data, const CanvasBatch& batch)
{
    Object* o = PPtrToObject(batch.materialID);
    Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
    if (material == nullptr)
        return;
    static const core::string clipKeyword(kUIClipRectKeyword, kMemString);
    // The keyword is set or cleared for each batch, since batches with and without clipping may
    // share a material. It has to happen before SetPass, which binds the material's state for the
    // draw.
    if (BatchClips(data, batch))
        material->EnableKeyword(clipKeyword);
    else
        material->DisableKeyword(clipKeyword);
    ShaderPassContext& context = GetDefaultPassContext();
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        // A negative result means the pass could not be set, so only that pass is left out.
        if (material->SetPass(pass, context, -1) < 0)
            continue;
        if (data.buffers == nullptr)
            continue;
        VertexStreamSource stream;
        stream.buffer = data.buffers->vertexBuffer;
        stream.stride = data.stride;
        for (int32_t s = 0; s < batch.subBatchCount; ++s)
        {
            const CanvasSubBatch& sub = data.subBatchPool[size_t(batch.firstSubBatch + s)];
            // Sheet values differ between sub-batches of one pass, so they are applied after
            // SetPass and right before the draw that needs them.
            if (sub.sheet != nullptr)
                device.SetShaderPropertiesCopied(*sub.sheet);
            const DrawBuffersRange range = RangeOf(sub);
            // Indices are 16 bits wide, so a sub-batch can reach at most 65536 vertices from its
            // base vertex.
            device.DrawBuffers(data.buffers->indexBuffer, kGfxIndexFormat16, &stream, 1, &range, 1, data.declaration);
        }
    }
}

// Draws a canvas's batches in order, back to front as they are listed, and descends into a nested
// canvas where a marker batch stands. Markers are paired with nested canvases by position: the
// first marker takes nested[0], the second nested[1], so both sequences must keep the same order.
void DrawCanvasOverlay(GfxDevice& device, Canvas& canvas)
{
    // The next call reads the batch data without waiting, so the jobs that may still be writing it
    // have to end here.
    canvas.WaitForBatchJobs();
    const CanvasBatchData& data = canvas.GetBatchDataNoWait();
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    // Without batches there are no markers to place the nested canvases, so they are drawn one
    // after another in list order.
    if (data.batches.empty())
    {
        for (Canvas* c : nested)
            DrawCanvasOverlay(device, *c);
        return;
    }
    size_t nextNested = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nestedCanvas != 0)
        {
            // A nested canvas disabled since the batch update leaves its batch with nothing
            // to draw.
            if (nextNested < nested.size())
                DrawCanvasOverlay(device, *nested[nextNested++]);
            continue;
        }
        float w, h;
        GetCanvasDisplaySize(canvas.GetTargetDisplay(), w, h);
        Matrix4x4f ortho;
        // Maps display pixels to clip space: on a 1920 by 1080 display, x = 960 lands at 0 and y =
        // 1080 at 1.
        ortho.SetOrtho(0.0f, w, 0.0f, h, -1000.0f, 1000.0f);
        Matrix4x4f projection;
        // The root's matrix is folded into the projection, which is why view and world are set to
        // default matrices below. All three are set again for each batch, so a nested canvas drawn
        // in between cannot leave its own behind.
        MultiplyMatrices4x4(ortho, RootLocalToWorld(canvas), projection);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(Matrix4x4f());
        device.SetWorldMatrix(Matrix4x4f());
        DrawBatch(device, data, batch);
    }
}

// Runs once per DrawOverlayCanvases call, before the first overlay canvas of the display.
void PrepareDisplay(GfxDevice& device, int32_t display)
{
    device.Clear(kClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    float w, h;
    GetCanvasDisplaySize(display, w, h);
    device.SetViewport(RectInt(0, 0, int32_t(w), int32_t(h)));
    static int32_t screenParams = -1;
    // The parameter's index is looked up once and kept. The range check below guards the write
    // into the vector array, and the size check keeps 1 / w and 1 / h from dividing by zero.
    static const bool found = FindBuiltinVectorParam("_ScreenParams", &screenParams);
    if (found && screenParams >= 0 && screenParams < kBuiltinVectorParamCount && w > 0.0f && h > 0.0f)
    {
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // For 1920 by 1080 this gives (1920, 1080, about 1.00052, about 1.00093). The dirty flag
        // has to follow the direct write, as no setter is called that could note the change.
        values.vectors[screenParams] = Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
        values.stateDirty = true;
    }
    SetGUIZTestMode(8.0f);
}

// Turns one batch into a renderer in the camera's list. Bounds and sorting come from the sorting
// root, while the matrix comes from the root canvas.
void SubmitBatch(Canvas& canvas, const CanvasBatchData& data, const CanvasBatch& batch, IntermediateRenderers* list,
                 uint16_t order)
{
    Canvas& root = canvas.GetSortingRoot();
    const MinMaxAABB bounds = root.GetCanvasBounds();
    // Inverted bounds are refused, and the negated form also refuses NaN, because every comparison
    // with NaN is false.
    if (!(bounds.min.x <= bounds.max.x && bounds.min.y <= bounds.max.y && bounds.min.z <= bounds.max.z))
        return;
    if (data.buffers == nullptr)
        return;
    GameObject* go = canvas.GetGameObjectPtr();
    // Centre and half size: min 0 and max 200 on an axis give centre 100 and extent 100.
    const AABB box((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        &canvas.GetBatchRenderers(), data.buffers, data.declaration, int32_t(data.stride), RootLocalToWorld(canvas), order,
        box, batch.materialID, go != nullptr ? int32_t(go->GetLayer()) : 0, list, BatchClips(data, batch));
    if (renderer == nullptr)
        return;
    // Batches under one sorting root get equal sorting data; what sets them apart is the order
    // number passed to Create.
    renderer->SetSortingData(ComputeCanvasBatchSortingData(root.GetSortingLayerValue(), root.GetSortingOrder()));
    for (int32_t s = 0; s < batch.subBatchCount; ++s)
    {
        const CanvasSubBatch& sub = data.subBatchPool[size_t(batch.firstSubBatch + s)];
        renderer->AddSubBatch(RangeOf(sub), sub.sheet);
    }
}

// The canvas's batches into the camera's renderer list; nested canvases where their batches are.
void SubmitCanvas(Canvas& canvas, IntermediateRenderers* list, int32_t& counter)
{
    // As in the overlay path, the jobs must be done before the batch data is read.
    canvas.WaitForBatchJobs();
    const CanvasBatchData& data = canvas.GetBatchDataNoWait();
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    if (data.batches.empty())
    {
        for (Canvas* c : nested)
            SubmitCanvas(*c, list, counter);
        return;
    }
    size_t nextNested = 0;
    for (const CanvasBatch& batch : data.batches)
    {
        if (batch.nestedCanvas != 0)
        {
            if (nextNested < nested.size())
                SubmitCanvas(*nested[nextNested++], list, counter);
            continue;
        }
        // The counter is shared by reference with nested canvases, so numbers follow drawing
        // order: a batch, a nested canvas with one batch, then another batch get 1, 2 and 3. Only
        // the low 16 bits are passed on.
        ++counter;
        SubmitBatch(canvas, data, batch, list, uint16_t(counter));
    }
}

bool CameraIsActiveAndEnabled(Camera& camera)
{
    GameObject* go = camera.GetGameObjectPtr();
    return camera.GetEnabled() && go != nullptr && go->IsActive();
}

void OnStandaloneCameraRender(Camera& camera)
{
    RenderCanvasesForStandaloneCamera(camera);
}

// Holds the result of Register, so a later install registers only if no registration stands.
bool gStandaloneCallbackRegistered = false;
} // namespace

// Submits canvas by canvas with one counter across all cameras. A canvas of two batches shown by
// two cameras uses 1 and 2 for the first and 3 and 4 for the second, so numbers still rise within
// each camera's list.
void SubmitCanvasesToCameras(const std::vector<int32_t>& cameraIDs)
{
    SetGUIZTestMode(4.0f);
    const std::vector<int32_t> canvases = ListedCanvasIDs();
    int32_t counter = 0;
    for (int32_t canvasID : canvases)
    {
        for (int32_t cameraID : cameraIDs)
        {
            // A missing canvas or an overlay canvas ends the camera loop, since no other camera
            // would change the outcome; an unsuitable camera only skips to the next one.
            Canvas* canvas = CanvasByID(canvasID);
            if (canvas == nullptr)
                break;
            const CanvasRenderMode mode = canvas->GetRenderMode();
            if (mode == OverlayMode)
                break;
            Object* o = PPtrToObject(cameraID);
            Camera* camera = o != nullptr && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
            if (camera == nullptr || !CameraIsActiveAndEnabled(*camera))
                continue;
            // A camera canvas goes to its own camera alone, and to none if it has no camera, as
            // the pointer compared here is not null. Canvases in the remaining mode go to each
            // active camera.
            if (mode == CameraMode && canvas->GetWorldCamera() != camera)
                continue;
            PerCameraIntermediateRenderers* lists = GetPerCameraIntermediateRenderers();
            IntermediateRenderers* list = lists != nullptr ? lists->GetRenderers(cameraID) : nullptr;
            if (list != nullptr)
                SubmitCanvas(*canvas, list, counter);
        }
    }
}

void GetCanvasDisplaySize(int32_t display, float& width, float& height)
{
    ScreenManager& screen = GetScreenManager();
    // With two displays, 1 uses its own rectangle, while 0, -1 and 2 use the screen's size.
    if (display >= 1 && display < GetPlayerShell().GetDisplayCount())
    {
        const Rectf rect = screen.GetDisplayRect(display);
        width = rect.width;
        height = rect.height;
        return;
    }
    width = float(screen.GetWidth());
    height = float(screen.GetHeight());
}

uint64_t ComputeCanvasBatchSortingData(int32_t sortingLayerValue, int32_t sortingOrder)
{
    // Flipping the top bit makes signed layer values compare correctly as unsigned: -1 becomes
    // 0x7FFF0000, below the 0x80000000 of layer 0.
    const uint32_t layer = (uint32_t(sortingLayerValue) << 16) ^ 0x80000000u;
    // Orders from -32768 to 32767 map to 0 to 65535; the mask keeps anything beyond from spilling
    // into the layer bits. Layer 0 with order 0 gives 0xFFFFF00080008000.
    const uint32_t order = uint32_t(sortingOrder + 32768) & 0xFFFFu;
    return (uint64_t(0xFFFFF) << 44) | uint64_t(layer | order);
}

void UpdateCanvasRectTransforms()
{
    for (int32_t id : ListedCanvasIDs())
        if (Canvas* canvas = CanvasByID(id))
            canvas->UpdateCanvasRectTransform(false);
}

void PlaceCanvasesInFrontOfCameras()
{
    for (int32_t id : ListedCanvasIDs())
        if (Canvas* canvas = CanvasByID(id))
            if (canvas->GetRenderMode() == CameraMode)
                canvas->PlaceInFrontOfCamera();
}

void UpdateAllCanvasBatches()
{
    // The UI library rebuilds its layouts and graphics in answer; a managed exception is
    // logged by the call and the batch updates still run.
    TextRendering::GetTextScriptingCalls().SendWillRenderCanvases();
    // The IDs are copied after the notice, so canvases it created are included and destroyed ones
    // are not.
    for (int32_t id : ListedCanvasIDs())
        if (Canvas* canvas = CanvasByID(id))
            canvas->UpdateBatches(false);
}

// Placement comes first so that the batches are built from the canvases' final positions for this
// camera.
void PlaceCanvasesAndUpdateBatches()
{
    PlaceCanvasesInFrontOfCameras();
    UpdateAllCanvasBatches();
}

void SubmitCanvasesToTextureCameras()
{
    if (RenderManager* manager = GetRenderManager())
        SubmitCanvasesToCameras(std::vector<int32_t>(manager->GetOffscreenCameras().begin(), manager->GetOffscreenCameras().end()));
}

void SubmitCanvasesToScreenCameras()
{
    if (RenderManager* manager = GetRenderManager())
        SubmitCanvasesToCameras(std::vector<int32_t>(manager->GetOnscreenCameras().begin(), manager->GetOnscreenCameras().end()));
}

void DrawOverlayCanvases(int32_t display)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The display is prepared only when a matching canvas turns up, so one without overlay
    // canvases keeps its stencil, viewport and screen parameters untouched.
    bool prepared = false;
    for (int32_t id : ListedCanvasIDs())
    {
        Canvas* canvas = CanvasByID(id);
        if (canvas == nullptr || canvas->GetTargetDisplay() != display || canvas->GetRenderMode() != OverlayMode)
            continue;
        if (!prepared)
        {
            PrepareDisplay(device, display);
            prepared = true;
        }
        DrawCanvasOverlay(device, *canvas);
    }
}

void DrawOverlayCanvasesOfCurrentDisplay()
{
    DrawOverlayCanvases(GetScreenManager().GetCurrentDisplay());
}

// Numbering starts afresh with each call, unlike the camera-list variant, which counts across its
// cameras.
void SubmitCanvasesToCamera(Camera& camera)
{
    SetGUIZTestMode(4.0f);
    const int32_t cameraID = camera.GetInstanceID();
    int32_t counter = 0;
    for (int32_t id : ListedCanvasIDs())
    {
        Canvas* canvas = CanvasByID(id);
        // The camera is checked by ID on each round; after that its reference serves only for an
        // address comparison.
        if (canvas == nullptr || PPtrToObject(cameraID) == nullptr)
            continue;
        const CanvasRenderMode mode = canvas->GetRenderMode();
        if (mode == OverlayMode || (mode == CameraMode && canvas->GetWorldCamera() != &camera))
            continue;
        PerCameraIntermediateRenderers* lists = GetPerCameraIntermediateRenderers();
        IntermediateRenderers* list = lists != nullptr ? lists->GetRenderers(cameraID) : nullptr;
        if (list != nullptr)
            SubmitCanvas(*canvas, list, counter);
    }
}

void RenderCanvasesForStandaloneCamera(Camera& camera)
{
    // Taken before the batch update, because afterwards the reference may no longer point to a
    // living camera, while the ID can still be looked up.
    const int32_t cameraID = camera.GetInstanceID();
    if (camera.GetCameraType() != kCameraTypeWithoutCanvasUpdate)
    {
        PlaceCanvasesAndUpdateBatches();
        // The notice may have destroyed the camera.
        if (PPtrToObject(cameraID) == nullptr)
            return;
    }
    SubmitCanvasesToCamera(camera);
}

// May be called again: the slots receive the same functions, and the flag prevents a second
// registration of the camera callback.
void InstallCanvasHooks()
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kPlayerLoopSlotCanvasRootRectangles] = &UpdateCanvasRectTransforms;
    slots.steps[kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate] = &UpdateCanvasRectTransforms;
    // The loop's canvas step calls these two in order: placement, then notice and batches.
    slots.steps[kPlayerLoopSlotUpdateCanvasesScreenSpace] = &PlaceCanvasesInFrontOfCameras;
    slots.steps[kPlayerLoopSlotUpdateCanvasBatches] = &UpdateAllCanvasBatches;
    // The render step calls the overlay-named slot first: the texture cameras' submission.
    slots.steps[kPlayerLoopSlotPrepareCanvasRenderingOverlay] = &SubmitCanvasesToTextureCameras;
    slots.steps[kPlayerLoopSlotPrepareCanvasRendering] = &SubmitCanvasesToScreenCameras;
    slots.steps[kPlayerLoopSlotDrawOverlayCanvases] = &DrawOverlayCanvasesOfCurrentDisplay;
    if (!gStandaloneCallbackRegistered)
        gStandaloneCallbackRegistered = GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&OnStandaloneCameraRender);
}

void RemoveCanvasHooks()
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    // Must list every slot that InstallCanvasHooks fills; one left out would go on calling into
    // the canvas code after removal.
    const int canvasSlots[] = {kPlayerLoopSlotCanvasRootRectangles, kPlayerLoopSlotCanvasRootRectanglesAfterLateUpdate,
                               kPlayerLoopSlotUpdateCanvasesScreenSpace, kPlayerLoopSlotUpdateCanvasBatches,
                               kPlayerLoopSlotPrepareCanvasRenderingOverlay, kPlayerLoopSlotPrepareCanvasRendering,
                               kPlayerLoopSlotDrawOverlayCanvases};
    for (int slot : canvasSlots)
        slots.steps[slot] = nullptr;
    if (gStandaloneCallbackRegistered)
    {
        GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&OnStandaloneCameraRender);
        gStandaloneCallbackRegistered = false;
    }
}
} // namespace UI
