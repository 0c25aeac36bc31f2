/*
 * Keeps the systems, probe sets, lights and environments, and solves their indirect light on the
 * CPU. Setters for lights, environments and properties become commands; the base manager runs a
 * command at once, while the multithreaded one queues it for its worker, so that changes and
 * updates take effect in call order. Adding and removing objects acts directly under m_Lock. An
 * update holds m_Lock throughout, solves systems through the thread group if one is launched, then
 * solves probe sets. Commands take m_Lock themselves, so it must not be held when one is enqueued.
 */
#include "gi/UpdateManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

namespace Enlighten
{
namespace
{
// Packs three 9-bit mantissas under a shared 5-bit exponent taken from the largest channel. For
// (1, 0.5, 0) the exponent is 16 and the scale 2^-8, which gives mantissas 256, 128 and 0.
uint32_t EncodeRgb9e5(const float rgb[3])
{
    constexpr float kMax = 65408.0f; // (2^9 - 1) / 2^9 × 2^16
    float c[3];
    // NaN and infinity become 0, as clamp alone would let a NaN through to the integer conversion.
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, kMax) : 0.0f;
    const float largest = std::max(c[0], std::max(c[1], c[2]));
    // The -16 floor stops tiny values from driving the exponent below 0.
    int exponent = largest > 0.0f ? std::max(-16, int(std::floor(std::log2(largest)))) + 1 + 15 : 0;
    float scale = std::ldexp(1.0f, exponent - 15 - 9);
    // Rounding can push the largest mantissa to 512, which does not fit in 9 bits. For 1.999 the
    // scale 2^-8 gives 512, so the exponent goes from 16 to 17 and the mantissa becomes 256.
    if (largest > 0.0f && int(std::floor(largest / scale + 0.5f)) == 512)
    {
        ++exponent;
        scale *= 2.0f;
    }
    uint32_t out = uint32_t(std::clamp(exponent, 0, 31)) << 27;
    for (int i = 0; i < 3; ++i)
        out |= uint32_t(std::min(511, int(std::floor(c[i] / scale + 0.5f)))) << (9 * i);
    return out;
}

uint8_t ToByte(float value)
{
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// RGBM with a range of 5: the multiplier in alpha.
void EncodeRgbm(const float rgb[3], uint8_t out[4])
{
    // The multiplier is rounded up to a step of 1/255, so the largest channel does not exceed 1
    // after the division. A largest value of 1.25 gives 0.25 × 255 = 63.75, thus alpha 64 and a
    // colour byte of 254. Values above 5 are clipped.
    const float largest = std::max(rgb[0], std::max(rgb[1], rgb[2])) / 5.0f;
    // The lower bound turns black into a multiplier of 1/255, which avoids a division by zero.
    const float m = std::ceil(std::clamp(largest, 1e-6f, 1.0f) * 255.0f) / 255.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = ToByte(rgb[i] / (m * 5.0f));
    out[3] = ToByte(m);
}

template<class T>
void ReleaseObject(T* object)
{
    if (object != nullptr)
        object->Release();
}
} // namespace

void RunThreadGroupTask(const ThreadGroupTask& task)
{
    // The stop check is asked after a step, so one step runs even when a stop is already wanted.
    while (task.worker != nullptr && task.worker->ProcessNextTask(task.threadIndex))
        if (task.stopCheck != nullptr && task.stopCheck->ShouldStop())
            break;
}

void BuildDefaultInputLightFalloffTable(InputLightFalloffTable& table)
{
    // A flat table: the light keeps its full strength up to its range and drops to 0 beyond it.
    for (float& value : table.values)
        value = 1.0f;
}

float SampleInputLightFalloff(const InputLightFalloffTable& table, float t)
{
    // Written as a negation so that a NaN is caught as well.
    if (!(t >= 0.0f) || t > 1.0f)
        return 0.0f;
    const float position = t * 15.0f;
    // Capped at 14 so that low + 1 stays in the table: t = 1 gives low 14 and fraction 1, the last
    // entry. For t = 0.5 the position is 7.5, halfway between entries 7 and 8.
    const int low = std::min(14, int(position));
    const float fraction = position - float(low);
    return table.values[low] + (table.values[low + 1] - table.values[low]) * fraction;
}

// Gives the light's unshadowed colour at the point. A directional light ignores position and
// range; any other type with a range of 0 or less contributes nothing.
void EvaluateInputLight(const InputLight& light, const float point[3], float out[3])
{
    float weight = 0.0f;
    if (light.type == kInputLightDirectional)
        weight = 1.0f;
    else if (light.range > 0.0f)
    {
        const float d[3] = {point[0] - light.position[0], point[1] - light.position[1], point[2] - light.position[2]};
        const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        weight = SampleInputLightFalloff(light.falloff, distance / light.range);
        // A point exactly at the light has no direction to test, so it counts as inside the cone.
        if (light.type == kInputLightSpot && weight > 0.0f && distance > 0.0f)
        {
            // Only the offset's length is divided out, so the light's direction must be a unit
            // vector. The cone angle is the full opening in radians, hence the half: an opening of
            // 60 degrees keeps cosines from about 0.866 up.
            const float cosine = (d[0] * light.direction[0] + d[1] * light.direction[1] + d[2] * light.direction[2]) / distance;
            if (cosine < std::cos(0.5f * light.coneAngle))
                weight = 0.0f;
        }
    }
    for (int i = 0; i < 3; ++i)
        out[i] = light.colour[i] * weight;
}

// The parallel part of an update: each call solves the next system.
class BaseUpdateManager::SolveStep : public TaskWorker
{
public:
    SolveStep(const BaseUpdateManager& manager, std::vector<CpuSystem*>& systems) : m_Manager(manager), m_Systems(systems) {}
    bool ProcessNextTask(int32_t) override
    {
        // The shared counter gives each index to one thread only. Relaxed order is enough, since
        // the list is complete before the step starts and does not change during it.
        const size_t index = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_Systems.size())
            return false;
        m_Manager.SolveSystem(*m_Systems[index]);
        return true;
    }

private:
    const BaseUpdateManager& m_Manager;
    std::vector<CpuSystem*>& m_Systems;
    std::atomic<size_t> m_Next{0};
};

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_ThreadGroup(properties.m_ThreadGroup)
{
}

