// Camera::Cull of 10,000 renderers (about half in view, on mixed layers, two layers masked
// out) against a plain loop testing the same boxes against the camera's six planes and the
// layer mask into an index list. "ratio" is Cull's time over the loop's; run inline (no job
// system) and with the default worker count.
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/init/RegisterCameraClasses.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RendererScene.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "player/platform/ScreenManager.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
// Reports a fixed 1280 x 720 screen, so whatever the camera reads from the screen manager is the
// same on every machine.
class BenchScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 1280; }
    int32_t GetHeight() override { return 720; }
};

// A renderer with no materials: it gives the scene a layer and a slot for a box, and has nothing
// to draw.
class BenchRenderer : public BaseRenderer
{
public:
    explicit BenchRenderer(int32_t layer) : BaseRenderer(3), m_Layer(layer) {}
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int32_t) const override { return 0; }

private:
    int32_t m_Layer;
};

// The scene both sides cull. The renderers are owned here through raw pointers, while the scene
// refers to them by index. Construction creates a camera by class name, so the object model must
// already be started.
struct World
{
    static constexpr int kRenderers = 10000;
    BenchScreen screen;
    std::vector<BenchRenderer*> renderers;
    Camera* camera = nullptr;
    std::vector<int32_t> plainVisible;

    World()
    {
        // The screen manager is in place before the camera exists. It is a member of this object,
        // so the destructor has to unset it before the member goes away.
        SetScreenManager(&screen);
        camera = CreateGameObjectWithComponents("Camera", true, {"Transform", "Camera"})->QueryComponent<Camera>();
        // Layers 3 and 7 are not drawn.
        camera->SetCullingMask(~((1u << 3) | (1u << 7)));
        // The fixed seed makes a given build produce the same boxes and layers on each run, so
        // results can be compared.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> side(-60.0f, 60.0f);
        std::uniform_real_distribution<float> depth(-200.0f, 600.0f);
        // Both ends are included, so there are ten layers. With 3 and 7 masked out, about 8,000 of
        // the 10,000 renderers pass the layer test.
        std::uniform_int_distribution<int> layer(0, 9);
        RendererScene& scene = GetRendererScene();
        for (int i = 0; i < kRenderers; ++i)
        {
            BenchRenderer* renderer = new BenchRenderer(layer(rng));
            const int32_t handle = scene.AddRenderer(renderer);
            // The handle from AddRenderer is also the index of the renderer's box, so the box can
            // only be written after the renderer is added.
            scene.GetBoundingBoxes()[handle] = AABB(Vector3f(side(rng), side(rng), depth(rng)), Vector3f(1, 1, 1));
            renderers.push_back(renderer);
        }
        plainVisible.reserve(kRenderers);
    }
    ~World()
    {
        RendererScene& scene = GetRendererScene();
        // Removing from the highest index down keeps the indices still to be visited valid. The
        // renderers are deleted only once the scene has let go of them.
        for (int32_t i = scene.GetNodeCount() - 1; i >= 0; --i)
            scene.RemoveRenderer(i);
        for (BenchRenderer* renderer : renderers)
            delete renderer;
        SetScreenManager(nullptr);
    }

    // The results object is built and destroyed in each call, so that cost is part of the measured
    // time. Returns the length of the dynamic renderer list.
    int32_t Cull()
    {
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        return results.visible[kCullDynamicRenderers].size;
    }
    int32_t PlainLoop()
    {
        const RendererScene& scene = GetRendererScene();
        const SceneNode* nodes = scene.GetSceneNodes();
        const AABB* bounds = scene.GetBoundingBoxes();
        const uint32_t mask = camera->GetCullingMask();
        Plane planes[6];
        float farOffset = 0.0f;
        // The planes are worked out again in each call, so the loop pays for its own setup as well
        // as for the box tests.
        camera->CalculateFarPlaneWS(planes, camera->GetCullingMatrix(), farOffset, false, camera->GetFar());
        // Clearing keeps the capacity reserved in the constructor, so appending up to kRenderers
        // indices allocates nothing while timed.
        plainVisible.clear();
        for (int32_t i = 0; i < scene.GetNodeCount(); ++i)
            if ((mask & (1u << nodes[i].layer)) != 0 && IntersectAABBPlaneBounds(bounds[i], planes, 6))
                plainVisible.push_back(i);
        return int32_t(plainVisible.size());
    }
};

World& GetWorld()
{
    // Made on first use and never deleted, so both benchmarks measure the same scene and its setup
    // is not repeated.
    static World* world = new World();
    return *world;
}

void CullOverLoop(benchmark::State& state)
{
    World& w = GetWorld();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { benchmark::DoNotOptimize(w.Cull()); }, [&] { benchmark::DoNotOptimize(w.PlainLoop()); });
    sides.Report(state);
    // One more run of each side after the timing gives the two visible counts, to compare how much
    // each side let through.
    state.counters["visible"] = double(w.Cull());
    state.counters["plain_visible"] = double(w.PlainLoop());
}

void BM_CameraCullInlineOverPlainLoop(benchmark::State& state)
{
    CullOverLoop(state);
}

void BM_CameraCullWithWorkersOverPlainLoop(benchmark::State& state)
{
    // Google Benchmark may call this function several times while it settles the iteration count,
    // so each call starts the workers and stops them again before returning.
    CreateMainJobQueue("Tolva Job System", "Worker Thread", -1);
    CullOverLoop(state);
    ShutdownJobSystem();
    CleanupJobSystem();
}

// Registers the classes that World looks up by name, so it has to run before the first GetWorld.
void Start()
{
    InitializeObjectModel([] {
        RegisterShadersClasses();
        RegisterGraphicsClasses();
        RegisterCameraClasses();
    });
}
} // namespace

BENCHMARK(BM_CameraCullInlineOverPlainLoop);
BENCHMARK(BM_CameraCullWithWorkersOverPlainLoop);

TOLVA_BENCHMARK_MAIN_WITH(&Start, &CleanupObjectModel)
