// Committing the solved output of 16 GI systems of 256 × 256 texels into one 1024 × 1024
// atlas (irradiance and directionality, each system at its offset, through its output
// textures and with the atlas record's marks), against std::memcpy of the same rows into the
// same images, in the same run. "ratio" is the commit's time over the copy's; the goal is at
// most 1.5.
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/gi/TolvaGPUTexture.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"

namespace
{
// The atlas holds 1024 / 256 = 4 systems per row, hence 16 in all. A texel takes 4 bytes, so one
// atlas row is 4096 bytes.
constexpr int32_t kAtlasSize = 1024;
constexpr int32_t kSystemSize = 256;
constexpr int32_t kSystemsPerRow = kAtlasSize / kSystemSize;
constexpr int32_t kSystems = kSystemsPerRow * kSystemsPerRow;
constexpr int32_t kPitch = kAtlasSize * 4;

GfxDevice* CreateRecordingDevice(int32_t) { return TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice); }

void BM_AtlasCommitOverRowCopies(benchmark::State& state)
{
    // The override must be in place before InitializeGfxDevice, which would otherwise not create
    // the recording device. It is removed only after that device is destroyed.
    SetGfxDeviceCreateOverride(&CreateRecordingDevice);
    SetRequestedGfxThreadingMode(kGfxThreadingModeDirect);
    InitializeGfxDevice();
    Texture2D* atlases[2] = {BuildSystemTexture(kAtlasSize, kAtlasSize, kGITextureDirectionality),
                             BuildSystemTexture(kAtlasSize, kAtlasSize, kGITextureDirectionality)};
    // The commits and the baseline both write through these two pointers, so the atlases must stay
    // alive until the last round is over.
    uint8_t* images[2] = {atlases[0]->GetTextureData()->GetData(), atlases[1]->GetTextureData()->GetData()};

    AtlasTextures record;
    // One core serves all the solution spaces. Like the atlas record, it lives on this function's
    // stack and is only pointed at, so it must outlive the systems.
    Enlighten::RadSystemCore core;
    core.outputWidth = kSystemSize;
    core.outputHeight = kSystemSize;
    std::vector<AtlasedSystem*> systems;
    std::vector<size_t> offsets;
    std::vector<std::vector<uint8_t>> rows; // the baseline's copy of each output
    for (int32_t i = 0; i < kSystems; ++i)
    {
        // Byte offset of the system's top left texel. System 6 sits in row 1, column 2: 1 * 256 *
        // 4096 + 2 * 256 * 4 = 1050624.
        const size_t offset = size_t(i / kSystemsPerRow) * kSystemSize * kPitch + size_t(i % kSystemsPerRow) * kSystemSize * 4;
        offsets.push_back(offset);
        AtlasedSystem* system = Geo::GeoNew<AtlasedSystem>();
        Enlighten::SystemSolutionSpace* space = Geo::GeoNew<Enlighten::SystemSolutionSpace>();
        space->core = &core;
        Enlighten::IGpuTexture* outputs[2];
        for (int slot = 0; slot < 2; ++slot)
        {
            // The updater gets the address inside the atlas image together with the atlas pitch,
            // so a system's rows land 4096 bytes apart although each is only 1024 bytes long.
            outputs[slot] = TolvaGPUTexture::Create(TolvaGPUTextureUpdater::Create(
                Enlighten::kOutputFormatRgba8, kPitch, images[slot] + offset, kSystemSize, kSystemSize, 0, 3 + slot));
            // Each output has its own fill value. The largest, 15 * 8 + 1 = 121, still fits in a
            // byte.
            space->pending[slot].assign(size_t(kSystemSize) * kSystemSize * 4, uint8_t(i * 8 + slot));
            // Copied now, because a commit takes the pending buffer away. The push order, system
            // first and then slot, is what the baseline's index i * 2 + slot relies on.
            rows.push_back(space->pending[slot]);
        }
        space->irradiance = outputs[0];
        space->directionality = outputs[1];
        system->solutionSpace = space;
        system->atlasBinding = &record;
        systems.push_back(system);
    }

    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                // Commits write the irradiance and directionality of every system, the same texels
                // that the copy loop below covers.
                for (AtlasedSystem* system : systems)
                    system->CommitOutput();
                benchmark::DoNotOptimize(images[0][0]);
            },
            [&] {
                for (int32_t i = 0; i < kSystems; ++i)
                    for (int slot = 0; slot < 2; ++slot)
                    {
                        // System 5, slot 1 reads rows[11].
                        const uint8_t* source = rows[size_t(i) * 2 + size_t(slot)].data();
                        // The source is tightly packed and advances 1024 bytes per row, while the
                        // destination advances by the atlas pitch of 4096.
                        for (int32_t y = 0; y < kSystemSize; ++y)
                            std::memcpy(images[slot] + offsets[size_t(i)] + size_t(y) * kPitch,
                                        source + size_t(y) * kSystemSize * 4, size_t(kSystemSize) * 4);
                    }
                benchmark::DoNotOptimize(images[0][0]);
            },
            [&] {
                // Each round commits a fresh solve: the output the last commit took back in
                // place, pending.
                for (AtlasedSystem* system : systems)
                {
                    Enlighten::SystemSolutionSpace& space = *system->solutionSpace;
                    // In the first round the pending buffers are still full and nothing is
                    // swapped. Later an empty one gets its data back from committed; swapping
                    // avoids allocating or copying 256 KiB per output.
                    for (int slot = 0; slot < 2; ++slot)
                        if (space.pending[slot].empty())
                            space.pending[slot].swap(space.committed[slot]);
                    // Set in every round, even when no buffer was swapped, so that each commit
                    // finds output to take.
                    space.outputPending = true;
                }
            },
            [] {});
    sides.Report(state);

    // Teardown goes from user to used: the output textures, the solution space that points at
    // them, the system, then the atlases whose memory the updaters address, and the device last.
    for (AtlasedSystem* system : systems)
    {
        system->solutionSpace->irradiance->Release();
        system->solutionSpace->directionality->Release();
        Geo::GeoDelete(system->solutionSpace);
        // The record belongs to this function, so the system is detached from it before being
        // deleted.
        system->atlasBinding = nullptr;
        Geo::GeoDelete(system);
    }
    for (Texture2D* atlas : atlases)
        DestroySingleObject(atlas);
    DestroyGfxDevice();
    SetGfxDeviceCreateOverride(nullptr);
}
} // namespace

BENCHMARK(BM_AtlasCommitOverRowCopies);

TOLVA_BENCHMARK_MAIN_WITH(
    [] {
        // The classes are registered while the object model initializes, before a benchmark builds
        // its Texture2D atlases; cleanup follows once the benchmarks have destroyed them.
        InitializeObjectModel([] {
            RegisterGraphicsClasses();
            RegisterLightingClasses();
        });
    },
    [] { CleanupObjectModel(); })