// Whatever is still registered belongs to the manager and is freed here, along with removed
// objects still waiting and the thread group.
BaseUpdateManager::~BaseUpdateManager()
{
    ReleaseDeferred();
    for (auto& entry : m_Systems)
        Geo::GeoDelete(entry.second);
    for (auto& entry : m_ProbeSets)
        Geo::GeoDelete(entry.second);
    ReleaseObject(m_ThreadGroup);
}

// The manager must have come from GeoNew, and must not be touched after this call.
void BaseUpdateManager::Release()
{
    Geo::GeoDelete(this);
}

CpuSystem* BaseUpdateManager::CreateSystemObject()
{
    return Geo::GeoNew<CpuSystem>();
}

// The base version runs the command on the caller's thread before returning; the multithreaded
// manager overrides this to queue it.
void BaseUpdateManager::Dispatch(std::function<void()>& command)
{
    command();
}

void BaseUpdateManager::EnqueueCommand(std::function<void()> command)
{
    Dispatch(command);
}

// The flag set here is what lets RunUpdate use the group; without a launch, systems are solved on
// the updating thread.
void BaseUpdateManager::LaunchThreadGroup()
{
    if (m_ThreadGroup != nullptr)
    {
        m_ThreadGroup->Launch();
        m_GroupLaunched = true;
    }
}

void BaseUpdateManager::ShutdownThreadGroup()
{
    if (m_ThreadGroup != nullptr && m_GroupLaunched)
        m_ThreadGroup->Shutdown();
    m_GroupLaunched = false;
}

