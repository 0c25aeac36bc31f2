#pragma once
// The frame record a graphics back end passes with each present, and the shell's statistics
// over it: every 32 presented frames the console gets a report of minimum, maximum and
// average of the frame's times and counts. Times are machine time units (nanoseconds of the
// steady clock here; the time base converts them). The statistics belong to the one thread
// that presents.
#include <cstddef>
#include <cstdint>
#include <string>

struct TolvaFrameStats
{
    uint64_t fixedUpdateTime;
    uint64_t physicsTime;
    uint64_t updateTime;
    uint64_t coroutineTime;
    uint64_t skinningTime;
    uint64_t animationTime;
    uint64_t renderTime; // all of rendering; the report takes culling and batching out
    uint64_t cullingTime;
    uint64_t unused0;
    int32_t fixedUpdateCount;
    int32_t batches;
    uint64_t unused1;
    int32_t drawCalls;
    int32_t triangles;
    int32_t vertices;
    uint64_t batchingTime;
    int32_t dynamicBatches;
    int32_t dynamicBatchedDrawCalls;
    int32_t dynamicBatchedTriangles;
    int32_t dynamicBatchedVertices;
    int32_t staticBatches;
    int32_t staticBatchedDrawCalls;
    int32_t staticBatchedTriangles;
    int32_t staticBatchedVertices;
};
static_assert(sizeof(TolvaFrameStats) == 144, "the frame record is 144 bytes");
static_assert(offsetof(TolvaFrameStats, fixedUpdateCount) == 72 && offsetof(TolvaFrameStats, drawCalls) == 88 &&
                  offsetof(TolvaFrameStats, batchingTime) == 104 && offsetof(TolvaFrameStats, staticBatchedVertices) == 140,
              "the frame record keeps its field offsets");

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
