/*
 * Folds each presented frame into running minimum, maximum and sum arrays and prints a text report
 * once a period is full. AddFrame drives it: it prints the finished period from those arrays, then
 * lets the new frame overwrite them. The shell's own two times must be set before the frame they
 * belong to is added, because AddFrame copies whatever values it finds. Time quantities stay in
 * machine units until FormatReport converts them, so a time base has to be set for them to show as
 * anything but zero.
 */
#include "shell/app/FrameStatistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>


MachTimebase ReadMachTimebase()
{
    // Has to agree with MachAbsoluteTime, which already returns nanoseconds: change the unit of
    // one and the other must follow.
    return MachTimebase{1, 1};
}

uint64_t MachAbsoluteTime()
{
    // The steady clock never steps back when the wall clock is set. Its starting point is
    // arbitrary, so only differences between two readings mean anything.
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

float FrameStatistics::Milliseconds(int64_t units) const
{
    // A default time base has a zero denominator, and Reset brings that state back; times then
    // read 0.0 instead of dividing by zero.
    if (m_Timebase.denom == 0)
        return 0.0f;
    // Multiplying before dividing keeps the fraction: 400000 units at 125/3 give 16666666
    // nanoseconds, which prints as 16.7 ms.
    return float(units * int64_t(m_Timebase.numer) / int64_t(m_Timebase.denom)) / 1000000.0f;
}

bool FrameStatistics::AddFrame(const TolvaFrameStats& frame)
{
    m_Last = frame;
    // The counter reaches 32 after the 32nd frame, so the report comes out with the 33rd call,
    // whose frame then becomes the first of the next period.
    const bool report = m_Counter == kPeriod;
    if (report)
    {
        m_Counter = 0;
        // This must come before the loop below, which overwrites the finished period's arrays as
        // soon as the counter is 0.
        std::fputs(FormatReport().c_str(), stdout);
        std::fflush(stdout);
    }
    // The order here must match the Quantity enumeration entry for entry, as the loop stores by
    // position.
    const int64_t values[kQuantityCount] = {
        int64_t(m_FrameInterval), int64_t(m_PlayerCpuTime), frame.batches, frame.drawCalls, frame.triangles,
        frame.vertices, frame.dynamicBatchedDrawCalls, frame.dynamicBatches, frame.dynamicBatchedTriangles,
        frame.dynamicBatchedVertices, frame.staticBatchedDrawCalls, frame.staticBatches, frame.staticBatchedTriangles,
        frame.staticBatchedVertices, int64_t(frame.physicsTime), int64_t(frame.animationTime), int64_t(frame.cullingTime),
        int64_t(frame.skinningTime), int64_t(frame.batchingTime), int64_t(frame.renderTime), frame.fixedUpdateCount,
        int64_t(frame.updateTime), int64_t(frame.fixedUpdateTime), int64_t(frame.coroutineTime),
    };
    for (int q = 0; q < kQuantityCount; ++q)
    {
        // The first frame of a period seeds all three arrays. Starting from zeros instead would
        // hold every minimum of positive values at 0.
        if (m_Counter == 0)
        {
            m_Max[q] = m_Min[q] = m_Sum[q] = values[q];
            continue;
        }
        m_Max[q] = std::max(m_Max[q], values[q]);
        m_Min[q] = std::min(m_Min[q], values[q]);
        m_Sum[q] += values[q];
    }
    ++m_Counter;
    return report;
}

// Averages divide by the fixed period of 32, not by the frame counter, so the text is right only
// when a full period has been gathered.
std::string FrameStatistics::FormatReport() const
{
    std::string out;
    // One buffer serves every line, so each has to be added to the text before the next is
    // formatted.
    char line[512];
    auto add = [&](const char* text) { out += text; };
    add("iPhone Tolva internal profiler stats\n");
    std::snprintf(line, sizeof(line), "frametime>     min: %4.1f   max: %4.1f   avg: %4.1f\n", Milliseconds(m_Min[kFrameInterval]),
                  Milliseconds(m_Max[kFrameInterval]), AverageMilliseconds(kFrameInterval));
    add(line);
    std::snprintf(line, sizeof(line), "cpu-player>    min: %4.1f   max: %4.1f   avg: %4.1f\n", Milliseconds(m_Min[kPlayerCpu]),
                  Milliseconds(m_Max[kPlayerCpu]), AverageMilliseconds(kPlayerCpu));
    add(line);
    std::snprintf(line, sizeof(line), "batches>       min: %3d    max: %3d    avg: %3d\n", int32_t(m_Min[kBatches]),
                  int32_t(m_Max[kBatches]), AverageCount(kBatches));
    add(line);
    std::snprintf(line, sizeof(line), "draw calls>    min: %3d    max: %3d    avg: %3d\n", int32_t(m_Min[kDrawCalls]),
                  int32_t(m_Max[kDrawCalls]), AverageCount(kDrawCalls));
    add(line);
    std::snprintf(line, sizeof(line), "tris>          min: %5d  max: %5d  avg: %5d\n", int32_t(m_Min[kTriangles]),
                  int32_t(m_Max[kTriangles]), AverageCount(kTriangles));
    add(line);
    std::snprintf(line, sizeof(line), "verts>         min: %5d  max: %5d  avg: %5d\n", int32_t(m_Min[kVertices]),
                  int32_t(m_Max[kVertices]), AverageCount(kVertices));
    add(line);
    std::snprintf(line, sizeof(line), "dynamic batching> batched draw calls: %3d batches: %3d tris: %5d verts: %5d\n",
                  AverageCount(kDynamicBatchedDrawCalls), AverageCount(kDynamicBatches), AverageCount(kDynamicTriangles),
                  AverageCount(kDynamicVertices));
    add(line);
    std::snprintf(line, sizeof(line), "static batching>  batched draw calls: %3d batches: %3d tris: %5d verts: %5d\n",
                  AverageCount(kStaticBatchedDrawCalls), AverageCount(kStaticBatches), AverageCount(kStaticTriangles),
                  AverageCount(kStaticVertices));
    add(line);
    // Culling and batching have their own columns, so they are taken off the render average: 8.0
    // with 1.5 and 0.5 prints as 6.0.
    const float render = AverageMilliseconds(kRender) - AverageMilliseconds(kCulling) - AverageMilliseconds(kBatching);
    std::snprintf(line, sizeof(line),
                  "player-detail> physx: %4.1f animation: %4.1f culling %4.1f skinning: %4.1f batching: %4.1f render: %4.1f "
                  "fixed-update-count: %d .. %d\n",
                  AverageMilliseconds(kPhysics), AverageMilliseconds(kAnimation), AverageMilliseconds(kCulling),
                  AverageMilliseconds(kSkinning), AverageMilliseconds(kBatching), render, int32_t(m_Min[kFixedUpdateCount]),
                  int32_t(m_Max[kFixedUpdateCount]));
    add(line);
    std::snprintf(line, sizeof(line), "scripting-scripts>  update: %4.1f   fixedUpdate: %4.1f coroutines: %4.1f \n",
                  AverageMilliseconds(kUpdate), AverageMilliseconds(kFixedUpdate), AverageMilliseconds(kCoroutines));
    add(line);
    add("scripting-memory>   information not available on non-development player configuration\n");
    add("----------------------------------------\n");
    return out;
}