// The lists are swapped out under the lock and the objects deleted after it is released, so the
// lock is held only briefly. Nothing can be solving them: RunUpdate holds the lock for its whole
// solve, so a removal has to wait for it.
void BaseUpdateManager::ReleaseDeferred()
{
    std::vector<CpuSystem*> systems;
    std::vector<ProbeSet*> probeSets;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        systems.swap(m_DeferredSystems);
        probeSets.swap(m_DeferredProbeSets);
    }
    for (CpuSystem* system : systems)
        Geo::GeoDelete(system);
    for (ProbeSet* probeSet : probeSets)
        Geo::GeoDelete(probeSet);
}

void BaseUpdateManager::Update()
{
    ReleaseDeferred();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // An update beyond the limit is dropped, not postponed. With a limit of 1, a second call
        // does nothing while the first is still queued or running.
        if (m_Outstanding >= m_WorkerProperties.m_MaxOutstandingUpdates)
            return;
        // Counted before the command is queued and taken back at the end of RunUpdate. The lock
        // has to be released before EnqueueCommand, which may run the command right here.
        ++m_Outstanding;
    }
    EnqueueCommand([this] { RunUpdate(); });
}

bool BaseUpdateManager::IsUpdateQueueFull() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Outstanding >= m_WorkerProperties.m_MaxOutstandingUpdates;
}

int32_t BaseUpdateManager::GetOutstandingUpdates() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Outstanding;
}

int32_t BaseUpdateManager::GetLightCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return int32_t(m_Lights.size());
}

bool BaseUpdateManager::HasEnvironment(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Environments.count(guid) != 0;
}

bool BaseUpdateManager::HasSystem(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Systems.count(guid) != 0;
}

bool BaseUpdateManager::HasProbeSet(const Geo::GeoGuid& guid) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ProbeSets.count(guid) != 0;
}

// The system only points at the workspace and visibility data, so both must outlive it. It is not
// solved until AddSystem registers it and it has a solution space.
CpuSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t)
{
    if (workspace == nullptr)
        return nullptr;
    CpuSystem* system = CreateSystemObject();
    if (system == nullptr)
        return nullptr;
    system->guid = workspace->systemGuid;
    system->inputWorkspace = workspace;
    system->visibilityData = visibility;
    return system;
}

// Both textures pass to the space, which has them released in ReleaseSystemSolutionSpaces; either
// may be null. The core is only borrowed.
SystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                                    IGpuTexture* directionality, int32_t format)
{
    if (core == nullptr)
        return nullptr;
    SystemSolutionSpace* space = Geo::GeoNew<SystemSolutionSpace>();
    if (space == nullptr)
        return nullptr;
    space->core = core;
    space->irradiance = irradiance;
    space->directionality = directionality;
    space->irradianceFormat = format;
    return space;
}

ProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const float* positions,
                                              int32_t coefficients, float* output, size_t outputBytes)
{
    if (core == nullptr || coefficients != 9)
        return nullptr;
    // Each probe takes 9 coefficients for 3 channels, so 10 probes need 10 × 27 × 4 = 1080 bytes.
    // A null output is allowed, and SolveProbeSet then skips the set.
    if (output != nullptr && outputBytes < size_t(core->probeCount) * 27 * sizeof(float))
        return nullptr;
    ProbeSet* probeSet = Geo::GeoNew<ProbeSet>();
    if (probeSet == nullptr)
        return nullptr;
    // The probe set's GUID is the first 16 bytes of the core's fixed part.
    std::memcpy(probeSet->guid.bytes, core->header, 16);
    probeSet->core = core;
    probeSet->output = output;
    probeSet->outputBytes = outputBytes;
    if (positions != nullptr && core->probeCount > 0)
    {
        // Positions are four floats a probe; the fourth is not used.
        for (int32_t i = 0; i < core->probeCount; ++i)
            for (int k = 0; k < 3; ++k)
                probeSet->centre[size_t(k)] += positions[size_t(i) * 4 + size_t(k)] / float(core->probeCount);
    }
    return probeSet;
}

