#pragma once
// A frame driver on the main run loop: calls its action once per screen refresh (the main
// screen's maximum rate), or at the preferred rate when one below it is set. A paused link
// skips ticks; an invalidated one never calls again. Main thread only.
#include <functional>

class DisplayLink
{
public:
    typedef std::function<void()> Action;

    explicit DisplayLink(Action action);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Schedules the link on the main run loop; the first tick is one interval away.
    void AddToRunLoop();
    void Invalidate();
    bool IsValid() const { return m_Valid; }

    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // 0 follows the screen's rate.
    void SetPreferredFramesPerSecond(int rate) { m_PreferredRate = rate; }
    int GetPreferredFramesPerSecond() const { return m_PreferredRate; }
    // Seconds between ticks at the current settings.
    double GetInterval() const;

    // The run loop's side: the time of the next tick, and the tick itself.
    double GetNextFireTime() const { return m_NextFire; }
    void Fire(double now);

private:
    Action m_Action;
    double m_NextFire = 0;
    int m_PreferredRate = 0;
    bool m_Paused = false;
    bool m_Valid = true;
    bool m_Scheduled = false;
};
