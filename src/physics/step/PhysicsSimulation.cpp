// The PhysicsManager's simulation step: the refusals, the step run as a job of the main
// queue while the main thread helps with queued jobs, and the step's reports.
#include <thread>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Scene.h"
#include "player/time/TimeManager.h"

namespace
{
// Runs queued jobs on the calling thread until the scene's step has finished.
void WaitForStep(physics3d::Scene& scene)
{
    while (!scene.checkResults())
    {
        if (GetJobQueue() == nullptr || !ExecuteOneJob())
            std::this_thread::yield();
    }
}
} // namespace

void PhysicsManager::Simulate(float step)
{
    if (!(step > 0.0f))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the "
                      "simulation was not run.");
        return;
    }
    if (m_InSimulation)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can "
                      "cause many side effects therefore the simulation was not run.");
        return;
    }
    physics3d::Scene* scene = GetPhysicsScene();
    if (GetKitPhysics() == nullptr || scene == nullptr)
        return;
    // A scene of static actors only has nothing to simulate: no step, no reports.
    if (scene->getActorCount(true) == 0)
        return;

    m_InSimulation = true;
    const TimeManager* time = GetTimeManager();
    m_LastSimulationTime = time != nullptr ? time->GetFixedTime() : m_LastSimulationTime + step;
    m_LastSimulationStep = step;
    if (scene->simulate(step))
    {
        WaitForStep(*scene);
        scene->fetchResults(true);
    }
    m_ContactEvents.clear();
    m_TriggerEvents.clear();
    m_InSimulation = false;
}
