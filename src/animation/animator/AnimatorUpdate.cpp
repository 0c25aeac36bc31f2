// The batched update of every animator: the two hooks the animation outputs register. The
// first runs the root-motion pass of each animator as one worker job per animator, then
// fires animation events, sends the behaviours' messages and applies root motion on the main
// thread. The second runs the pose pass of the visible animators on jobs, the human
// retargeting and IK passes, the IK callbacks layer by layer, the write-back of transforms in
// one job per transform hierarchy, and the property values on the main thread.
//
// The main thread submits each batch and waits for it before the next step; a job touches
// only its animator's records and, in write-back, the hierarchy group it was given. The lists
// are handed to the jobs, so they live on the job scratch ("TempJobAlloc") like everything
// else the update allocates.
#include <algorithm>

#include "animation/animator/Animator.h"
#include "animation/animator/AnimatorJob.h"
#include "animation/clips/AnimationClip.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/RuntimeRecords.h"
#include "core/jobs/JobSystem.h"
#include "objects/base/Object.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "player/time/TimeManager.h"

using namespace kinetor::animation;

namespace
{
// Runs function(userData, i) for i below count on the workers and waits; without a job queue
// (tools, some tests) the calls run here in order.
void RunAnimatorJobs(JobForEachFunc function, void* userData, size_t count)
{
    if (count == 0)
        return;
    if (GetJobQueue() == nullptr)
    {
        for (size_t i = 0; i < count; ++i)
            function(userData, unsigned(i));
        return;
    }
    JobWaitHandle fence;
    SubmitParallelJobs(fence, function, userData, int(count), nullptr);
    WaitForJobCompletion(fence);
}

bool IsHumanAnimator(Animator& animator) { return animator.GetAvatarData().human; }


// Adds {weight, source} to the animator's job of the list, or appends a new job.
void AddToJobList(AnimatorJobList& list, Animator& animator, float weight, Playable& source)
{
    const Playable* controller = animator.GetOwnControllerPlayable();
    if (animator.GetBoundOutputs().size() >= 2)
    {
        for (AnimatorJob& job : list)
        {
            if (job.animator != &animator)
                continue;
            AddWeightedAnimatorPlayable(job.inputs, controller, source, weight);
            return;
        }
    }
    AnimatorJob& job = list.emplace_back();
    job.alive = AnimatorAliveCheck(&animator);
    job.transform = animator.FindTransform();
    job.extraChangeSystems = AnimationMarkChangeSystems(animator.GetUpdateMode());
    job.animator = &animator;
    AddWeightedAnimatorPlayable(job.inputs, controller, source, weight);
}

// Where each new job's transform lives, read in a loop of its own once the list is built: the
// transforms' lines are cold, and a loop doing nothing else has many of them asked for at once.
void ReadJobTransformAccess(AnimatorJobList& list, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
        if (list[i].transform != nullptr)
            list[i].root = list[i].transform->GetTransformAccess();
}

// How many animators ahead the main thread's loops ask for the next animators' lines.
constexpr size_t kPrefetchAhead = 4;

// The job's animator when scripts have not destroyed it, else null.
Animator* AliveAnimator(AnimatorJob& job)
{
    return job.animator != nullptr && job.alive.Alive() ? job.animator : nullptr;
}

// The fields of a hierarchy that queueing it reads and writes.
void PrefetchQueueFields(const TransformHierarchy& hierarchy)
{
    __builtin_prefetch(&hierarchy.queueIndex, 1);
    __builtin_prefetch(&hierarchy.combinedChanges, 1);
}

// Only animators still alive are asked for: scripts run between the steps.
void PrefetchJobAnimator(AnimatorJobList& jobs, size_t i)
{
    if (i + kPrefetchAhead < jobs.size())
        if (const Animator* ahead = AliveAnimator(jobs[i + kPrefetchAhead]))
            ahead->PrefetchUpdateFields();
}
} // namespace

// The root-motion batch: the jobs and the call's time values.
struct RootMotionBatch
{
    AnimatorJob* jobs;
    float graphDelta;
    float unscaledDelta;
};