bool BaseUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    // An existing GUID is not replaced: the call returns false and the new system remains the
    // caller's.
    return m_Systems.emplace(system->guid, system).second;
}

bool BaseUpdateManager::AddProbeSet(ProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ProbeSets.emplace(probeSet->guid, probeSet).second;
}

// Takes effect at once, not as a command, so commands still queued for this GUID find nothing and
// do nothing. An unknown GUID is ignored.
void BaseUpdateManager::RemoveSystem(const Geo::GeoGuid& guid, int32_t)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_Systems.find(guid);
    if (it == m_Systems.end())
        return;
    // Ownership moves to the deferred list, which the next Update or the destructor empties.
    m_DeferredSystems.push_back(it->second);
    m_Systems.erase(it);
}

void BaseUpdateManager::RemoveProbeSet(const Geo::GeoGuid& guid, int32_t)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_ProbeSets.find(guid);
    if (it == m_ProbeSets.end())
        return;
    m_DeferredProbeSets.push_back(it->second);
    m_ProbeSets.erase(it);
}

// Frees the spaces immediately, under the lock that also keeps a running solve out. Null entries
// are skipped.
void BaseUpdateManager::ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count, int32_t)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int32_t i = 0; i < count; ++i)
    {
        SystemSolutionSpace* space = spaces[i];
        if (space == nullptr)
            continue;
        // Every registered system that uses the space must let go of it first, or the next solve
        // would follow a dangling pointer.
        for (auto& entry : m_Systems)
            if (entry.second->solutionSpace == space)
                entry.second->solutionSpace = nullptr;
        ReleaseObject(space->irradiance);
        ReleaseObject(space->directionality);
        Geo::GeoDelete(space);
    }
}

// Reduces the cube map to its mean colour on the calling thread, so the texels need not outlive
// the call. Without texels, a default environment is stored.
void BaseUpdateManager::SetEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* texels)
{
    Environment environment;
    if (resolution > 0 && texels != nullptr)
    {
        // Six faces of four floats a texel, of which the fourth is ignored; a resolution of 32
        // gives 6144 texels.
        const size_t count = size_t(6) * size_t(resolution) * size_t(resolution);
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < 3; ++k)
                sum[k] += texels[i * 4 + size_t(k)];
        for (int k = 0; k < 3; ++k)
            environment.meanRadiance[k] = float(sum[k] / double(count));
    }
    // The GUID and the mean are captured by value, as the command may run after this call has
    // returned.
    EnqueueCommand([this, guid, environment] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Environments[guid] = environment;
    });
}

void BaseUpdateManager::RemoveEnvironment(const Geo::GeoGuid& guid)
{
    EnqueueCommand([this, guid] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Environments.erase(guid);
    });
}

void BaseUpdateManager::SetSystemEnvironment(const Geo::GeoGuid& system, const Geo::GeoGuid& environment)
{
    EnqueueCommand([this, system, environment] {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Systems.find(system);
        // The lookup happens when the command runs, so a system added before then is found, and a
        // missing one is silently passed over.
        if (it != m_Systems.end())
            it->second->environment = environment;
    });
}

void BaseUpdateManager::SetProbeSetEnvironment(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment)
{
    EnqueueCommand([this, probeSet, environment] {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_ProbeSets.find(probeSet);
        if (it != m_ProbeSets.end())
            it->second->environment = environment;
    });
}

void BaseUpdateManager::SetSystemAlbedoData(const Geo::GeoGuid& system, const SystemAlbedoData& data)
{
    // The copy holds pointers to the albedo and emissive buffers, not their texels, so the buffers
    // must stay alive while the system can be solved with them.
    EnqueueCommand([this, system, data] {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Systems.find(system);
        if (it != m_Systems.end())
            it->second->albedo = data;
    });
}

