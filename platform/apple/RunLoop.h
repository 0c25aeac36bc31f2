#pragma once
// The main thread's run loop: delayed performs, blocks dispatched to the main queue (from
// any thread) and the display links added to it. Time is the steady clock, or a virtual
// clock that only moves when a test advances it, so frames can be stepped exactly.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class DisplayLink;

class RunLoop
{
public:
    typedef std::function<void()> Block;

    // The process's main run loop.
    static RunLoop& GetMain();

    // Seconds on the loop's clock.
    double Now() const;
    // Tests: from now on the clock stands still except through AdvanceVirtualTime; false
    // goes back to the steady clock.
    void UseVirtualTime(bool virtualTime);
    bool UsesVirtualTime() const;

    // Runs the block on a later turn of the loop, once the delay (seconds) has passed; a
    // delay of 0 runs it on the next turn.
    void PerformAfterDelay(Block block, double delay);
    // The main queue: runs the block on a later turn; any thread may dispatch.
    void DispatchAsync(Block block);

    void AddDisplayLink(DisplayLink* link);
    void RemoveDisplayLink(DisplayLink* link);

    // One turn: the queued blocks, the performs that are due, then the display links that
    // are due. True when anything ran.
    bool RunOnce();
    // Turns until Stop, sleeping until the next thing is due.
    void Run();
    // Called at every turn of Run (the application checks for a termination signal there);
    // null removes it.
    void SetTurnObserver(Block observer);
    // Ends Run after the current turn; any thread may call it.
    void Stop();
    bool IsStopped() const;

    // Virtual time: advances the clock in steps no longer than the next due time, running
    // everything that falls due on the way.
    void AdvanceVirtualTime(double seconds);

    // Lets pending input reach its handlers before the date; the headless platform has no
    // input sources, so it answers false at once.
    bool AcceptInputForMode(const char* mode, double beforeDate);

    // Drops every queued block, perform and link, and goes back to the steady clock (tests).
    void ResetForTests();

private:
    struct Delayed
    {
        double due;
        uint64_t order;
        Block block;
    };
    // Seconds until the next due item (0 when something is ready; negative when nothing waits).
    double NextDueIn();

    mutable std::mutex m_Mutex;
    std::vector<Block> m_Queued;
    std::vector<Delayed> m_Delayed;
    std::vector<DisplayLink*> m_Links;
    uint64_t m_NextOrder = 0;
    bool m_Virtual = false;
    double m_VirtualNow = 0;
    bool m_Stopped = false;
    Block m_TurnObserver;
};

// Run-loop mode names.
inline constexpr const char* kNSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr const char* kNSRunLoopCommonModes = "kCFRunLoopCommonModes";
