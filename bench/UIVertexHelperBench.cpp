// The UI library's vertex helper: 1,000 quads added through VertexHelper (four vertices and two
// triangles each) and written with WriteToMesh into an engine mesh, against writing the same
// channel arrays and indices into the same mesh through the engine mesh's own setters, in the
// same run. "ratio" is helper time over native time (goal: at most 2).
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "api/modules/ScriptApiModules.h"
#include "api/rendering/Mesh.h"
#include "camera/init/RegisterCameraClasses.h"
#include "core/math/Vector2f.h"
#include "cilnat/Registration.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "player/init/RegisterPlayerClasses.h"
#include "scripting/init/ScriptingServices.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "support/ScriptingTestWorld.h"
#include "ui/UIImage.h"
#include "ui/core/VertexHelper.h"

namespace
{
// Times the managed-side mesh helper against direct engine calls on one shared mesh object. Start
// brings up the scripting runtime and a MonoManager, and Stop takes both down again, with gManager
// and gDataDir carrying the state between them. The benchmark builds its geometry once, outside
// the timed rounds, and both sides read their positions and UVs from those arrays. Each side
// clears its target before filling it, so every round does the same work.
constexpr int kQuads = 1000;
constexpr int kVertices = kQuads * 4;

// Data directory of the test runtime. Stop deletes it with everything in it.
std::string gDataDir;
MonoManager* gManager = nullptr;

void RegisterNatives()
{
    RegisterFilesClasses();
    RegisterScriptingClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterPlayerClasses();
}

void RegisterImages()
{
    api::RegisterScriptApiImages();
    ui::RegisterUIImage();
    // Nothing is added to this image. Its name is the first in the list that Start gives the
    // manager.
    cilnat::ImageBuilder engine("TolvaEngine.dll");
}

void Start()
{
    // The manager and every managed object of the benchmark need the runtime, so a failed start
    // ends the process with status 1.
    if (!StartScriptingTestRuntime(&RegisterNatives, &RegisterImages, "/tmp/tolva-ui-bench-XXXXXX", gDataDir))
    {
        std::fprintf(stderr, "the managed runtime did not start\n");
        std::exit(1);
    }
    gManager = NewTestMonoManager({"TolvaEngine.dll", "TolvaEngine.CoreModule.dll", "TolvaEngine.UIModule.dll", ui::kUIImageName});
    gManager->AwakeAfterLoad(kDidLoadFromDisk);
}

// The order matters: script objects and the manager go while the runtime still exists, and the
// object model is cleaned up last.
void Stop()
{
    DestroyLeftoverScriptObjects();
    DestroySingleObject(gManager);
    ShutdownScriptingRuntime();
    // With an error code argument, remove_all reports a failed deletion through it instead of
    // throwing, so the rest of the shutdown still runs.
    std::error_code ignored;
    std::filesystem::remove_all(gDataDir, ignored);
    CleanupObjectModel();
}

void BM_VertexHelperVsNativeMeshWrite(benchmark::State& state)
{
    using namespace TolvaEngine;
    // cachedPtr holds the engine object behind the managed mesh, so the helper and the native
    // setters below fill the same mesh.
    cilnat::Ref<TolvaEngine::Mesh> managedMesh = cilnat::NewObject<TolvaEngine::Mesh>();
    ::Mesh* native = static_cast<::Mesh*>(reinterpret_cast<::Object*>(managedMesh->cachedPtr));
    cilnat::Ref<UI::VertexHelper> helper = cilnat::NewObject<UI::VertexHelper>();

    // The same geometry as plain arrays for the native side.
    std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0.0f, 0.0f, -1.0f));
    std::vector<ColorRGBA32> colors(kVertices, ColorRGBA32(200, 100, 50, 255));
    // The zeros serve UV sets 1 to 3. AddVertex below is passed only a position, a colour and one
    // UV.
    std::vector<Vector2f> uv0(kVertices), zeros(kVertices, Vector2f(0.0f, 0.0f));
    std::vector<Vector4f> tangents(kVertices, Vector4f(1.0f, 0.0f, 0.0f, -1.0f));
    std::vector<uint32_t> indices;
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int q = 0; q < kQuads; ++q)
    {
        for (int k = 0; k < 4; ++k)
        {
            // Quads lie in rows of 40, spaced 10 units apart and 8 wide. Quad 41 is in column 1,
            // row 1 (integer division), so its corner k = 2 is at (10 + 8, 10 + 8) = (18, 18).
            positions[size_t(q * 4 + k)] = Vector3f(float(q % 40) * 10.0f + corners[k][0] * 8.0f, float(q / 40) * 10.0f + corners[k][1] * 8.0f, 0.0f);
            uv0[size_t(q * 4 + k)] = Vector2f(corners[k][0], corners[k][1]);
        }
        // The same corner order as the two AddTriangle calls below: quad 1 gives 4, 5, 6 and 6, 7,
        // 4.
        for (int k : {0, 1, 2, 2, 3, 0})
            indices.push_back(uint32_t(q * 4 + k));
    }

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                // The helper is reused across rounds. The vertex numbers below start at 0, so they
                // are right only if the helper is empty here.
                helper->Clear();
                for (int q = 0; q < kQuads; ++q)
                {
                    const int first = q * 4;
                    for (int k = 0; k < 4; ++k)
                    {
                        const Vector3f& p = positions[size_t(first + k)];
                        const Vector2f& uv = uv0[size_t(first + k)];
                        helper->AddVertex(Vector3(p.x, p.y, p.z), Color32(200, 100, 50, 255), Vector2(uv.x, uv.y));
                    }
                    helper->AddTriangle(first, first + 1, first + 2);
                    helper->AddTriangle(first + 2, first + 3, first);
                }
                helper->WriteToMesh(managedMesh);
            },
            [&] {
                native->Clear(true);
                native->SetVertices(positions.data(), kVertices);
                native->SetColors32(colors.data(), kVertices);
                // Passed as a float pointer with 2 components per vertex, which relies on Vector2f
                // being two packed floats.
                native->SetUV(0, &uv0[0].x, 2, kVertices);
                for (int set = 1; set < 4; ++set)
                    native->SetUV(set, &zeros[0].x, 2, kVertices);
                native->SetNormals(normals.data(), kVertices);
                native->SetTangents(tangents.data(), kVertices);
                // Set after the vertices, since the indices refer to them.
                native->SetIndices(indices.data(), uint32_t(indices.size()), 0, 0,
                                   ::Mesh::kIndicesSource32 | ::Mesh::kIndicesRecalculateBounds, 0);
                native->RecalculateBounds();
            });
    }
    sides.Report(state);
    // The native pointer refers to this mesh's engine object, so it must not be used after this
    // call.
    TolvaEngine::Object::DestroyImmediate(managedMesh);
}
BENCHMARK(BM_VertexHelperVsNativeMeshWrite)->Unit(benchmark::kMillisecond);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH(&Start, &Stop)