void BaseUpdateManager::UpdateLight(const Geo::GeoGuid& guid, const InputLight& light)
{
    EnqueueCommand([this, guid, light] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lights[guid] = light;
    });
}

void BaseUpdateManager::RemoveLight(const Geo::GeoGuid& guid)
{
    EnqueueCommand([this, guid] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lights.erase(guid);
    });
}

void BaseUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // Applied in turn with the updates: those queued earlier still solve with the old properties.
    EnqueueCommand([this, properties] {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_WorkerProperties = properties;
        ++m_WorkerPropertiesHandOvers;
    });
}

int32_t BaseUpdateManager::GetWorkerPropertiesHandOvers() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_WorkerPropertiesHandOvers;
}

UpdateManagerWorkerProperties BaseUpdateManager::GetWorkerProperties() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_WorkerProperties;
}

void BaseUpdateManager::MarkAllForUpdate()
{
    // A negative counter is not counted down by RunUpdate, so everything is solved on each update
    // from then on.
    SetAllUpdateCounters(-1);
}

// A counter of 0 stops the solving, 3 means the next three updates, and a negative one has no end.
void BaseUpdateManager::SetAllUpdateCounters(int32_t counter)
{
    EnqueueCommand([this, counter] {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& entry : m_Systems)
            entry.second->updateCounter = counter;
        for (auto& entry : m_ProbeSets)
            entry.second->updateCounter = counter;
    });
}

// Takes no lock: the caller must hold m_Lock, or run inside a solve step while RunUpdate holds it.
// An unknown environment adds nothing.
void BaseUpdateManager::SumInputs(const Geo::GeoGuid& environment, const float point[3], float out[3]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    auto env = m_Environments.find(environment);
    if (env != m_Environments.end())
        for (int k = 0; k < 3; ++k)
            out[k] += env->second.meanRadiance[k];
    for (const auto& entry : m_Lights)
    {
        float light[3];
        EvaluateInputLight(entry.second, point, light);
        for (int k = 0; k < 3; ++k)
            out[k] += light[k];
    }
}

