// The four layout passes (widths, horizontal placement, heights, vertical placement) over a
// column of 20 rows of 10 cells, against a plain loop over arrays that sums and places the
// same sizes with the same margins and rounding, in rounds whose order alternates. Counter
// "ratio", goal at most 5: the managed tree adds virtual calls and style reads, not work.
#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchRuntime.h"
#include "BenchSupport.h"
#include "api/imgui/layout/GUILayoutCell.h"
#include "api/modules/ScriptApiModules.h"
#include "imgui/GUIStyle.h"
#include "scripting/bindings/InternalCallList.h"

namespace
{
constexpr int kRows = 20;
constexpr int kCells = 10;
constexpr int kMargin = 2;
constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

bool StartRuntime()
{
    static const bool started = [] {
        RegisterBuildInternalCalls();
        return bench::StartManagedRuntime(&api::RegisterScriptApiImages);
    }();
    return started;
}

float MinWidthOf(int cell) { return 20.0f + float(cell % 4) * 5.0f; }
float MaxWidthOf(int cell) { return MinWidthOf(cell) + 40.0f; }

// Half to even, as the layout rounds.
float RoundEven(float x) { return float(std::nearbyint(double(x))); }

// The baseline: the same sums and placements over plain arrays.
struct PlainLayout
{
    std::vector<float> minW, maxW, x, w, y;
    float rowY[kRows] = {};

    PlainLayout()
    {
        for (int i = 0; i < kRows * kCells; ++i)
        {
            minW.push_back(MinWidthOf(i % kCells));
            maxW.push_back(MaxWidthOf(i % kCells));
        }
        x.resize(minW.size());
        w.resize(minW.size());
        y.resize(minW.size());
    }

    void Run()
    {
        // Widths: each row sums its cells and inner gaps.
        float rowMin[kRows], rowMax[kRows];
        for (int r = 0; r < kRows; ++r)
        {
            float lo = 0.0f, hi = 0.0f;
            for (int c = 0; c < kCells; ++c)
            {
                const float gap = c == 0 ? 0.0f : float(kMargin);
                lo += minW[size_t(r * kCells + c)] + gap;
                hi += maxW[size_t(r * kCells + c)] + gap;
            }
            rowMin[r] = lo;
            rowMax[r] = hi;
        }
        // Horizontal placement: each row shares the width.
        for (int r = 0; r < kRows; ++r)
        {
            const float t = std::clamp((kWidth - rowMin[r]) / (rowMax[r] - rowMin[r]), 0.0f, 1.0f);
            float pos = 0.0f;
            for (int c = 0; c < kCells; ++c)
            {
                const size_t i = size_t(r * kCells + c);
                const float width = minW[i] + (maxW[i] - minW[i]) * t;
                if (c > 0)
                    pos += float(kMargin);
                x[i] = RoundEven(pos);
                w[i] = RoundEven(width);
                pos += width;
            }
        }
        // Heights and vertical placement: rows of 20 stacked with their gaps.
        float total = 0.0f;
        for (int r = 0; r < kRows; ++r)
            total += 20.0f + (r == 0 ? 0.0f : float(kMargin));
        benchmark::DoNotOptimize(total);
        float pos = 0.0f;
        for (int r = 0; r < kRows; ++r)
        {
            if (r > 0)
                pos += float(kMargin);
            rowY[r] = RoundEven(pos);
            for (int c = 0; c < kCells; ++c)
                y[size_t(r * kCells + c)] = rowY[r];
            pos += 20.0f;
        }
    }
};

void BM_LayoutPassesOverPlainLoop(benchmark::State& benchmarkState)
{
    if (!StartRuntime())
    {
        benchmarkState.SkipWithError("the managed runtime did not start");
        return;
    }
    using namespace TolvaEngine;
    using cilnat::Ref;
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    ::GUIStyle& native = *static_cast<::GUIStyle*>(style->m_NativeStyle);
    native.margin = RectOffsetValue{kMargin, kMargin, kMargin, kMargin};
    native.stretchWidth = false;
    Ref<GUILayoutBox> root = cilnat::NewObject<GUILayoutBox>();
    for (int r = 0; r < kRows; ++r)
    {
        Ref<GUILayoutBox> row = cilnat::NewObject<GUILayoutBox>();
        row->vertical = false;
        for (int c = 0; c < kCells; ++c)
            row->AddCell(cilnat::NewObject<GUILayoutCell>(MinWidthOf(c), MaxWidthOf(c), 20.0f, 20.0f, style));
        root->AddCell(row);
    }
    PlainLayout plain;

    bench::SideBySide sides;
    for (auto _ : benchmarkState)
        sides.Round(
            [&] {
                root->ComputeWidths();
                root->PlaceHorizontally(0.0f, kWidth);
                root->ComputeHeights();
                root->PlaceVertically(0.0f, kHeight);
                benchmark::DoNotOptimize(root->rect);
            },
            [&] {
                plain.Run();
                benchmark::DoNotOptimize(plain.x.data());
            });
    sides.Report(benchmarkState);
}
} // namespace

BENCHMARK(BM_LayoutPassesOverPlainLoop);

TOLVA_BENCHMARK_MAIN()
