#pragma once
// The kit's update manager: it keeps the live systems, probe sets, environments and lights,
// and runs queued commands in order on its worker. MultithreadCpuUpdateManager gives the
// worker a thread of its own; the base runs every command at once on the calling thread.
//
// The solve is small and deterministic, so each input shows in the output. For a system:
//   S = mean radiance of its environment cube + Σ light colour × falloff at the system's
//       bounds centre (the mean of its sample points),
//   irradiance texel = indirect output scale × (S × the texel's albedo + its emission), both
//   from the last albedo data (none before any), directionality texel = (0.5, 0.5, 0.5, 1)
//   for the directional solve type (1) only; the solve leaves the texels pending and the
//   system commits them, unless they equal what the last commit wrote.
// The input lighting of a sample point is S at that point.
// A probe set writes indirect output scale × S (at the mean of its probe positions) into the
// constant term of each colour channel's nine coefficients, zero into the others.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gi/AlbedoBuffers.h"
#include "gi/Chunks.h"
#include "gi/GeoCore.h"
#include "gi/GpuTexture.h"
#include "gi/ThreadGroup.h"

namespace Enlighten
{
// The falloff of spot and point lights: 16 samples over the light's range, from its position
// (entry 0) to the end of the range (entry 15).
struct InputLightFalloffTable
{
    float values[16];
};
// The kit's default table: no falloff inside the range (every entry 1).
void BuildDefaultInputLightFalloffTable(InputLightFalloffTable& table);
// The table at a normalised distance 0..1 (linear between entries); 0 beyond 1.
float SampleInputLightFalloff(const InputLightFalloffTable& table, float normalisedDistance);

enum InputLightType : int32_t
{
    kInputLightSpot = 0,
    kInputLightPoint = 1,
    kInputLightDirectional = 2,
};

struct InputLight
{
    int32_t type = kInputLightDirectional;
    float position[4] = {0, 0, 0, 1};
    float direction[4] = {0, 0, 1, 0};
    float colour[4] = {0, 0, 0, 0};
    float range = 0.0f;
    float coneAngle = 0.0f; // radians, whole cone
    float innerAngle = 0.0f;
    InputLightFalloffTable falloff;
};
// What a light adds at a point.
void EvaluateInputLight(const InputLight& light, const float point[3], float out[3]);

// A solve leaves its texels pending here (rows of output width × 4 bytes); committing writes
// them through the output textures, and each written output is valid from then on.
struct SystemSolutionSpace
{
    const RadSystemCore* core = nullptr;
    IGpuTexture* irradiance = nullptr;
    IGpuTexture* directionality = nullptr;
    int32_t irradianceFormat = 0;
    std::vector<uint8_t> pending[2];
    std::vector<uint8_t> committed[2]; // what the last commit wrote (pending is left stale)
    bool outputPending = false;
    bool committedOnce = false;
    bool outputValid[2] = {false, false};
};
// Writes the pending output through the output textures (true), or nothing is pending (false).
bool CommitSolutionSpace(SystemSolutionSpace& space);
// Whether output texture 0 (irradiance) or 1 (directionality) holds a committed solve.
bool IsOutputTextureValid(const SystemSolutionSpace& space, int32_t index);

struct SystemAlbedoData
{
    AlbedoBuffer* albedoBuffer = nullptr;
    EmissiveBuffer* emissiveBuffer = nullptr;
};

class CpuSystem
{
public:
    virtual ~CpuSystem() = default;
    // Runs on the worker once a solve of the system is complete: commits its solution space.
    virtual void CommitOutput();
    // A system with input sample points has input lighting; it is computed by its first solve.
    bool HasInputLighting() const { return inputWorkspace != nullptr && inputWorkspace->samplePointCount > 0; }
    bool IsInputLightingComputed() const { return inputLightingComputed.load(std::memory_order_acquire); }

    Geo::GeoGuid guid;
    const InputWorkspace* inputWorkspace = nullptr;
    const void* visibilityData = nullptr;
    SystemSolutionSpace* solutionSpace = nullptr;
    SystemAlbedoData albedo;
    Geo::GeoGuid environment;
    int32_t updateCounter = -1;
    std::atomic<bool> inputLightingComputed{false};
};

// The input lighting of a system's sample points, four floats (red, green, blue, 1) a point,
// in the order of the input workspace; allocated by the kit, freed with FreeInputLightingCopy.
struct InputLightingCopy
{
    int32_t pointCount = 0;
    float* lighting = nullptr;
};
void FreeInputLightingCopy(InputLightingCopy* copy);

class ProbeSet
{
public:
    Geo::GeoGuid guid;
    const RadProbeSetCore* core = nullptr;
    std::vector<float> centre = std::vector<float>(3, 0.0f);
    float* output = nullptr;
    size_t outputBytes = 0;
    int32_t coefficients = 9;
    Geo::GeoGuid environment;
    int32_t updateCounter = -1;
    // Rises with every solve that wrote the output block.
    std::atomic<int32_t> outputVersion{0};
};

struct UpdateManagerProperties
{
    int32_t m_SolveType = 0;
    int32_t m_IrradianceOutputFormat = 6;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
    IThreadGroup* m_ThreadGroup = nullptr; // owned by the manager once handed over
    int32_t m_WorkerThreadAffinity = -1;
};

struct UpdateManagerWorkerProperties
{
    int32_t m_MaxOutstandingUpdates = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_Reserved5 = 0.0625f;
    float m_Reserved6 = 1.0f;
    float m_Reserved7 = 0.0f;
    uint8_t m_Flags = 60;
};

class BaseUpdateManager
{
public:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    virtual ~BaseUpdateManager();
    BaseUpdateManager(const BaseUpdateManager&) = delete;
    BaseUpdateManager& operator=(const BaseUpdateManager&) = delete;