// Lights the whole system with one sum, taken at the mean of its sample points, so texels differ
// only by albedo and emission. Runs on several threads at once while RunUpdate holds m_Lock, so it
// must not take that lock, and no two systems in a step may share a solution space.
void BaseUpdateManager::SolveSystem(CpuSystem& system) const
{
    SystemSolutionSpace* space = system.solutionSpace;
    int32_t width = 0, height = 0;
    if (space == nullptr || !GetOutputSize(space->core, 1, width, height))
        return;
    float centre[3] = {0, 0, 0};
    const InputWorkspace* workspace = system.inputWorkspace;
    // Without sample points the inputs are evaluated at the origin.
    if (workspace != nullptr && workspace->samplePointCount > 0)
        for (int32_t i = 0; i < workspace->samplePointCount; ++i)
            for (int k = 0; k < 3; ++k)
                centre[k] += workspace->positions[size_t(i) * 3 + size_t(k)] / float(workspace->samplePointCount);
    float sum[3];
    SumInputs(system.environment, centre, sum);
    const float scale = m_WorkerProperties.m_IndirectOutputScale;
    const AlbedoBuffer* albedo = system.albedo.albedoBuffer;
    // A buffer whose size differs from the output is ignored rather than resampled. With neither
    // buffer usable, every texel is black.
    const bool hasAlbedo = albedo != nullptr && albedo->initialised && albedo->width == width && albedo->height == height;
    const EmissiveBuffer* emissive = system.albedo.emissiveBuffer;
    const bool hasEmission =
        emissive != nullptr && emissive->initialised && emissive->width == width && emissive->height == height;
    const size_t texels = size_t(width) * size_t(height);

    IGpuTextureUpdater* irradiance = space->irradiance ? space->irradiance->GetTextureUpdater() : nullptr;
    std::vector<uint8_t>& out = space->pending[0];
    // Four bytes a texel for either encoding, so the commit can copy rows without knowing the
    // format.
    out.assign(texels * 4, 0);
    // The updater decides when there is one; otherwise the format given at allocation does.
    const bool rgb9e5 = irradiance != nullptr ? irradiance->IsOutputFormatSupported(kOutputFormatRgb9e5)
                                              : space->irradianceFormat == 5;
    for (size_t t = 0; t < texels; ++t)
    {
        // With a scale of 1, a sum of 2 and an albedo byte of 128, the channel comes to 2 × 128 /
        // 255, about 1.004. Emission is added on top without the albedo.
        float texel[3] = {0, 0, 0};
        if (hasAlbedo)
            for (int k = 0; k < 3; ++k)
                texel[k] = scale * sum[k] * (float(albedo->texels[t * 4 + size_t(k)]) / 255.0f);
        if (hasEmission)
            for (int k = 0; k < 3; ++k)
                texel[k] += scale * emissive->texels[t * 4 + size_t(k)];
        if (rgb9e5)
        {
            const uint32_t packed = EncodeRgb9e5(texel);
            std::memcpy(&out[t * 4], &packed, 4);
        }
        else
            EncodeRgbm(texel, &out[t * 4]);
    }
    std::vector<uint8_t>& direction = space->pending[1];
    if (m_Properties.m_SolveType == 1)
    {
        direction.resize(texels * 4);
        for (size_t t = 0; t < texels; ++t)
        {
            // The byte is 128, the same for every texel, so the stored direction is neutral.
            direction[t * 4 + 0] = direction[t * 4 + 1] = direction[t * 4 + 2] = ToByte(0.5f);
            direction[t * 4 + 3] = 255;
        }
    }
    else
        direction.clear();
    // Unchanged output is not written again; the first solve has nothing to compare with and is
    // always handed over.
    space->outputPending = !space->committedOnce || out != space->committed[0] || direction != space->committed[1];
    system.inputLightingComputed.store(true, std::memory_order_release);
    system.CommitOutput();
}

// SolveSystem calls this on the solving thread, so the texture memory must be writable from there.
void CpuSystem::CommitOutput()
{
    if (solutionSpace != nullptr)
        CommitSolutionSpace(*solutionSpace);
}

namespace
{
// Rows of the pending output at the updater's destination, pitch bytes apart.
bool WriteRows(const std::vector<uint8_t>& texels, int32_t width, int32_t height, IGpuTexture* texture)
{
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetTextureUpdater() : nullptr;
    uint8_t* base = updater != nullptr ? static_cast<uint8_t*>(updater->GetTextureDataPointer()) : nullptr;
    const size_t rowBytes = size_t(width) * 4;
    // Refuses when there is no destination or when the buffer is short, as with a directionality
    // output that was not solved.
    if (base == nullptr || texels.size() < rowBytes * size_t(height))
        return false;
    // The pitch may exceed the row: at width 100 and a pitch of 512, 400 bytes are copied and row
    // 1 starts at byte 512. The padding is left alone.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(base + size_t(y) * size_t(updater->GetRowPitch()), texels.data() + size_t(y) * rowBytes, rowBytes);
    return true;
}
} // namespace

// True means that there was pending output, not that a texture was written; IsOutputTextureValid
// tells that for each texture.
bool CommitSolutionSpace(SystemSolutionSpace& space)
{
    if (!space.outputPending)
        return false;
    space.outputPending = false;
    int32_t width = 0, height = 0;
    if (!GetOutputSize(space.core, 1, width, height))
        return true;
    IGpuTexture* textures[2] = {space.irradiance, space.directionality};
    for (int i = 0; i < 2; ++i)
    {
        // Set on success and not cleared here on failure, so a texture once written stays valid.
        if (WriteRows(space.pending[i], width, height, textures[i]))
            space.outputValid[i] = true;
        // The next solve writes pending afresh; what was written is kept to compare with it.
        space.committed[i].swap(space.pending[i]);
    }
    space.committedOnce = true;
    return true;
}

