// The renderer update manager's pass over 10,000 renderers of which 100 moved since the last
// pass, against refreshing all 10,000 directly with the same update function, in the same run.
// "ratio" is the manager's time over the full refresh; the pass should cost about what the
// moved renderers cost, far below 1.
#include <vector>

#include "BenchSupport.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
// Creates 10,000 game objects with a BenchRenderer each and registers UpdateBenchRenderers as that
// type's update. Each round moves 100 of them, then times the manager's UpdateAll against calling
// the update function directly on every transform. Both routes write the same renderer transform
// info and scene bounds, so they differ in how many renderers they visit and in the manager's own
// work.
constexpr int kRenderers = 10000;
constexpr int kMoved = 100;
constexpr int32_t kBenchRendererType = 6;

class BenchRenderer : public Renderer
{
    TOLVA_DECLARE_OBJECT_CLASS(BenchRenderer, Renderer)
public:
    BenchRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kBenchRendererType, label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
} // namespace

void BenchRenderer::RegisterClass()
{
    RegisterObjectClass<BenchRenderer>(ObjectClassDescription{"BenchRenderer", "", 90160, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BenchRenderer)

namespace
{
// What a renderer kind's update does: the world matrix from the transform, with the frame
// history, and the bounds into the renderer and the scene.
void UpdateBenchRenderers(RendererUpdateJobData* data, uint32_t, const TransformAccess* transforms, uint64_t, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // A TransformAccess is a hierarchy and an index into it; the renderer is found through the
        // transform's game object.
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        BenchRenderer* renderer = transform->GetGameObject().QueryComponent<BenchRenderer>();
        const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
        RendererTransformInfo& info = renderer->GetWritableTransformInfo();
        // Only the first update in a frame shifts the history, and it must do so before
        // worldMatrix is overwritten below. If x was 10 in frame 4 and becomes 11 in frame 5,
        // previous holds 10; a second update in frame 5 to 12 leaves it at 10. A stamp of -1 marks
        // a renderer not yet updated, whose previous matrix is set to the current one so that it
        // shows no motion.
        if (renderer->GetTransformFrameStamp() != data->frameIndex)
        {
            info.previousWorldMatrix = renderer->GetTransformFrameStamp() == -1 ? matrix : info.worldMatrix;
            renderer->SetTransformFrameStamp(data->frameIndex);
        }
        info.worldMatrix = matrix;
        AABB bounds;
        // Column 3 holds the translation, so the bounds are a unit cube centred on the object's
        // world position.
        bounds.center = Vector3f(matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3));
        bounds.extent = Vector3f(0.5f, 0.5f, 0.5f);
        info.worldBounds = bounds;
        data->BoundsOf(renderer->GetSceneHandle()) = bounds;
    }
}

void BM_UpdateAllMovedVsRefreshAll(benchmark::State& state)
{
    RendererUpdateManager& manager = GetRendererUpdateManager();
    manager.RegisterRendererType(kBenchRendererType, &UpdateBenchRenderers, &CreateRendererBatchJobData,
                                 &CreateRendererSingleJobData, &ReleaseRendererJobData);
    std::vector<GameObject*> objects;
    std::vector<TransformAccess> all;
    for (int i = 0; i < kRenderers; ++i)
    {
        // The component order matters: the check after the loop expects the renderer at index 1 of
        // exactly two components.
        GameObject* go = CreateGameObjectWithComponents("Drawn", true, {"Transform", "BenchRenderer"});
        go->QueryTransform()->SetPosition(Vector3f(float(i), 0, 0));
        objects.push_back(go);
        all.push_back(go->QueryTransform()->GetTransformAccess());
    }
    RendererScene& scene = GetRendererScene();
    // Handles the newly created renderers before timing starts, so the rounds measure the moved
    // ones.
    manager.UpdateAll(scene);

    bench::SideBySide sides;
    float step = 0.0f;
    for (auto _ : state)
    {
        sides.Round(
            [&] { manager.UpdateAll(scene); },
            [&] {
                // Creating and releasing the job data is timed as part of the refresh. The frame
                // index comes from the manager so that the history stamps agree on both sides.
                RendererUpdateJobData* data = CreateRendererBatchJobData(scene, kMemTempAlloc);
                data->frameIndex = manager.GetFrameIndex();
                UpdateBenchRenderers(data, 0, all.data(), 0, uint32_t(all.size()));
                ReleaseRendererJobData(data, kMemTempAlloc);
            },
            [&] {
                // A new height each round makes every position differ from the last one. The
                // stride is 10000 / 100 = 100, so objects 0, 100, ... 9900 move, spread over the
                // whole set.
                step += 1.0f;
                for (int i = 0; i < kMoved; ++i)
                    objects[size_t(i) * (kRenderers / kMoved)]->QueryTransform()->SetPosition(Vector3f(float(i), step, 0));
            },
            [] {});
    }
    const float expected = step;
    // Object 0 moves in every round, so the y translation of its world matrix must equal the last
    // step.
    if (objects[0]->GetComponentCount() != 2 ||
        static_cast<BenchRenderer&>(objects[0]->GetComponentAtIndex(1)).GetTransformInfo().worldMatrix.Get(1, 3) != expected)
        state.SkipWithError("the pass missed a moved renderer");
    sides.Report(state);
    // The objects go while their renderer type is still registered with the manager.
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    manager.UnregisterRendererType(kBenchRendererType);
}
} // namespace

BENCHMARK(BM_UpdateAllMovedVsRefreshAll)->Unit(benchmark::kMillisecond);

// BenchRenderer derives from Renderer, so it is registered after the graphics classes.
TOLVA_BENCHMARK_MAIN_WITH(
    [] {
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
            BenchRenderer::RegisterClass();
        });
    },
    &CleanupObjectModel)