namespace
{
// The first phase's job also sets up the animator's input and plans the main thread's steps
// that follow.
void RootMotionJob(void* data, unsigned index)
{
    const RootMotionBatch& batch = *static_cast<const RootMotionBatch*>(data);
    AnimatorJob& job = batch.jobs[index];
    if (job.animator == nullptr)
        return;
    Animator& animator = *job.animator;
    animator.PrepareRootMotionInput(batch.graphDelta, batch.unscaledDelta);
    if (!animator.IsInitialized())
        return;
    Animator::ReadRootTransform(job.root, animator.GetAvatarData().avatarMemory->m_AvatarX);
    animator.EvaluateRootMotion(job);
    animator.CollectEventClipInfos(job);
    animator.PlanFirstPhaseSteps(job);
}

} // namespace

// The root-motion batch, started in parts while its list is built: the workers take the first
// animators' jobs while the main thread lists the rest. A job touches only its animator's
// records, and listing an animator only reads and prepares that animator, so the order of
// the two does not matter, with two exceptions that end the early parts: an animator with
// several bound outputs (a later output adds to its job) and an animator still to be set up
// (setting one up reaches shared data; the parts started so far end first).
struct AnimatorJobStarts
{
    AnimatorJobStarts(float graphDelta, float unscaledDelta, size_t outputs, bool allowed)
        : graphDelta(graphDelta), unscaledDelta(unscaledDelta)
    {
        // A few parts of a large list: each part costs the workers a wake-up.
        early = allowed && outputs >= 2 * kMinPart;
        part = std::max(outputs / kTargetParts, kMinPart);
    }

    // After each listed job.
    void Listed(AnimatorJobList& list)
    {
        if (early && list.size() - started >= part && partCount + 1 < kMaxParts)
            StartPart(list);
    }
    // Before an animator with several bound outputs is listed.
    void EndEarlyParts() { early = false; }
    // Before an animator is set up: the parts started so far end first.
    void EndEarlyPartsAndWait()
    {
        early = false;
        for (size_t i = 0; i < partCount; ++i)
            WaitForJobCompletion(fences[i]);
    }
    size_t Started() const { return started; }
    // Runs the jobs not started yet and waits for every part.
    void Finish(AnimatorJobList& list)
    {
        if (partCount == 0)
        {
            RootMotionBatch batch{list.data(), graphDelta, unscaledDelta};
            RunAnimatorJobs(&RootMotionJob, &batch, list.size());
            return;
        }
        Animator::s_EarlyRootMotionParts += partCount;
        if (started < list.size())
            StartPart(list);
        for (size_t i = 0; i < partCount; ++i)
            WaitForJobCompletion(fences[i]);
    }

private:
    static constexpr size_t kMaxParts = 8;
    static constexpr size_t kTargetParts = 4;
    static constexpr size_t kMinPart = 32;
    void StartPart(AnimatorJobList& list)
    {
        ReadJobTransformAccess(list, started, list.size());
        parts[partCount] = RootMotionBatch{list.data() + started, graphDelta, unscaledDelta};
        SubmitParallelJobs(fences[partCount], &RootMotionJob, &parts[partCount], int(list.size() - started), nullptr);
        ++partCount;
        started = list.size();
    }

    float graphDelta;
    float unscaledDelta;
    bool early = false;
    size_t part = 0;
    size_t started = 0;
    size_t partCount = 0;
    RootMotionBatch parts[kMaxParts] = {};
    JobWaitHandle fences[kMaxParts];
};