bool IsOutputTextureValid(const SystemSolutionSpace& space, int32_t index)
{
    // Index 0 is the irradiance and 1 the directionality; any other index gives false.
    return index >= 0 && index < 2 && space.outputValid[index];
}

void FreeInputLightingCopy(InputLightingCopy* copy)
{
    if (copy == nullptr)
        return;
    Geo::AlignedFree(copy->lighting);
    Geo::GeoDelete(copy);
}

// The result arrives when the command runs, so the caller must keep the pointer's target alive
// until then and read it only afterwards, for instance after FlushAndWait. It stays null for an
// unknown system, and the copy is the caller's to free with FreeInputLightingCopy.
void BaseUpdateManager::CopyInputLighting(const Geo::GeoGuid& guid, InputLightingCopy** out)
{
    if (out == nullptr)
        return;
    *out = nullptr;
    EnqueueCommand([this, guid, out] {
        std::lock_guard<std::mutex> lock(m_Lock);
        auto it = m_Systems.find(guid);
        if (it == m_Systems.end())
            return;
        const InputWorkspace* workspace = it->second->inputWorkspace;
        InputLightingCopy* copy = Geo::GeoNew<InputLightingCopy>();
        const int32_t points = workspace != nullptr ? std::max(workspace->samplePointCount, 0) : 0;
        copy->pointCount = points;
        // Four floats a point: 100 points take 1600 bytes. Without points there is no buffer.
        copy->lighting = points > 0 ? static_cast<float*>(Geo::AlignedMalloc(size_t(points) * 4 * sizeof(float), 16)) : nullptr;
        for (int32_t i = 0; copy->lighting != nullptr && i < points; ++i)
        {
            float* value = copy->lighting + size_t(i) * 4;
            // Evaluated at each sample point, unlike SolveSystem, which uses their mean.
            SumInputs(it->second->environment, workspace->positions + size_t(i) * 3, value);
            value[3] = 1.0f;
        }
        *out = copy;
    });
}

// Writes the same lighting to every probe, taken at the set's centre. The caller must hold m_Lock.
void BaseUpdateManager::SolveProbeSet(ProbeSet& probeSet) const
{
    if (probeSet.output == nullptr || probeSet.core == nullptr)
        return;
    float sum[3];
    SumInputs(probeSet.environment, probeSet.centre.data(), sum);
    const float scale = m_WorkerProperties.m_IndirectOutputScale;
    for (int32_t probe = 0; probe < probeSet.core->probeCount; ++probe)
    {
        float* sh = probeSet.output + size_t(probe) * 27;
        // Only the constant coefficient is set. Channels follow one another in blocks of nine, so
        // the three constants lie at 0, 9 and 18.
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < 9; ++i)
                sh[channel * 9 + i] = i == 0 ? scale * sum[channel] : 0.0f;
    }
    // Raised after the floats are written, so that a reader can tell from the version that a solve
    // has finished.
    probeSet.outputVersion.fetch_add(1, std::memory_order_acq_rel);
}

// Holds m_Lock from the selection to the end, so objects cannot be changed, removed or freed while
// they are solved.
void BaseUpdateManager::RunUpdate()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    std::vector<CpuSystem*> systems;
    for (auto& entry : m_Systems)
        if (entry.second->updateCounter != 0)
        {
            systems.push_back(entry.second);
            // Only positive counters run down: 2 gives two more solves, then the system rests at
            // 0.
            if (entry.second->updateCounter > 0)
                --entry.second->updateCounter;
        }
    SolveStep step(*this, systems);
    const int32_t threads = m_GroupLaunched ? m_ThreadGroup->GetNumThreads() : 0;
    if (threads > 0)
    {
        // The tasks, the step and the system list live on this stack, which works because Execute
        // returns only when every task has run.
        std::vector<ThreadGroupTask> tasks(static_cast<size_t>(threads));
        for (int32_t i = 0; i < threads; ++i)
            tasks[size_t(i)] = ThreadGroupTask{&step, nullptr, i};
        m_ThreadGroup->Execute(tasks.data(), "Solve systems");
    }
    else
        RunThreadGroupTask(ThreadGroupTask{&step, nullptr, 0});
    // Probe sets are solved one after another on this thread, once all systems are done.
    for (auto& entry : m_ProbeSets)
        if (entry.second->updateCounter != 0)
        {
            SolveProbeSet(*entry.second);
            if (entry.second->updateCounter > 0)
                --entry.second->updateCounter;
        }
    // Frees the place that Update claimed, under the lock still held from the start.
    --m_Outstanding;
}

