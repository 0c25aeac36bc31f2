/*
 * Keeps delayed and repeating callbacks in a multimap keyed by due time and runs the due ones when
 * Update is called with a matching mode mask. CallDelayed computes the due time and inserts a
 * record; Update walks from the earliest record up to the current time, erases each one it handles
 * and puts repeating ones back under their next time. Callbacks may schedule or cancel calls in
 * the middle of that walk, so the walk position lives in m_NextIterator, which Remove keeps valid.
 * Records name their target by instance ID, looked up just before the call.
 */
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/transfer/ObjectTransfer.h"

#include <algorithm>

namespace
{
// Not owned here. While it is null, times and the frame count read as 0, so a call with delay 0 is
// due at once and one with a positive delay stays waiting.
DelayedCallTimeSource* gTimeSource = nullptr;
}

void SetDelayedCallTimeSource(DelayedCallTimeSource* source) { gTimeSource = source; }
DelayedCallTimeSource* GetDelayedCallTimeSource() { return gTimeSource; }

void DelayedCallManager::RegisterClass()
{
    RegisterObjectClass<DelayedCallManager>(
        ObjectClassDescription{"DelayedCallManager", "", 98, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(DelayedCallManager)

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_NextIterator(m_CallObjects.end()), m_PassCounter(0)
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Normally emptied by MainThreadCleanup; an object that skipped it still runs the clean-ups.
    ClearAll();
}

void DelayedCallManager::MainThreadCleanup()
{
    ClearAll();
    Super::MainThreadCleanup();
}

// A call for both rates starts from the earlier clock: with fixed time 4.98 and frame time 5.00, a
// delay of 1 gives 5.98.
double DelayedCallManager::TimeBase(int32_t mode) const
{
    if (gTimeSource == nullptr)
        return 0.0;
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool dynamic = (mode & kRunDynamicFrameRate) != 0;
    if (fixed && dynamic)
        return std::min(gTimeSource->GetFixedTime(), gTimeSource->GetFrameTime());
    if (fixed)
        return gTimeSource->GetFixedTime();
    if (dynamic)
        return gTimeSource->GetFrameTime();
    return gTimeSource->GetCurrentTime();
}

DelayedCallManager::Container::iterator DelayedCallManager::CallDelayed(DelayedCallback callback, int32_t instanceID,
                                                                        void* userData, DelayedCallCleanup cleanup,
                                                                        int32_t mode, float delay, float repeatRate)
{
    Callback record;
    record.time = double(delay) + TimeBase(mode);
    // -1 is below every frame count from 0 up, so it holds nothing back. With kWaitForNextFrame, a
    // call made in frame 100 gets 101 and is passed over until the count reaches 101.
    record.timeStamp = -1;
    if ((mode & kWaitForNextFrame) != 0)
        record.timeStamp = (gTimeSource != nullptr ? gTimeSource->GetFrameCount() : 0) + 1;
    record.repeatRate = repeatRate;
    record.repeat = repeatRate != 0.0f;
    record.userData = userData;
    record.callback = callback;
    record.cleanup = cleanup;
    record.instanceID = instanceID;
    record.mode = mode;
    // Marks the pass in which the call was made, so a callback that schedules another call with no
    // delay cannot keep the current pass going for ever.
    record.passCounter = m_PassCounter;
    record.catchUpPass = -1;
    record.catchUpRuns = 0;
    // multimap::insert places an equal key after the existing ones: FIFO for equal times.
    return m_CallObjects.insert(std::make_pair(record.time, record));
}

// Erasing goes through here because a walk in Update may be about to visit this very entry;
// stepping m_NextIterator first keeps it off the erased node. Returns the entry after the removed
// one.
DelayedCallManager::Container::iterator DelayedCallManager::Remove(Container::iterator it)
{
    if (it == m_NextIterator)
        ++m_NextIterator;
    return m_CallObjects.erase(it);
}

// Removes every matching call, not just the first; a null predicate accepts any user data.
void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                                           void* predicateData)
{
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Callback& call = it->second;
        if (call.instanceID == instanceID && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, predicateData)))
        {
            // Copied out because erasing destroys the record that `call` refers to.
            const DelayedCallCleanup cleanup = call.cleanup;
            void* const userData = call.userData;
            it = Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
        {
            ++it;
        }
    }
}

void DelayedCallManager::CancelCallDelayed(int32_t instanceID, DelayedCallback callbackA, DelayedCallback callbackB)
{
    for (Container::iterator it = m_CallObjects.begin(); it != m_CallObjects.end();)
    {
        Callback& call = it->second;
        if (call.instanceID == instanceID && (call.callback == callbackA || call.callback == callbackB))
        {
            const DelayedCallCleanup cleanup = call.cleanup;
            void* const userData = call.userData;
            it = Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
        }
        else
        {
            ++it;
        }
    }
}