namespace
{
// Each job of these takes the list of jobs as its data. The pose job first marks its
// animator's pose for write-back: every animator of the list is prepared, and nothing reads
// the mark before this batch.
void AnimationJob(void* data, unsigned index)
{
    AnimatorJob& job = static_cast<AnimatorJob*>(data)[index];
    if (job.animator == nullptr)
        return;
    job.animator->MarkWriteBackPending();
    if (!job.animator->IsInitialized())
        return;
    Animator& animator = *job.animator;
    Animator::ReadRootTransform(job.root, animator.GetAvatarData().avatarMemory->m_AvatarX);
    animator.EvaluatePose(job);
}

// The pose batch of animators each alone in its hierarchy.
struct PoseAndWriteBackBatch
{
    AnimatorJob* jobs;
};

// The pose pass and the write-back of an animator alone in its hierarchy, when nothing runs
// between the two batches (no human animators, so no IK rounds and no callbacks); nothing
// runs between this batch and the property values either, so the job plans that step.
void AnimationAndWriteBackJob(void* data, unsigned index)
{
    const PoseAndWriteBackBatch& batch = *static_cast<const PoseAndWriteBackBatch*>(data);
    AnimationJob(batch.jobs, index);
    AnimatorJob& job = batch.jobs[index];
    if (job.animator != nullptr && job.animator->IsInitialized())
    {
        job.animator->WriteBackPose(job.extraChangeSystems);
        job.animator->PlanBoundValues(job);
    }
}

void RetargetJob(void* data, unsigned index)
{
    AnimatorJob& job = static_cast<AnimatorJob*>(data)[index];
    if (job.animator != nullptr && job.animator->IsInitialized())
        job.animator->RetargetHumanPose();
}

void IKJob(void* data, unsigned index)
{
    AnimatorJob& job = static_cast<AnimatorJob*>(data)[index];
    if (job.animator == nullptr || !job.animator->IsInitialized())
        return;
    Animator& animator = *job.animator;
    Animator::ReadRootTransform(job.root, animator.GetAvatarData().avatarMemory->m_AvatarX);
    animator.SolveIK();
}

void WriteBackGroupJob(void* data, unsigned index)
{
    AnimatorJobGroup& group = static_cast<AnimatorJobGroup*>(data)[index];
    for (AnimatorJob* job : group)
        if (job->animator != nullptr && job->animator->IsInitialized())
            job->animator->WriteBackPose(job->extraChangeSystems);
}

// Jobs of animators that scripts destroyed run no further step.
void ForgetDestroyedAnimators(AnimatorJobList& jobs)
{
    for (AnimatorJob& job : jobs)
        job.animator = AliveAnimator(job);
}

void RunWriteBackGroups(AnimatorJobGroups& groups) { RunAnimatorJobs(&WriteBackGroupJob, groups.data(), groups.size()); }

float UnscaledFrameDelta()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetUnscaledDeltaTime()) : 0.0f;
}

float GraphDelta(PlayableOutput* const* outputs, size_t count)
{
    if (count == 0 || outputs[0] == nullptr || outputs[0]->GetGraph() == nullptr)
        return 0.0f;
    return float(outputs[0]->GetGraph()->GetLastDeltaTime());
}

// An animator's delta: the unscaled one for update mode 2 while the game world runs, else the
// graph's.
float AnimatorDelta(const Animator& animator, float graphDelta, float unscaledDelta)
{
    return animator.GetUpdateMode() == 2 && IsGameWorldRunning() ? unscaledDelta : graphDelta;
}
} // namespace

uint64_t AnimationMarkChangeSystems(int32_t updateMode)
{
    if (updateMode != 1)
        return 0;
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    return dispatch != nullptr ? dispatch->GetInterestMask(kInterestAnimationMark) : 0;
}

bool EveryJobHasItsOwnHierarchy(const AnimatorJobList& jobs)
{
    // A table of the hierarchies seen, twice the jobs' count at least (null marks a free slot,
    // so jobs without a hierarchy are counted apart): on the stack for a few jobs, else on the
    // job scratch like the lists.
    constexpr size_t kInPlaceSlots = 128;
    size_t capacity = kInPlaceSlots;
    while (capacity < 2 * jobs.size())
        capacity *= 2;
    const TransformHierarchy* inPlace[kInPlaceSlots];
    dynamic_array<const TransformHierarchy*> more(kMemTempJobAlloc);
    const TransformHierarchy** slots = inPlace;
    if (capacity > kInPlaceSlots)
    {
        more.resize_uninitialized(capacity);
        slots = more.data();
    }
    std::fill(slots, slots + capacity, nullptr);
    bool withoutHierarchy = false;
    for (const AnimatorJob& job : jobs)
    {
        const TransformHierarchy* hierarchy = job.root.hierarchy;
        if (hierarchy == nullptr)
        {
            if (withoutHierarchy)
                return false;
            withoutHierarchy = true;
            continue;
        }
        size_t slot = size_t((uintptr_t(hierarchy) >> 4) * 0x9E3779B97F4A7C15ull) & (capacity - 1);
        for (; slots[slot] != nullptr; slot = (slot + 1) & (capacity - 1))
            if (slots[slot] == hierarchy)
                return false;
        slots[slot] = hierarchy;
    }
    return true;
}

