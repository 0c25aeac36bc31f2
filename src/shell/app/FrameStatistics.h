#pragma once
// The shell's statistics over the frame record a graphics back end passes with each
// present: every 32 presented frames standard output gets a report of minimum, maximum and
// average of the frame's times and counts. Times are machine time units (nanoseconds of the
// steady clock here; the time base converts them). The statistics belong to the one thread
// that presents.
#include <cstdint>
#include <string>

#include "gfx/shell/TolvaFrameStats.h"

// The machine time base: time units times numer / denom give nanoseconds.
struct MachTimebase
{
    uint32_t numer = 0;
    uint32_t denom = 0;
};
// The steady clock's: 1/1 (nanoseconds).
MachTimebase ReadMachTimebase();
// Nanoseconds of the steady clock.
uint64_t MachAbsoluteTime();

class FrameStatistics
{
public:
    static constexpr int kPeriod = 32;

    void SetTimebase(MachTimebase timebase) { m_Timebase = timebase; }
    // The shell's own frame times, measured around each engine frame.
    void SetShellFrameTimes(uint64_t frameInterval, uint64_t playerCpuTime)
    {
        m_FrameInterval = frameInterval;
        m_PlayerCpuTime = playerCpuTime;
    }
    // One presented frame. When a period is full the report of it goes to standard output
    // first, and the answer is true; the frame then starts the next period.
    bool AddFrame(const TolvaFrameStats& frame);
    // The report of the period just completed, as printed.
    std::string FormatReport() const;
    int GetFrameCounter() const { return m_Counter; }
    void Reset() { *this = FrameStatistics(); }

private:
    // Quantities the report shows, in the order of the table below.
    enum Quantity
    {
        kFrameInterval, kPlayerCpu, kBatches, kDrawCalls, kTriangles, kVertices,
        kDynamicBatchedDrawCalls, kDynamicBatches, kDynamicTriangles, kDynamicVertices,
        kStaticBatchedDrawCalls, kStaticBatches, kStaticTriangles, kStaticVertices,
        kPhysics, kAnimation, kCulling, kSkinning, kBatching, kRender, kFixedUpdateCount,
        kUpdate, kFixedUpdate, kCoroutines, kQuantityCount
    };
    float Milliseconds(int64_t units) const;
    float AverageMilliseconds(Quantity q) const { return Milliseconds(m_Sum[q] / kPeriod); }
    int32_t AverageCount(Quantity q) const { return int32_t(m_Sum[q] / kPeriod); }

    MachTimebase m_Timebase;
    TolvaFrameStats m_Last{};
    uint64_t m_FrameInterval = 0, m_PlayerCpuTime = 0;
    int m_Counter = 0;
    int64_t m_Max[kQuantityCount] = {};
    int64_t m_Min[kQuantityCount] = {};
    int64_t m_Sum[kQuantityCount] = {};
};