bool DelayedCallManager::HasDelayedCall(int32_t instanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                                        void* predicateData) const
{
    for (const auto& entry : m_CallObjects)
    {
        const Callback& call = entry.second;
        if (call.instanceID == instanceID && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, predicateData)))
            return true;
    }
    return false;
}

void DelayedCallManager::Update(int32_t modeMask)
{
    const double now = gTimeSource != nullptr ? gTimeSource->GetCurrentTime() : 0.0;
    const int32_t frame = gTimeSource != nullptr ? gTimeSource->GetFrameCount() : 0;
    ++m_PassCounter;

    m_NextIterator = m_CallObjects.begin();
    while (m_NextIterator != m_CallObjects.end() && m_NextIterator->first <= now)
    {
        Container::iterator it = m_NextIterator;
        ++m_NextIterator;
        Callback& call = it->second;
        // Skipped calls stay in the map for a later pass.
        if ((call.mode & modeMask) == 0 || call.passCounter == m_PassCounter || call.timeStamp > frame)
            continue;

        // A target that is not in memory is gone for the call: it is never read from disk.
        Object* target = InstanceIDToLoadedObject(call.instanceID);
        // The callback is dropped, but the clean-up still runs for its user data.
        if (target == nullptr)
        {
            const DelayedCallCleanup cleanup = call.cleanup;
            void* const userData = call.userData;
            Remove(it);
            if (cleanup != nullptr)
                cleanup(userData);
            continue;
        }

        if (call.repeat)
        {
            // A multimap key cannot be changed in place, so the repeat is a copy inserted under
            // the new time. It keeps its old passCounter and may therefore run again in this pass.
            Callback next = call;
            if (next.catchUpPass != m_PassCounter)
            {
                next.catchUpPass = m_PassCounter;
                next.catchUpRuns = 0;
            }
            ++next.catchUpRuns;
            // Counted from the planned time, not from now, so a late pass does not shift the
            // rhythm. Due at 7.5 with rate 1 and now at 10, it runs for 7.5, 8.5 and 9.5, then
            // waits at 10.5, unless the cap is reached first.
            next.time += double(next.repeatRate);
            // Past the cap the missed periods are dropped: the next run is one period from now.
            if (next.catchUpRuns >= kMaxRepeatCatchUpPerPass && next.time <= now)
                next.time = now + double(next.repeatRate);
            // A non-positive rate would never move past now; treat it as one run per pass.
            if (next.repeatRate < 0.0f && next.time <= now)
                next.time = now + 1e-6;
            // Limits such a repeat to one run per frame, even when its next time has already
            // passed.
            if ((next.mode & kWaitForNextFrame) != 0)
                next.timeStamp = frame + 1;
            const DelayedCallback callback = next.callback;
            void* const userData = next.userData;
            Container::iterator again = m_CallObjects.insert(std::make_pair(next.time, next));
            Remove(it);
            // A record that is still due may land before the entry the walk looks at next;
            // point the walk at it so each elapsed period runs in this pass.
            if (m_NextIterator == m_CallObjects.end() || again->first < m_NextIterator->first)
                m_NextIterator = again;
            // The next run is already in the map, so the callback can cancel its own repetition.
            // The result is ignored here.
            callback(target, userData);
        }
        else
        {
            const DelayedCallback callback = call.callback;
            const DelayedCallCleanup cleanup = call.cleanup;
            void* const userData = call.userData;
            Remove(it);
            // The record is gone before the call, so a cancel from inside the callback cannot find
            // it. The clean-up follows only when the callback returns 1.
            const int result = callback(target, userData);
            if (cleanup != nullptr && result == 1)
                cleanup(userData);
        }
    }
    // Outside a pass this rests at the end, which no entry passed to Remove can equal.
    m_NextIterator = m_CallObjects.end();
}

void DelayedCallManager::ClearAll()
{
    // Take the calls out first: callbacks may schedule or cancel while we run them.
    Container calls;
    calls.swap(m_CallObjects);
    // Set again because an end iterator need not survive a swap; it also ends the walk if a
    // callback of Update led here.
    m_NextIterator = m_CallObjects.end();
    for (auto& entry : calls)
    {
        Callback& call = entry.second;
        // These run whatever their due time, provided the target is loaded. The clean-up below
        // does not depend on either condition or on the callback's result.
        if ((call.mode & kRunOnClearAll) != 0)
        {
            if (Object* target = InstanceIDToLoadedObject(call.instanceID))
                call.callback(target, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGameManagerByIndex(kDelayedCallManagerIndex));
}

// Dereferences without a check, so call it only while the manager exists.
DelayedCallManager& GetDelayedCallManager() { return *GetDelayedCallManagerPtr(); }
