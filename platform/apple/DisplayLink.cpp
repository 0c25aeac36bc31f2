/*
 * Drives an action from the main run loop: AddToRunLoop sets the first deadline and registers the
 * link, Fire moves the deadline on before running the action, and Invalidate, which the destructor
 * also runs, unregisters it for good.
 */
#include "apple/DisplayLink.h"

#include <algorithm>

#include "apple/RunLoop.h"
#include "apple/Screen.h"

DisplayLink::DisplayLink(Action action) : m_Action(std::move(action)) {}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::AddToRunLoop()
{
    if (!m_Valid || m_Scheduled)
        return;
    m_Scheduled = true;
    m_NextFire = RunLoop::GetMain().Now() + GetInterval();
    RunLoop::GetMain().AddDisplayLink(this);
}

void DisplayLink::Invalidate()
{
    m_Valid = false;
    if (m_Scheduled)
        RunLoop::GetMain().RemoveDisplayLink(this);
    m_Scheduled = false;
}

double DisplayLink::GetInterval() const
{
    const int maximum = std::max(Screen::GetMaximumFramesPerSecond(), 1);
    // With a maximum of 60, a preferred rate of 30 gives 1/30 s, while 120 or 0 gives 1/60 s.
    const int rate = m_PreferredRate > 0 ? std::min(m_PreferredRate, maximum) : maximum;
    return 1.0 / rate;
}

void DisplayLink::Fire(double now)
{
    // The next tick is on the screen's beat after now, so a slow frame skips ticks rather
    // than queueing them.
    const double interval = GetInterval();
    m_NextFire += interval;
    // With an interval of 0.1 and a deadline of 1.0, firing at 1.35 gives 1.1, already past, so
    // the next is 1.45.
    if (m_NextFire <= now)
        m_NextFire = now + interval;
    if (m_Valid && m_Action)
        m_Action();
}
