/*
 * Runs the main thread's work in single turns: RunOnce calls the queued blocks, the due performs
 * and then the display links, NextDueIn works out how long the loop can rest, and Run alternates
 * the two until Stop. m_Mutex guards the lists, the clock state and the stop flag. It is not
 * recursive, so blocks and links are called with it released. Under virtual time Run advances the
 * clock where it would otherwise sleep.
 */
#include "apple/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "apple/DisplayLink.h"

namespace
{
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// The longest sleep of Run, so a Stop from another thread is seen soon.
constexpr double kMaximumWait = 0.05;
} // namespace

RunLoop& RunLoop::GetMain()
{
    // Never deleted, so code that runs during static destruction can still reach the loop.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

double RunLoop::Now() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Virtual ? m_VirtualNow : SteadySeconds();
}

void RunLoop::UseVirtualTime(bool virtualTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Virtual = virtualTime;
    m_VirtualNow = 0;
}

bool RunLoop::UsesVirtualTime() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Virtual;
}

void RunLoop::PerformAfterDelay(Block block, double delay)
{
    // Now takes the mutex itself, so it must be called before the lock below. A negative delay
    // counts as 0.
    const double due = Now() + std::max(delay, 0.0);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delayed.push_back(Delayed{due, m_NextOrder++, std::move(block)});
}

void RunLoop::DispatchAsync(Block block)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Queued.push_back(std::move(block));
}

// Keeps a bare pointer without a reference, so a link must be removed before it is destroyed.
// Adding a link twice leaves one entry, so it fires at most once a turn.
void RunLoop::AddDisplayLink(DisplayLink* link)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveDisplayLink(DisplayLink* link)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}

bool RunLoop::RunOnce()
{
    const double now = Now();
    std::vector<Block> ready;
    std::vector<Delayed> due;
    std::vector<DisplayLink*> links;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Blocks dispatched during this turn land in the emptied list and wait for the next one,
        // so a block that dispatches itself again cannot hold up the turn.
        ready.swap(m_Queued);
        // Waiting items move to the front and due ones to the back: with now at 2 and due times 1,
        // 3 and 2, the item at 3 stays and the other two are taken.
        auto split = std::stable_partition(m_Delayed.begin(), m_Delayed.end(), [now](const Delayed& d) { return d.due > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(m_Delayed.end()));
        m_Delayed.erase(split, m_Delayed.end());
        links = m_Links;
    }
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Block& block : ready)
        block();
    for (Delayed& delayed : due)
        delayed.block();
    bool fired = false;
    // A block that terminated the application ends the turn: no frame after it.
    if (IsStopped())
        return true;
    for (DisplayLink* link : links)
    {
        // A block or an earlier link may have removed it.
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
                continue;
        }
        if (!link->IsPaused() && link->GetNextFireTime() <= now)
        {
            link->Fire(now);
            fired = true;
        }
    }
    return !ready.empty() || !due.empty() || fired;
}

double RunLoop::NextDueIn()
{
    const double now = Now();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Queued.empty())
        return 0;
    // Negative means nothing found yet. With now at 10, a perform due at 10.5 and a link at 10.25,
    // the answer is 0.25.
    double next = -1;
    for (const Delayed& delayed : m_Delayed)
        next = next < 0 ? delayed.due : std::min(next, delayed.due);
    // The links are asked with the mutex held, so IsPaused and GetNextFireTime must not call back
    // into a locking method of the loop.
    for (DisplayLink* link : m_Links)
        if (!link->IsPaused())
            next = next < 0 ? link->GetNextFireTime() : std::min(next, link->GetNextFireTime());
    return next < 0 ? -1 : std::max(next - now, 0.0);
}

void RunLoop::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopped = false;
    }
    while (!IsStopped())
    {
        if (m_TurnObserver)
            m_TurnObserver();
        if (IsStopped())
            break;
        if (RunOnce())
            continue;
        double wait = NextDueIn();
        // An idle loop and one whose next item is 0.2 seconds away both wait 0.05.
        if (wait < 0 || wait > kMaximumWait)
            wait = kMaximumWait;
        if (UsesVirtualTime())
            AdvanceVirtualTime(wait);
        else if (wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

void RunLoop::SetTurnObserver(Block observer)
{
    m_TurnObserver = std::move(observer);
}

void RunLoop::Stop()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopped = true;
}

bool RunLoop::IsStopped() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Stopped;
}

// Steps from one due time to the next, with a turn at each. Advancing from 0 by 0.05 with a
// perform due at 0.02 runs a turn at 0, one at 0.02 and a last one at 0.05. A Stop seen after a
// step leaves the clock at that step instead of the target.
void RunLoop::AdvanceVirtualTime(double seconds)
{
    double target;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        target = m_VirtualNow + seconds;
    }
    RunOnce();
    for (;;)
    {
        const double wait = NextDueIn();
        double now;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            now = m_VirtualNow;
            if (wait < 0 || now + wait > target)
            {
                m_VirtualNow = target;
                break;
            }
            m_VirtualNow = now + wait;
        }
        RunOnce();
        if (IsStopped())
            return;
    }
    RunOnce();
}

bool RunLoop::AcceptInputForMode(const char*, double)
{
    return false;
}

void RunLoop::ResetForTests()
{
    // The dropped blocks are destroyed after the lock: what they hold may call the loop.
    std::vector<Block> queued;
    std::vector<Delayed> delayed;
    Block observer;
    std::lock_guard<std::mutex> lock(m_Mutex);
    queued.swap(m_Queued);
    delayed.swap(m_Delayed);
    observer.swap(m_TurnObserver);
    m_Links.clear();
    m_Virtual = false;
    m_VirtualNow = 0;
    m_Stopped = false;
    m_TurnObserver = nullptr;
}