// ---- The worker's own thread

struct MultithreadCpuUpdateManager::Worker
{
    // Guards everything below except the thread object's own work, and is separate from m_Lock.
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    // Both counters only grow; their difference is the commands still waiting or running.
    uint64_t queued = 0;
    uint64_t done = 0;
    bool quit = false;
    bool running = false;
    std::thread thread;
};

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : BaseUpdateManager(properties), m_Worker(new Worker())
{
    // Set before the thread starts, so that a command dispatched straight after construction is
    // queued and not run on the caller.
    m_Worker->running = true;
    m_Worker->thread = std::thread([this] { WorkerMain(); });
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The thread uses this object and its base, so it has to end before either is torn down.
    StopWorker();
}

bool MultithreadCpuUpdateManager::IsWorkerRunning() const
{
    std::lock_guard<std::mutex> lock(m_Worker->lock);
    return m_Worker->running;
}

void MultithreadCpuUpdateManager::Dispatch(std::function<void()>& command)
{
    {
        std::lock_guard<std::mutex> lock(m_Worker->lock);
        if (m_Worker->running)
        {
            m_Worker->queue.push_back(std::move(command));
            ++m_Worker->queued;
            m_Worker->wake.notify_one();
            return;
        }
    }
    // Reached only once the worker has finished; the command was not moved from, and runs on the
    // caller's thread.
    command();
}

void MultithreadCpuUpdateManager::FlushAndWait()
{
    std::unique_lock<std::mutex> lock(m_Worker->lock);
    // Fixed at the call: with 7 queued and 5 done it waits for 7, even if more commands follow. A
    // command must not call this, as the worker would wait for itself.
    const uint64_t target = m_Worker->queued;
    m_Worker->idle.wait(lock, [&] { return m_Worker->done >= target || !m_Worker->running; });
}

void MultithreadCpuUpdateManager::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_Worker->lock);
        // A second call finds the thread already joined and returns.
        if (!m_Worker->thread.joinable())
            return;
        m_Worker->quit = true;
        m_Worker->wake.notify_one();
    }
    // Joined without the lock, which the worker needs to finish its queue.
    m_Worker->thread.join();
}

void MultithreadCpuUpdateManager::WorkerMain()
{
    // Launched and shut down on this thread, the same one that runs the updates.
    LaunchThreadGroup();
    std::unique_lock<std::mutex> lock(m_Worker->lock);
    for (;;)
    {
        m_Worker->wake.wait(lock, [&] { return m_Worker->quit || !m_Worker->queue.empty(); });
        // Commands queued before the quit still run, so that nothing queued is lost.
        if (m_Worker->queue.empty())
            break;
        std::function<void()> command = std::move(m_Worker->queue.front());
        m_Worker->queue.pop_front();
        // Released while the command runs, so that other threads, and the command itself, can
        // queue more.
        lock.unlock();
        command();
        lock.lock();
        // Counted after the command has run, so FlushAndWait cannot return while it is still at
        // work.
        ++m_Worker->done;
        m_Worker->idle.notify_all();
    }
    // Cleared under the same lock that showed the queue empty, so no command can slip into a queue
    // that nobody drains.
    m_Worker->running = false;
    m_Worker->idle.notify_all();
    lock.unlock();
    ShutdownThreadGroup();
}
} // namespace Enlighten