void Animator::GroupJobsByHierarchy(AnimatorJobList& jobs, AnimatorJobGroups& groups)
{
    dynamic_array<AnimatorJob*>& order = groups.m_Order;
    order.clear();
    groups.m_Groups.clear();
    order.reserve(jobs.size());
    for (AnimatorJob& job : jobs)
        order.push_back(&job);
    // The jobs lie in list order in memory: their addresses keep that order within a hierarchy
    // without a stable sort (which would take a buffer of its own from the heap).
    std::sort(order.begin(), order.end(), [](const AnimatorJob* a, const AnimatorJob* b) {
        return a->root.hierarchy != b->root.hierarchy ? a->root.hierarchy < b->root.hierarchy : a < b;
    });
    groups.m_Groups.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        if (i == 0 || order[i]->root.hierarchy != order[i - 1]->root.hierarchy)
            groups.m_Groups.push_back(AnimatorJobGroup{order.data() + i, 0});
        ++groups.m_Groups.back().count;
    }
}

bool Animator::s_UpdateShortcuts = true;
uint64_t Animator::s_EarlyRootMotionParts = 0;

void Animator::PrefetchUpdateFields() const
{
    // The hot fields run from the object's start to the controller bindings of the avatar
    // data; one address in each line they cross.
    const char* const first = reinterpret_cast<const char*>(this);
    const char* const last = reinterpret_cast<const char*>(&m_AvatarData.controllerBindings.bindingSet + 1) - 1;
    for (const char* line = first; line < last; line += 64)
        __builtin_prefetch(line);
    __builtin_prefetch(last);
    __builtin_prefetch(&m_EvaluationContext.m_OutputsReady);
    __builtin_prefetch(&m_ApplyRootMotion);
}

Transform* Animator::FindTransform()
{
    const GameObject* go = GetGameObjectPtr();
    const uint64_t changes = GetComponentListChangeCount();
    if (changes != m_TransformFoundAtChange || go != m_FoundTransformOwner)
    {
        m_FoundTransform = go != nullptr ? go->QueryTransform() : nullptr;
        m_FoundTransformOwner = go;
        m_TransformFoundAtChange = changes;
    }
    return m_FoundTransform;
}

void Animator::PrepareRootMotionInput(float graphDelta, float unscaledDelta)
{
    AvatarInput& input = *m_AvatarData.avatarInput;
    input.m_DeltaTime = AnimatorDelta(*this, graphDelta, unscaledDelta);
    input.m_LinearVelocityBlending = m_LinearVelocityBlending;
    m_AvatarData.avatarMemory->m_SkeletonPoseOutputReady = false;
}

void Animator::MarkWriteBackPending() { m_AvatarData.avatarScratch->m_WriteBackPending = true; }

void Animator::UpdateFirstPhase(PlayableOutput* const* outputs, size_t count, uint32_t)
{
    BatchUpdate(outputs, count, true, false, false);
}

void Animator::UpdateSecondPhase(PlayableOutput* const* outputs, size_t count, uint32_t)
{
    BatchUpdate(outputs, count, false, true, false);
}

