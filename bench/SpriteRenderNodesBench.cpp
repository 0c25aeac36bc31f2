// One frame of 10,000 quad sprites: their render nodes prepared on the main thread and drawn
// as a run (dynamic batches with colour and flips baked into the vertices), against copying
// the same vertex bytes with memcpy, in the same run. "ratio" is the engine's time over the
// copy. The device is the recording device with its logging unused by these draws: its
// dynamic buffer keeps chunks in memory, so the vertices are really written.
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "graphics/sprites/SpriteRenderNodes.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace
{
constexpr int kSprites = 10000;
// Position, colour and first texture coordinates: 24 bytes a drawn vertex.
constexpr uint32_t kChannels = 0x0D;

// The signature is the one the create override takes; the integer argument is ignored. The later
// casts to GfxDeviceRecording depend on this being the device that gets created.
GfxDevice* CreateRecordingDevice(int32_t) { return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice); }

void BM_PrepareAndDrawSpritesVsMemcpy(benchmark::State& state)
{
    // The override and the threading mode have to be set before InitializeGfxDevice, which is the
    // call that creates the device.
    SetGfxDeviceCreateOverride(&CreateRecordingDevice);
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    GfxDevice* device = InitializeGfxDevice();
    SetTextureDevice(device);
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitStorage(32, 32, kTexFormatRGBA32, 0, 1, -1, 0);
    Sprite* sprite = Sprite::CreateSprite();
    // 32 pixels at 32 pixels per unit make a quad one unit wide. The rectangle and pivot are set
    // before GetOffset is read for the mesh below.
    sprite->SetPixelsToUnits(32.0f);
    sprite->SetRect(Rectf(0, 0, 32, 32));
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    sprite->GetRenderData().texture.m_InstanceID = texture->GetInstanceID();
    sprite->GetRenderData().GenerateQuadMesh(Rectf(0, 0, 32, 32), sprite->GetOffset(), 32.0f);

    std::vector<GameObject*> objects;
    // Sized once and never grown, because the records keep pointers to its elements and a
    // reallocation would leave them dangling.
    std::vector<SceneNode> scene(kSprites);
    std::vector<RenderNodeMainThreadRecord> records;
    for (int i = 0; i < kSprites; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("Sprite", true, {"Transform", "SpriteRenderer"});
        // Lays the sprites out on a 100 × 100 grid: sprite 257 lands at (57, 2).
        go->QueryTransform()->SetPosition(Vector3f(float(i % 100), float(i / 100), 0));
        SpriteRenderer& renderer = *go->QueryComponent<SpriteRenderer>();
        renderer.SetSprite(sprite->GetInstanceID());
        // Every odd sprite is flipped, so half of the quads go through the flip handling.
        renderer.SetFlipX((i & 1) != 0);
        objects.push_back(go);
        scene[size_t(i)].renderer = &renderer;
        records.push_back(RenderNodeMainThreadRecord{kSpriteRendererType, &scene[size_t(i)]});
    }
    // Runs once, after the transforms and sprites are set and before any node is prepared. The
    // timed rounds therefore don't include this update.
    GetRendererUpdateManager().UpdateAll(GetRendererScene());

    // Four vertices a quad: 10,000 × 4 × 24 = 960,000 bytes. The 24 are 12 for position, 4 for
    // colour and 8 for the texture coordinates.
    const size_t vertexBytes = size_t(kSprites) * 4 * 24;
    std::vector<uint8_t> source(vertexBytes, 7), copy(vertexBytes);
    RenderNodeQueue queue(kMemTempAlloc);
    std::vector<RenderNodeReference> references;
    // Reserved up front and only cleared between rounds, so filling it does not allocate inside
    // the timed part as long as there is at most one node a sprite.
    references.reserve(kSprites);
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                // A round fills the queue from the records, makes one reference per node in queue
                // order and draws them as a single batch. The queue is cleared only after the
                // draw, which still reads its nodes, and clearing it lets the next round start
                // from node 0.
                PrepareSpriteRenderNodes(queue, RenderNodeMainThreadRun{records.data(), kSprites, nullptr, nullptr});
                references.clear();
                for (int32_t n = 0; n < queue.GetNodeCount(); ++n)
                    references.push_back(RenderNodeReference{uint32_t(n), 0});
                RenderNodeBatch batch;
                batch.references = references.data();
                batch.count = uint32_t(references.size());
                batch.flags.dynamicBatching = true;
                DrawSpriteRenderNodes(queue.GetNodes(), batch, kChannels);
                queue.Clear();
            },
            [&] {
                std::memcpy(copy.data(), source.data(), vertexBytes);
                benchmark::DoNotOptimize(copy.data());
            },
            [&] { static_cast<GfxDeviceRecording*>(device)->ClearCalls(); }, [] {});
    }
    // Guards the meaning of the ratio: if the draws wrote no vertices, the comparison with the
    // copy would be worthless, so the run is marked as an error.
    if (static_cast<GfxDeviceRecording*>(device)->GetLastReleasedChunkVertices().empty())
        state.SkipWithError("no sprite vertices were written");
    sides.Report(state);
    // Teardown goes from users to what they use: the objects, then their sprite, then its texture,
    // and only then the device.
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    DestroySingleObject(sprite);
    DestroySingleObject(texture);
    SetTextureDevice(nullptr);
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}
} // namespace

BENCHMARK(BM_PrepareAndDrawSpritesVsMemcpy)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN_WITH(
    [] {
        // The object model is set up once for the whole process, not inside the benchmark, because
        // that function may run several times. On the way out the atlas manager goes before the
        // object model it was created on top of.
        InitializeObjectModel([] {
            RegisterShadersClasses();
            RegisterGraphicsClasses();
        });
        InitializeObjectModelGraphics();
        CreateSpriteAtlasManager();
    },
    [] {
        DestroySpriteAtlasManager();
        CleanupObjectModel();
    })
