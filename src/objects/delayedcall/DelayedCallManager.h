#pragma once
// DelayedCallManager: runs callbacks on objects at a later time (timed and repeating invokes,
// coroutine waits, delayed destruction, deferred engine work). A call names its target by
// instance ID, so it is dropped (only its clean-up runs) once the object is gone. The player
// loop runs the manager several times a frame, each time with a mask of the calls it may run.
//
// Main thread only; the instance-ID map is read without the object-creation lock.
#include <cstdint>
#include <map>

#include "objects/managers/GameManager.h"

// Mode bits of a call: its time base and the passes that may run it.
enum DelayedCallMode : int32_t
{
    kRunFixedFrameRate = 1,
    kRunDynamicFrameRate = 2,
    kRunStartupFrame = 4,
    kWaitForNextFrame = 8,
    kAfterLoadingCompleted = 16,
    kEndOfFrame = 32,
    kRunOnClearAll = 64,
};

// A repeating call that fell behind (a stall) runs at most this many times in one pass; the
// periods beyond that are dropped and the call is rescheduled one period after now, so a
// long stall cannot turn one pass into an unbounded loop.
inline constexpr int kMaxRepeatCatchUpPerPass = 16;

typedef int (*DelayedCallback)(Object* target, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
typedef bool (*DelayedCallPredicate)(void* callUserData, void* predicateData);

// Where the manager reads the clock (the time manager of the player installs itself).
// Without a source every time is 0 and the frame count is 0.
class DelayedCallTimeSource
{
public:
    virtual ~DelayedCallTimeSource() = default;
    virtual double GetFixedTime() = 0;
    virtual double GetFrameTime() = 0;
    virtual double GetCurrentTime() = 0;
    virtual int32_t GetFrameCount() = 0;
};
void SetDelayedCallTimeSource(DelayedCallTimeSource* source);
DelayedCallTimeSource* GetDelayedCallTimeSource();

class DelayedCallManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
public:
    struct Callback
    {
        double time;
        int32_t timeStamp; // earliest frame; -1 any
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        int32_t instanceID;
        int32_t mode;
        int32_t passCounter;
        // Catch-up bookkeeping of repeating calls: the pass and how often it ran in it.
        int32_t catchUpPass;
        int32_t catchUpRuns;
    };
    typedef std::multimap<double, Callback> Container;

    DelayedCallManager(MemLabelId label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Clears every call first (running the shutdown callbacks), then the table entry.
    void MainThreadCleanup() override;

    Container::iterator CallDelayed(DelayedCallback callback, int32_t instanceID, void* userData,
                                    DelayedCallCleanup cleanup, int32_t mode, float delay = 0.0f, float repeatRate = 0.0f);
    void CancelCallDelayed(int32_t instanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                           void* predicateData);
    void CancelCallDelayed(int32_t instanceID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasDelayedCall(int32_t instanceID, DelayedCallback callback, DelayedCallPredicate predicate,
                        void* predicateData) const;

    void Update(int32_t modeMask);
    void ClearAll();

    size_t GetCallCount() const { return m_CallObjects.size(); }

private:
    Container::iterator Remove(Container::iterator it);
    double TimeBase(int32_t mode) const;

    Container m_CallObjects;
    Container::iterator m_NextIterator;
    int32_t m_PassCounter;
};

// The manager of table slot 8 (null when none is loaded).
DelayedCallManager* GetDelayedCallManagerPtr();
DelayedCallManager& GetDelayedCallManager();