void Animator::BuildJobList(PlayableOutput* const* outputs, size_t count, AnimatorJobList& list, AnimatorJobList* humans,
                            bool firstPhase, bool single, AnimatorJobStarts* starts)
{
    // At most one job per output: the list never moves while it is built.
    const size_t firstJob = list.size();
    const size_t firstHuman = humans != nullptr ? humans->size() : 0;
    list.reserve(list.size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 2 * kPrefetchAhead < count)
            __builtin_prefetch(outputs[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count && outputs[i + kPrefetchAhead] != nullptr)
            if (const Animator* ahead = static_cast<AnimationPlayableOutput*>(outputs[i + kPrefetchAhead])->GetTarget())
                ahead->PrefetchUpdateFields();
        AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(outputs[i]);
        Animator* animator = output != nullptr ? output->GetTarget() : nullptr;
        if (animator == nullptr || output->GetSourcePlayable() == nullptr)
            continue;
        if (!(animator->GetEnabled() || single))
            continue;
        if (starts != nullptr && !animator->IsInitialized())
            starts->EndEarlyPartsAndWait();
        if (!animator->Prepare())
            continue;
        const AvatarMemory* memory = animator->m_AvatarData.avatarMemory;
        if (firstPhase)
        {
            // The avatar memory only for a culled animator: its line is cold.
            if (!animator->m_Visible && animator->m_CullingMode == 2 && !(memory != nullptr && memory->m_FirstEval))
                continue;
        }
        else if (!animator->m_Visible)
        {
            continue;
        }
        // Asked again: Prepare may have rebuilt the graph. An animation playable bound directly
        // is its own effective source.
        Playable* source = output->GetSourcePlayable();
        if (source != nullptr && source->GetPlayableType() != kAnimationPlayableType)
            source = ResolveBoundAnimationPlayable(MakeOutputBinding(*output));
        if (source == nullptr)
            continue;
        if (starts != nullptr && animator->GetBoundOutputs().size() >= 2)
            starts->EndEarlyParts();
        AddToJobList(list, *animator, output->GetWeight(), *source);
        // The rest of the first phase's set-up runs on the animator's job: an evaluation still
        // in flight ends first (asked here, where the animator's lines are at hand).
        if (firstPhase && animator->m_EvaluationFence.IsValid())
            WaitForJobCompletion(animator->m_EvaluationFence);
        if (humans != nullptr && IsHumanAnimator(*animator))
        {
            AddToJobList(*humans, *animator, output->GetWeight(), *source);
            animator->m_AvatarData.avatarScratch->m_RefreshGoalHints = true;
            animator->m_AvatarData.avatarScratch->m_RunIKPass = true;
        }
        if (starts != nullptr)
            starts->Listed(list);
    }
    ReadJobTransformAccess(list, starts != nullptr ? starts->Started() : firstJob, list.size());
    if (humans != nullptr)
        ReadJobTransformAccess(*humans, firstHuman, humans->size());
}

void Animator::BatchUpdate(PlayableOutput* const* outputs, size_t count, bool firstPhase, bool secondPhase, bool single)
{
    const float graphDelta = GraphDelta(outputs, count);
    const float unscaledDelta = UnscaledFrameDelta();
    if (firstPhase)
        RunFirstPhase(outputs, count, graphDelta, unscaledDelta, single);
    if (secondPhase)
        RunSecondPhase(outputs, count, graphDelta, unscaledDelta, single);
}

void Animator::RunFirstPhase(PlayableOutput* const* outputs, size_t count, float graphDelta, float unscaledDelta, bool single)
{
    for (size_t i = 0; i < count; ++i)
    {
        AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(outputs[i]);
        if (output != nullptr && output->GetTarget() != nullptr && output->GetSourcePlayable() == nullptr)
            output->GetTarget()->Prepare();
    }
    AnimatorJobList jobs(kMemTempJobAlloc);
    AnimatorJobStarts starts(graphDelta, unscaledDelta, count, s_UpdateShortcuts && !single && GetJobQueue() != nullptr);
    BuildJobList(outputs, count, jobs, nullptr, true, single, &starts);
    starts.Finish(jobs);

    // Scripts may destroy animators from here on: each one is found again by instance ID.
    // Until the first step that may call out, the jobs' plans hold, and animators with nothing
    // to send or write are passed over without reading them.
    bool calledOut = !s_UpdateShortcuts;
    auto alive = [&](size_t i) { return AliveAnimator(jobs[i]); };
    {
        RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            if (!calledOut && jobs[i].plan.planned && !jobs[i].plan.sendsEventsOrMessages)
                continue;
            PrefetchJobAnimator(jobs, i);
            Animator* animator = alive(i);
            if (animator == nullptr || !animator->IsInitialized())
                continue;
            calledOut = true;
            animator->FireAnimationEvents(jobs[i]);
            animator = alive(i);
            if (animator != nullptr && animator->IsInitialized())
                animator->SendStateMachineMessages(kOnStateEnter | kOnStateExit | kOnStateUpdate);
        }
    }
    // Whether any class at all takes OnAnimatorMove: else no game object needs asking.
    const bool moveReceivers = CanAnyObjectHandleMessage(kOnAnimatorMove);
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const AnimatorJobPlan& plan = jobs[i].plan;
        if (i + kPrefetchAhead < jobs.size())
        {
            // Only for a step that will read them: a planned one without root motion or
            // queueing reads neither.
            const AnimatorJob& ahead = jobs[i + kPrefetchAhead];
            const bool reads = calledOut || !ahead.plan.planned || ahead.plan.movesRoot || ahead.plan.queuesHierarchy;
            if (reads && ahead.transform != nullptr)
                __builtin_prefetch(ahead.transform);
            if (reads && ahead.root.hierarchy != nullptr)
            {
                __builtin_prefetch(ahead.root.hierarchy);
                PrefetchQueueFields(*ahead.root.hierarchy);
            }
        }
        if (!calledOut && plan.planned && !plan.movesRoot &&
            !(moveReceivers && plan.gameObject != nullptr && plan.gameObject->WillHandleMessage(kOnAnimatorMove)))
        {
            // ApplyRootMotion would send nothing and write nothing: only its queueing is left.
            Animator& animator = *jobs[i].animator;
            if (plan.firstUpdatePending)
                for (AnimatorControllerPlayable* playable : animator.m_ControllerPlayables)
                    playable->MarkFirstUpdateDone();
            // Nothing has run since the list was built: the hierarchy is still the listed one.
            if (plan.queuesHierarchy)
                QueueTransformHierarchyChanges(jobs[i].root);
            if (!plan.visible)
                UpdateFirstEvaluationFlag(*animator.m_AvatarData.avatarMemory, graphDelta);
            continue;
        }
        calledOut = true;
        PrefetchJobAnimator(jobs, i);
        Animator* animator = alive(i);
        if (animator == nullptr)
            continue;
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
            playable->MarkFirstUpdateDone();
        if (!animator->IsInitialized())
            continue;
        animator->ApplyRootMotion(jobs[i]);
        animator = alive(i);
        if (animator != nullptr && animator->IsInitialized() && !animator->m_Visible)
            UpdateFirstEvaluationFlag(*animator->m_AvatarData.avatarMemory, graphDelta);
    }
}