    // Destroys the manager and every kit object it owns.
    virtual void Release();
    // Releases deferred objects, then queues one update of every live system and probe set,
    // unless the outstanding updates have reached the worker properties' limit.
    virtual void Update();
    // Makes the system object AllocateSystem hands out; freed through the kit's allocator.
    virtual CpuSystem* CreateSystemObject();

    // Returns once every command queued before it has run.
    virtual void FlushAndWait() {}
    // The worker's own thread has quit; commands then run at once.
    virtual void StopWorker() {}
    bool IsUpdateQueueFull() const;

    // Queues a command for the worker (or runs it at once without a worker thread).
    void EnqueueCommand(std::function<void()> command);

    bool HasSystem(const Geo::GeoGuid& guid) const;
    bool HasProbeSet(const Geo::GeoGuid& guid) const;
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t flags);
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                     IGpuTexture* directionality, int32_t irradianceFormat);
    ProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t flags, const float* positions, int32_t coefficients,
                               float* output, size_t outputBytes);
    // The kit takes the object (and frees it when it leaves); false for null or a GUID it has.
    bool AddSystem(CpuSystem* system);
    bool AddProbeSet(ProbeSet* probeSet);
    // The object leaves the kit; it is freed at the next update.
    void RemoveSystem(const Geo::GeoGuid& guid, int32_t flags);
    void RemoveProbeSet(const Geo::GeoGuid& guid, int32_t flags);
    // Releases the spaces and the textures they own.
    void ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count, int32_t flags);

    // Parameter commands: queued, applied in order by the worker; a target that is gone by
    // then is left alone.
    void SetEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* texels);
    void RemoveEnvironment(const Geo::GeoGuid& guid);
    void SetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment);
    void SetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment);
    void SetSystemAlbedoData(const Geo::GeoGuid& system, const SystemAlbedoData& data);
    void UpdateLight(const Geo::GeoGuid& guid, const InputLight& light);
    void RemoveLight(const Geo::GeoGuid& guid);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    // Queues a copy of the system's input lighting; *out is set when the command runs (null
    // for a system the kit does not have).
    void CopyInputLighting(const Geo::GeoGuid& system, InputLightingCopy** out);
    void MarkAllForUpdate();
    void SetAllUpdateCounters(int32_t counter);

    // The number of updates queued and not finished.
    int32_t GetOutstandingUpdates() const;
    int32_t GetLightCount() const;
    bool HasEnvironment(const Geo::GeoGuid& guid) const;
    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    // How many worker-properties records have been handed over, and the last one.
    int32_t GetWorkerPropertiesHandOvers() const;
    UpdateManagerWorkerProperties GetWorkerProperties() const;

protected:
    // Runs the command at once on the calling thread.
    virtual void Dispatch(std::function<void()>& command);
    // The worker thread launches the group when it starts and shuts it down when it quits;
    // a launched group runs the parallel steps, else they run on the worker.
    void LaunchThreadGroup();
    void ShutdownThreadGroup();
    void ReleaseDeferred();

private:
    struct Environment
    {
        float meanRadiance[3] = {0, 0, 0};
    };
    class SolveStep;

    void RunUpdate();
    void SumInputs(const Geo::GeoGuid& environment, const float point[3], float out[3]) const;
    void SolveSystem(CpuSystem& system) const;
    void SolveProbeSet(ProbeSet& probeSet) const;

    UpdateManagerProperties m_Properties;
    IThreadGroup* m_ThreadGroup;
    bool m_GroupLaunched = false;
    mutable std::mutex m_Lock;
    UpdateManagerWorkerProperties m_WorkerProperties;
    int32_t m_WorkerPropertiesHandOvers = 0;
    std::map<Geo::GeoGuid, CpuSystem*> m_Systems;
    std::map<Geo::GeoGuid, ProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, Environment> m_Environments;
    std::map<Geo::GeoGuid, InputLight> m_Lights;
    std::vector<CpuSystem*> m_DeferredSystems;
    std::vector<ProbeSet*> m_DeferredProbeSets;
    int32_t m_Outstanding = 0;
};

class MultithreadCpuUpdateManager : public BaseUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    ~MultithreadCpuUpdateManager() override;

    void FlushAndWait() override;
    void StopWorker() override;
    bool IsWorkerRunning() const;

protected:
    void Dispatch(std::function<void()>& command) override;

private:
    struct Worker;
    void WorkerMain();
    std::unique_ptr<Worker> m_Worker;
};
} // namespace Enlighten