void Animator::RunSecondPhase(PlayableOutput* const* outputs, size_t count, float graphDelta, float unscaledDelta, bool single)
{
    AnimatorJobList jobs(kMemTempJobAlloc);
    AnimatorJobList humans(kMemTempJobAlloc);
    BuildJobList(outputs, count, jobs, &humans, false, single);
    // The layer rounds only matter for human animators.
    int32_t layers = 0;
    if (!humans.empty())
        for (AnimatorJob& job : jobs)
            layers = std::max(layers, job.animator->m_MaxLayerCount);
    // Without human animators nothing runs between the pose pass and the write-back; when each
    // animator also has its hierarchy to itself, its job writes it back right after its pass.
    if (s_UpdateShortcuts && humans.empty() && EveryJobHasItsOwnHierarchy(jobs))
    {
        PoseAndWriteBackBatch batch{jobs.data()};
        RunAnimatorJobs(&AnimationAndWriteBackJob, &batch, jobs.size());
        ApplyBoundValuesOfJobs(jobs, graphDelta, unscaledDelta);
        return;
    }
    AnimatorJobGroups groups(kMemTempJobAlloc);
    AnimatorJobGroups humanGroups(kMemTempJobAlloc);
    GroupJobsByHierarchy(jobs, groups);
    GroupJobsByHierarchy(humans, humanGroups);
    RunAnimatorJobs(&AnimationJob, jobs.data(), jobs.size());
    if (!humans.empty())
    {
        RunAnimatorJobs(&RetargetJob, humans.data(), humans.size());
        RunAnimatorJobs(&IKJob, humans.data(), humans.size());
    }
    RunWriteBackGroups(humanGroups);

    // OnAnimatorIK may destroy animators: both lists forget them before their next batch.
    for (int32_t layer = 0; layer < layers; ++layer)
    {
        if (!humans.empty())
        {
            for (size_t i = 0; i < humans.size(); ++i)
            {
                Animator* animator = AliveAnimator(humans[i]);
                if (animator == nullptr)
                    continue;
                bool ikPass = false;
                for (size_t p = 0; p < animator->m_ControllerPlayables.size() && animator->IsInitialized(); ++p)
                {
                    AnimatorControllerPlayable* playable = animator->m_ControllerPlayables[p];
                    if (playable->IsValid() && playable->GetLayerCount() > layer)
                        ikPass = ikPass || GetLayer(*playable->GetMemory().m_Constant, uint32_t(layer))->m_IKPass;
                }
                if (ikPass)
                    animator->SendAnimatorIK(layer);
                if (AliveAnimator(humans[i]) == nullptr || !animator->IsInitialized())
                    continue;
                AvatarScratch& scratch = *animator->m_AvatarData.avatarScratch;
                scratch.m_RefreshGoalHints = false;
                scratch.m_RunIKPass = ikPass;
                scratch.m_WriteBackPending = ikPass;
            }
            ForgetDestroyedAnimators(humans);
            ForgetDestroyedAnimators(jobs);
            RunAnimatorJobs(&IKJob, humans.data(), humans.size());
        }
        RunWriteBackGroups(humanGroups);
    }
    RunWriteBackGroups(groups);
    ApplyBoundValuesOfJobs(jobs, graphDelta, unscaledDelta);
}

void Animator::ApplyBoundValuesOfJobs(AnimatorJobList& jobs, float graphDelta, float unscaledDelta)
{
    RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
    // Until the first step that may call out, the pose jobs' plans hold: an animator whose
    // writes would change nothing only has its hierarchy queued and its first evaluation ended.
    bool calledOut = !s_UpdateShortcuts;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        const AnimatorBoundValuesPlan& plan = jobs[i].boundValues;
        // The hierarchies a planned step queues: their lines were last written by the workers'
        // write-backs.
        if (!calledOut && i + 2 * kPrefetchAhead < jobs.size())
        {
            const AnimatorJob& ahead = jobs[i + 2 * kPrefetchAhead];
            if (ahead.boundValues.queuesHierarchy && ahead.root.hierarchy != nullptr)
                PrefetchQueueFields(*ahead.root.hierarchy);
        }
        if (!calledOut && plan.planned && !plan.writesValues)
        {
            if (plan.active && plan.queuesHierarchy)
                QueueTransformHierarchyChanges(jobs[i].root);
            if (plan.active)
                UpdateFirstEvaluationFlag(*jobs[i].animator->m_AvatarData.avatarMemory, graphDelta);
            continue;
        }
        calledOut = true;
        PrefetchJobAnimator(jobs, i);
        if (Animator* animator = AliveAnimator(jobs[i]); animator != nullptr && animator->IsInitialized())
            animator->ApplyBoundValues(jobs[i], graphDelta, unscaledDelta);
    }
}

void Animator::CollectEventClipInfos(AnimatorJob& job)
{
    if ((m_Guards & kAnimatorGuardAnimationEvents) != 0)
        return;
    for (const WeightedPlayable& input : job.inputs)
        if (Playable* source = input.playable.Resolve())
            if (AnimationPlayable* playable = AsAnimationPlayable(source))
                playable->CollectClipEventInfos(job.eventClipInfos, input.weight);
}

namespace
{
// The native layout of the clip information an animation event hands to scripts.
struct EventClipInfo
{
    int32_t clipInstanceID;
    float weight;
};
} // namespace

void Animator::FireAnimationEvents(AnimatorJob& job)
{
    if ((m_Guards & kAnimatorGuardAnimationEvents) != 0)
        return;
    m_Guards |= kAnimatorGuardAnimationEvents;
    if (m_FireAnimationEvents)
    {
        for (size_t i = 0; i < job.eventClipInfos.size(); ++i)
        {
            if (!job.alive.Alive() || !IsInitialized())
                break;
            const ClipEventInfo info = job.eventClipInfos[i];
            Object* clipObject = PPtrToObject(info.m_ClipInstanceID);
            if (clipObject == nullptr || !clipObject->Is<AnimationClip>())
                continue;
            const EventClipInfo clipInfo{info.m_ClipInstanceID, info.m_Weight};
            AnimatorEventStep step;
            step.clip = static_cast<AnimationClip*>(clipObject);
            step.time = info.m_Time;
            step.previousTime = info.m_PreviousTime;
            step.stateInfo = &info.m_StateInfo;
            step.clipInfo = reinterpret_cast<const AnimatorClipInfo*>(&clipInfo);
            step.speed = info.m_Speed;
            // An end taken inclusively lets an event at the clip's start fire when the step
            // wraps onto it; a transition's end on a loop boundary leaves it for the next state.
            step.wrapStart = info.m_EndInclusive;
            step.clip->FireClipEvents(step, this);
        }
    }
    if (job.alive.Alive())
        m_Guards &= ~uint32_t(kAnimatorGuardAnimationEvents);
    job.eventClipInfos.clear_dealloc();
}
