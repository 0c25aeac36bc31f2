#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/config/CommandLine.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/DebugAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"
#include "support/LogCapture.h"

namespace
{
// Runs f on a thread of its own with a separate manager for which that thread is the
// main thread, so set-up and clean-up can be exercised without touching the process-wide
// manager or the test main thread's temporary stack.
template<class F>
void WithOwnManager(F f)
{
    std::thread thread([&] {
        MemoryManager* manager = new MemoryManager(true);
        f(*manager);
        delete manager;
    });
    thread.join();
}

// Sets the command line for the duration of a scope and puts the previous one back.
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<const char*> args)
        : m_Args(std::move(args)), m_PreviousCount(GetCommandLineArgumentCount()), m_Previous(GetCommandLineArguments())
    {
        ParseCommandLine(int(m_Args.size()), m_Args.data());
    }
    ~ScopedCommandLine() { ParseCommandLine(m_PreviousCount, m_Previous); }

private:
    std::vector<const char*> m_Args;
    int m_PreviousCount;
    const char* const* m_Previous;
};

class FailingAllocator : public BaseAllocator
{
public:
    FailingAllocator() : BaseAllocator("FAILING") {}
    void* Allocate(size_t, int) override { return nullptr; }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

const char* NameOf(BaseAllocator* a) { return a ? a->GetName() : "(none)"; }

const char* const kDefaultSetNames[] = {"ALLOC_DEFAULT", "IOS new_delete"};
} // namespace

TEST(MemoryManager, SmallAlignmentsGiveSixteenAndLargerAreKept)
{
    const MemLabelId labels[] = {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemBaseObject, kMemTexture};
    for (MemLabelId label : labels)
    {
        for (size_t align : {size_t(0), size_t(1), size_t(4), size_t(8), size_t(16), size_t(32), size_t(64), size_t(24)})
        {
            void* p = MemoryAllocate(24, align, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            size_t expected = align <= 16 ? 16 : (align == 24 ? 32 : align);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % expected, 0u) << GetMemLabelName(label) << " " << align;
            memset(p, 0xCD, 24);
            MemoryFree(p, label);
        }
    }
}

TEST(MemoryManager, ZeroSizeGivesDistinctValidBlocks)
{
    std::set<void*> blocks;
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemNewDelete})
        for (int i = 0; i < 4; ++i)
        {
            void* p = MemoryAllocate(0, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            *static_cast<char*>(p) = 1;
            EXPECT_TRUE(blocks.insert(p).second);
        }
    // Free the temporary ones in reverse order, as the stack expects.
    std::vector<void*> all(blocks.begin(), blocks.end());
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        MemoryFree(*it, kMemDefault);
    BaseAllocator* temp = GetMemoryManager().GetTempAllocator();
    EXPECT_EQ(temp->GetAllocatedMemorySize(), 0u);
}

TEST(MemoryManager, SizeNearTheTopOfTheRangeIsAnOverflow)
{
    LogCapture capture;
    EXPECT_EQ(MemoryAllocate(SIZE_MAX - 100, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
    EXPECT_FALSE(capture.Contains("Could not allocate memory"));
    void* p = MemoryAllocate(16, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(MemoryReallocate(p, SIZE_MAX - 20, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u);
    MemoryFree(p, kMemDefault);
    // Alignments that cannot be rounded are overflows too.
    EXPECT_EQ(MemoryAllocate(16, SIZE_MAX, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 3u);
}

// The allocators take the alignment as an int: alignments from 2^31 up are refused like a
// size overflow, on every label, before any allocator sees them.
TEST(MemoryManager, AlignmentsBeyondTheAllocatorRangeAreOverflows)
{
    for (size_t align : {size_t(1) << 31, (size_t(1) << 31) + 1, size_t(1) << 32, size_t(1) << 40})
    {
        for (int32_t id = 0; id < kMemLabelCount; ++id)
        {
            SCOPED_TRACE("label " + std::to_string(id) + ", alignment " + std::to_string(align));
            const MemLabelId label{id};
            LogCapture capture;
            EXPECT_EQ(MemoryAllocate(64, align, label, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
            EXPECT_EQ(capture.Count("Overflow in memory allocator."), 1u);
            EXPECT_EQ(capture.Levels(), std::vector<int>{0}) << capture.Text(); // one error

            char* block = static_cast<char*>(MemoryAllocate(64, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
            ASSERT_NE(block, nullptr);
            memset(block, 0x5A, 64);
            EXPECT_EQ(MemoryReallocate(block, 128, align, label, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
            EXPECT_EQ(capture.Count("Overflow in memory allocator."), 2u);
            EXPECT_EQ(block[63], 0x5A); // the old block stays valid
            MemoryFree(block, label);
            EXPECT_FALSE(capture.Contains("Could not allocate memory"));
        }
    }
    // The largest alignment that still fits is served and honoured.
    void* p = MemoryAllocate(16, size_t(1) << 20, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t(1) << 20), 0u);
    MemoryFree(p, kMemDefault);
}

TEST(MemoryManager, DefaultSetRegistrationAndLabelMapping)
{
    MemoryManager& m = GetMemoryManager();
    ASSERT_TRUE(m.IsInitialized());
    const char* const expectedOrder[] = {"ALLOC_DEFAULT",   "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
                                         "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER",            "ALLOC_TEMP_THREAD"};
    ASSERT_EQ(m.GetAllocatorCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(m.GetAllocator(i)->GetName(), expectedOrder[i]) << i;
    EXPECT_STREQ(m.GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");

    auto expectedFor = [](int id) -> const char* {
        switch (id)
        {
            case kMemTempAllocId: return "ALLOC_TEMP_THREAD";
            case kMemTempJobAllocId: return "ALLOC_TEMP_JOB";
            case kMemTempBackgroundJobAllocId: return "ALLOC_TEMP_BACKGROUND_JOB";
            case kMemNewDeleteId: return "IOS new_delete";
            case kMemBaseObjectId: return "ALLOC_GAMEOBJECT";
            case kMemDynamicGeometryId: case kMemVertexDataId: case kMemImmediateGeometryId: case kMemGeometryId:
            case kMemBatchedGeometryId: case kMemTextureId: return "ALLOC_GFX";
            case kMemProfilerId: case kMemMemoryProfilerId: case kMemMemoryProfilerStringId: return "ALLOC_PROFILER";
            case kMemBootstrapId: return "ALLOC_FALLBACK";
            default: return "ALLOC_DEFAULT";
        }
    };
    for (int id = 0; id < kMemLabelCount; ++id)
    {
        MemLabelId label{id};
        EXPECT_STREQ(NameOf(m.GetAllocatorForLabel(label)), expectedFor(id)) << GetMemLabelName(label);
        // The block really comes from that allocator.
        void* p = MemoryAllocate(40, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(NameOf(m.GetAllocatorContainingPtr(p)), expectedFor(id)) << GetMemLabelName(label);
        MemoryFree(p, label);
    }
    EXPECT_EQ(m.GetCrossThreadLabel(kMemTempAlloc), kMemTempJobAlloc);
    EXPECT_EQ(m.GetCrossThreadLabel(kMemDefault), kMemDefault);
    EXPECT_EQ(m.GetCrossThreadLabel(MemLabelId{200}), MemLabelId{200});
}

TEST(MemoryManager, OwnManagerBuildsTheSameSetInTheSameOrder)
{
    WithOwnManager([](MemoryManager& m) {
        EXPECT_FALSE(m.IsInitialized());
        LogCapture capture;
        m.ThreadInitialize(1024 * 1024);
        ASSERT_TRUE(m.IsInitialized());
        // The process-wide manager holds the one TLS allocator already.
        EXPECT_EQ(capture.Count("Only one instance of the TLS allocator is allowed because of TLS implementation"), 1u);
        const char* const expectedOrder[] = {"ALLOC_DEFAULT",   "ALLOC_TEMP_JOB", "ALLOC_TEMP_BACKGROUND_JOB", "IOS new_delete",
                                             "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER",            "ALLOC_TEMP_THREAD"};
        ASSERT_EQ(m.GetAllocatorCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_STREQ(m.GetAllocator(i)->GetName(), expectedOrder[i]);
        StackAllocator* stack = m.GetTempAllocator()->GetThreadAllocator();
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetBlockSize(), 1024u * 1024);
        EXPECT_EQ(stack->GetOverflowLabel(), kMemTempJobAlloc); // this manager's main thread
        void* t = m.Allocate(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_TRUE(stack->InBlock(t));
        m.Deallocate(t, kMemTempAlloc);
        m.ThreadCleanup();
        EXPECT_FALSE(m.IsInitialized());
        EXPECT_EQ(m.GetAllocatorCount(), 0);
        // Allocations still work after clean-up, through the fallback heap.
        void* after = m.Allocate(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(m.GetAllocatorContainingPtr(after), m.GetFallbackAllocator());
        m.Deallocate(after, kMemDefault);
        EXPECT_EQ(m.GetFallbackAllocator()->GetNumberOfAllocations(), 0);
    });
}

TEST(MemoryManager, BlockFromBeforeSetUpReturnsToTheFallback)
{
    WithOwnManager([](MemoryManager& m) {
        BaseAllocator* fallback = m.GetFallbackAllocator();
        void* early = m.Allocate(300, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        void* earlyTemp = m.Allocate(50, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(m.GetAllocatorContainingPtr(early), fallback);
        EXPECT_EQ(fallback->GetNumberOfAllocations(), 2);
        LogCapture capture;
        m.ThreadInitialize(64 * 1024);
        ASSERT_TRUE(m.IsInitialized());
        EXPECT_EQ(m.GetAllocatorContainingPtr(early), fallback);
        // Grown under its label after set-up: the contents move to the label's allocator.
        memset(early, 0x5C, 300);
        void* moved = m.Reallocate(early, 600, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(moved, nullptr);
        EXPECT_STREQ(NameOf(m.GetAllocatorContainingPtr(moved)), "ALLOC_DEFAULT");
        EXPECT_EQ(static_cast<unsigned char*>(moved)[299], 0x5C);
        EXPECT_EQ(fallback->GetNumberOfAllocations(), 1);
        m.Deallocate(earlyTemp, kMemTempAlloc);
        EXPECT_EQ(fallback->GetNumberOfAllocations(), 0);
        m.Deallocate(moved, kMemDefault);
        m.ThreadCleanup();
    });
}

TEST(MemoryManager, DebugAllocatorServesEveryLabel)
{
    ScopedCommandLine commandLine({"player", "-debugallocator", "1"});
    WithOwnManager([](MemoryManager& m) {
        LogCapture capture;
        m.ThreadInitialize(1024 * 1024);
        ASSERT_TRUE(m.IsDebugAllocatorMode());
        ASSERT_EQ(m.GetAllocatorCount(), 2);
        EXPECT_STREQ(m.GetAllocator(0)->GetName(), "ALLOC_DEBUG");
        EXPECT_STREQ(m.GetAllocator(1)->GetName(), "ALLOC_TEMP_THREAD");
        auto* debug = static_cast<DebugAllocator*>(m.GetAllocator(0));
        EXPECT_EQ(debug->GetGuardMode(), DebugAllocator::kGuardReadOnly);
        // No thread stack in this mode: temporary blocks come from the debug allocator too.
        EXPECT_EQ(m.GetTempAllocator()->GetThreadAllocator(), nullptr);
        for (int id = 0; id < kMemLabelCount; ++id)
        {
            void* p = m.Allocate(32, 16, MemLabelId{id}, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(m.GetAllocatorContainingPtr(p), debug) << GetMemLabelName(MemLabelId{id});
            m.Deallocate(p, MemLabelId{id});
        }
        EXPECT_EQ(debug->GetNumberOfAllocations(), 0);
        m.ThreadCleanup();
    });
}

TEST(MemoryManager, DebugAllocatorGuardModeFromTheValue)
{
    const std::pair<std::vector<const char*>, int> cases[] = {
        {{"player", "-debugallocator", "0"}, DebugAllocator::kGuardNone},
        {{"player", "-DEBUGALLOCATOR"}, DebugAllocator::kGuardNoAccess},
        {{"player", "-debugallocator", "7"}, DebugAllocator::kGuardNoAccess},
        {{"player", "-debugallocator", "-batchmode"}, DebugAllocator::kGuardNoAccess},
    };
    for (const auto& c : cases)
    {
        ScopedCommandLine commandLine(c.first);
        WithOwnManager([&](MemoryManager& m) {
            LogCapture capture;
            m.ThreadInitialize(64 * 1024);
            ASSERT_TRUE(m.IsDebugAllocatorMode());
            EXPECT_EQ(static_cast<DebugAllocator*>(m.GetAllocator(0))->GetGuardMode(), c.second);
            m.ThreadCleanup();
        });
    }
}

TEST(MemoryManager, TempAllocWithoutAThreadStackIsServedAsOverflow)
{
    std::thread worker([] {
        MemoryManager& m = GetMemoryManager();
        void* p = MemoryAllocate(128, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m.GetAllocatorContainingPtr(p), m.GetAllocatorForLabel(kMemTempOverflow));
        p = MemoryReallocate(p, 4096, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(m.GetAllocatorContainingPtr(p), m.GetAllocatorForLabel(kMemTempOverflow));
        int before = m.GetAllocatorForLabel(kMemTempOverflow)->GetNumberOfAllocations();
        MemoryFree(p, kMemTempAlloc);
        EXPECT_EQ(m.GetAllocatorForLabel(kMemTempOverflow)->GetNumberOfAllocations(), before - 1);
    });
    worker.join();
}

TEST(MemoryManager, FreeUnderAnotherLabelFindsTheOwner)
{
    MemoryManager& m = GetMemoryManager();
    struct Case
    {
        MemLabelId allocatedWith;
        MemLabelId freedWith;
    } cases[] = {{kMemNewDelete, kMemDefault}, {kMemDefault, kMemNewDelete}, {kMemTexture, kMemBaseObject}, {kMemBootstrap, kMemString}};
    for (const Case& c : cases)
    {
        BaseAllocator* owner = m.GetAllocatorForLabel(c.allocatedWith);
        void* p = MemoryAllocate(64, 16, c.allocatedWith, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_TRUE(owner->Contains(p));
        int before = owner->GetNumberOfAllocations();
        LogCapture capture;
        MemoryFree(p, c.freedWith);
        EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
        if (c.allocatedWith != kMemNewDelete) // the system allocator keeps no statistics
        {
            EXPECT_EQ(owner->GetNumberOfAllocations(), before - 1) << GetMemLabelName(c.allocatedWith);
        }
    }
}

// A block of the system heap that no allocator owns (a library's malloc) is released by the
// system once the manager is set up, without a report.
TEST(MemoryManager, ABlockNoAllocatorOwnsGoesToTheSystemFree)
{
#if defined(TOLVA_SANITIZE_BUILD)
    // The owner lookup reads the bytes before a block as the system heap lays it out; a
    // sanitizer's heap lays large blocks out at the start of their pages, with nothing before.
    GTEST_SKIP() << "the sanitizers' heaps do not lay blocks out as the system heap does";
#endif
    MemoryManager& m = GetMemoryManager();
    const size_t size = 96 * 1024; // below the system heap's mapping threshold
    void* p = malloc(size);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(m.GetAllocatorContainingPtr(p), nullptr);
    const size_t before = mallinfo2().uordblks;
    LogCapture capture;
    MemoryFree(p, kMemDefault);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();
    EXPECT_GE(before - mallinfo2().uordblks, size) << "the system heap took the block back";
}

TEST(MemoryManager, ReallocateKeepsContentsAcrossAllocators)
{
    MemoryManager& m = GetMemoryManager();
    auto* p = static_cast<unsigned char*>(MemoryAllocate(100, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__));
    for (int i = 0; i < 100; ++i)
        p[i] = static_cast<unsigned char>(i);
    // Reallocated under a label whose allocator does not own the block: moved over.
    p = static_cast<unsigned char*>(MemoryReallocate(p, 5000, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(NameOf(m.GetAllocatorContainingPtr(p)), "ALLOC_GFX");
    p = static_cast<unsigned char*>(MemoryReallocate(p, 50, 64, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(p[i], i);
    BaseAllocator* gfx = m.GetAllocatorForLabel(kMemTexture);
    int before = gfx->GetNumberOfAllocations();
    EXPECT_EQ(MemoryReallocate(p, 0, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), before - 1);
}

TEST(MemoryManager, OutOfMemoryReport)
{
    MemoryManager& m = GetMemoryManager();
    FailingAllocator failing;
    MemLabelId label = m.RegisterCustomAllocator(&failing);
    ASSERT_GE(label.identifier, kMemLabelCount);
    {
        LogCapture capture;
        EXPECT_EQ(MemoryAllocate(1000, 32, label, kAllocateOptionReturnNullIfOutOfMemory, "Quiet.cpp", 5), nullptr);
        EXPECT_TRUE(capture.Lines().empty());
    }
    LogCapture capture;
    EXPECT_EQ(MemoryAllocate(1000, 8, label, kAllocateOptionNone, "Engine/Thing.cpp", 77), nullptr);
    std::vector<std::string> lines = capture.Lines();
    ASSERT_GE(lines.size(), 1u);
    const std::string head =
        "Could not allocate memory: System out of memory!\n"
        "Trying to allocate: 1000B with 16 alignment. MemoryLabel: Custom\n"
        "Allocation happend at: Line:77 in Engine/Thing.cpp\n"
        "Memory overview\n\n";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    std::string overview = lines[0].substr(head.size());
    std::string pattern;
    for (int i = 0; i < m.GetAllocatorCount(); ++i)
        pattern += "\\[ " + std::string(m.GetAllocator(i)->GetName()) + " \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n";
    EXPECT_TRUE(std::regex_match(overview, std::regex(pattern))) << overview;
    // The same text is logged as well.
    EXPECT_TRUE(capture.Count("Trying to allocate: 1000B with 16 alignment.") >= 2u);

    // A text too long for the work buffer falls back to the short line.
    capture.Clear();
    std::string longFile(40000, 'f');
    EXPECT_EQ(MemoryAllocate(10, 16, label, kAllocateOptionNone, longFile.c_str(), 1), nullptr);
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_EQ(capture.Lines()[0], "Could not allocate memory: System out of memory!\n");
    m.UnregisterCustomAllocator(label);
    EXPECT_EQ(m.GetAllocatorForLabel(label), nullptr);
}

TEST(MemoryManager, CustomAllocatorSlots)
{
    MemoryManager& m = GetMemoryManager();
    FailingAllocator a, b;
    MemLabelId la = m.RegisterCustomAllocator(&a);
    MemLabelId lb = m.RegisterCustomAllocator(&b);
    EXPECT_NE(la, lb);
    EXPECT_EQ(m.GetAllocatorForLabel(la), &a);
    EXPECT_EQ(m.GetAllocatorForLabel(lb), &b);
    EXPECT_STREQ(GetMemLabelName(la), "Custom");
    m.UnregisterCustomAllocator(la);
    EXPECT_EQ(m.GetAllocatorForLabel(la), nullptr);
    // The freed slot is handed out first.
    EXPECT_EQ(m.RegisterCustomAllocator(&a), la);
    m.UnregisterCustomAllocator(la);
    m.UnregisterCustomAllocator(lb);
}

TEST(MemoryManager, FrameMaintenanceReachesTheJobAllocator)
{
    MemoryManager& m = GetMemoryManager();
    void* p = MemoryAllocate(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    LogCapture capture;
    for (int i = 0; i < 4; ++i)
        m.FrameMaintenance(false);
    EXPECT_EQ(capture.Count("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak"), 1u);
    m.TempFrameMaintenance();
    MemoryFree(p, kMemTempJobAlloc);
}

// Every allocating request counts once under the label it names, whichever path serves it,
// and the count stays after the block is freed (the allocators' own statistics do not).
TEST(MemoryManager, LabelAllocationCountsAreCumulative)
{
    WithOwnManager([](MemoryManager& m) {
        auto count = [&m](MemLabelId label) { return m.GetLabelAllocationCount(label); };
        void* early = m.Allocate(40, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(count(kMemDefault), 1u) << "before set-up, through the fallback heap";
        m.Deallocate(early, kMemDefault);
        LogCapture capture;
        m.ThreadInitialize(64 * 1024);
        ASSERT_TRUE(m.IsInitialized());
        const uint64_t managerBefore = count(kMemManager);

        struct Case
        {
            const char* name;
            MemLabelId label;
            size_t size;
            size_t align;
        } cases[] = {
            {"default heap", kMemDefault, 48, 16},   {"wide alignment", kMemDefault, 48, 64}, {"system heap", kMemNewDelete, 24, 8},
            {"thread stack", kMemTempAlloc, 100, 16}, {"job scratch", kMemTempJobAlloc, 200, 16}, {"gfx heap", kMemTexture, 5000, 16},
        };
        for (const Case& c : cases)
        {
            const uint64_t before = count(c.label);
            BaseAllocator* allocator = m.GetAllocatorForLabel(c.label);
            const int held = allocator->GetNumberOfAllocations();
            for (int i = 0; i < 5; ++i)
            {
                void* p = m.Allocate(c.size, c.align, c.label, kAllocateOptionNone, __FILE__, __LINE__);
                ASSERT_NE(p, nullptr) << c.name;
                m.Deallocate(p, c.label);
            }
            EXPECT_EQ(count(c.label), before + 5) << c.name;
            EXPECT_EQ(allocator->GetNumberOfAllocations(), held) << c.name << ": the allocator holds what it held";
        }

        // A reallocation counts once, also when it moves the block to another allocator; one to
        // size 0 is a free.
        const uint64_t textureBefore = count(kMemTexture), newDeleteBefore = count(kMemNewDelete);
        void* p = m.Reallocate(nullptr, 64, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(count(kMemNewDelete), newDeleteBefore + 1);
        p = m.Reallocate(p, 128, 16, kMemNewDelete, kAllocateOptionNone, __FILE__, __LINE__);
        EXPECT_EQ(count(kMemNewDelete), newDeleteBefore + 2);
        p = m.Reallocate(p, 4096, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(count(kMemTexture), textureBefore + 1);
        EXPECT_EQ(count(kMemNewDelete), newDeleteBefore + 2);
        EXPECT_EQ(m.Reallocate(p, 0, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
        EXPECT_EQ(count(kMemTexture), textureBefore + 1);

        // Threads counting at once lose no count.
        const uint64_t stringBefore = count(kMemString);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&m] {
                for (int i = 0; i < 1000; ++i)
                    m.Deallocate(m.Allocate(32, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__), kMemString);
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(count(kMemString), stringBefore + 4000);

        EXPECT_EQ(count(kMemManager), managerBefore) << "no label counts another's requests";
        EXPECT_EQ(count(MemLabelId{kMemLabelCount}), 0u) << "custom labels are not counted";
        EXPECT_EQ(count(MemLabelId{-1}), 0u);
        m.ThreadCleanup();
    });
}

TEST(MemoryManager, LabelledNewAndDelete)
{
    struct Thing
    {
        explicit Thing(int v) : value(v) {}
        int value;
        alignas(32) char data[40];
    };
    Thing* t = TOLVA_NEW(Thing, kMemBaseObject)(7);
    EXPECT_EQ(t->value, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 32, 0u);
    EXPECT_STREQ(NameOf(GetMemoryManager().GetAllocatorContainingPtr(t)), "ALLOC_GAMEOBJECT");
    TOLVA_DELETE(t, kMemBaseObject);
    EXPECT_EQ(t, nullptr);
}

#if defined(TOLVA_REPLACE_NEW) && TOLVA_REPLACE_NEW
TEST(GlobalNew, GoesThroughTheNewDeleteLabel)
{
    MemoryManager& m = GetMemoryManager();
    char* zero = new char[0];
    BaseAllocator* owner = m.GetAllocatorContainingPtr(zero);
    ASSERT_NE(owner, nullptr);
    EXPECT_STREQ(owner->GetName(), "IOS new_delete");
    EXPECT_EQ(owner->GetPtrSize(zero), 4u);
    delete[] zero;
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* w = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
    delete w;
}

// The non-throwing forms report a failure as the other forms do, then return null.
TEST(GlobalNew, NonThrowingFormsReportFailures)
{
    LogCapture capture;
    // The report is printed and logged: each failure shows twice.
    const std::string report = "Could not allocate memory: System out of memory!\nTrying to allocate: 1125899906842624B with 16 "
                               "alignment. MemoryLabel: NewDelete\nAllocation happend at: Line:0 in ";
    EXPECT_EQ(operator new(size_t(1) << 50, std::nothrow), nullptr);
    EXPECT_EQ(capture.Count(report + "Overloaded New\n"), 2u) << capture.Text();
    EXPECT_EQ(operator new[](size_t(1) << 50, std::nothrow), nullptr);
    EXPECT_EQ(capture.Count(report + "Overloaded New[]\n"), 2u) << capture.Text();
    for (size_t align : {size_t(1) << 31, size_t(1) << 32})
    {
        EXPECT_EQ(operator new(64, std::align_val_t(align), std::nothrow), nullptr);
        EXPECT_EQ(operator new[](64, std::align_val_t(align), std::nothrow), nullptr);
    }
    EXPECT_EQ(capture.Count("Overflow in memory allocator."), 4u);
}

TEST(GlobalNewDeathTest, FailedThrowingNewReportsAndAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SendConsoleToStderr();
            volatile size_t huge = size_t(1) << 50;
            char* p = new char[huge];
            fprintf(stderr, "returned %p\n", static_cast<void*>(p));
            exit(0);
        },
        testing::KilledBySignal(SIGABRT), "Could not allocate memory: System out of memory!\nTrying to allocate: 1125899906842624B with 16 alignment. MemoryLabel: NewDelete\nAllocation happend at: Line:0 in Overloaded New\\[\\]");
}
#endif

// The leak checker at a program's exit scans every live thread, with the dynamic TLS blocks
// the loader gave it. A block that starts 16 bytes past a page is the case the checker's
// runtime misreads (core/memory/LeakCheckerOptions.h); the child makes one on purpose and
// keeps its thread alive into the check, which must end the child cleanly.
#if defined(__SANITIZE_ADDRESS__)
namespace
{
// Where in its page the small block before one that starts 16 bytes past a page starts: a
// thread's fresh cache of the sanitizer heap's smallest class hands blocks out 32 bytes
// apart, upwards or downwards.
constexpr uintptr_t kBeforeAPageStartUpwards = 4096 - 16;
constexpr uintptr_t kBeforeAPageStartDownwards = 48;

// On a new thread, pads the heap until the next small block starts 16 bytes past a page,
// then lets libelf's 4-byte TLS variable take that block (its first use on the thread;
// libelf is there wherever Mesa's drivers are, and its elf_errno reads the variable);
// true when it did. A thread that made one stays alive, parked, until the process ends.
bool MakeBlockJustPastAPage(void* libelf, uintptr_t before)
{
    int (*elfErrno)() = reinterpret_cast<int (*)()>(dlsym(libelf, "elf_errno"));
    if (elfErrno == nullptr)
        return false;
    // The parked thread keeps its end of the promise.
    auto landed = std::make_shared<std::promise<bool>>();
    std::future<bool> result = landed->get_future();
    std::thread thread([=] {
        std::vector<void*> padding;
        padding.reserve(4096);
        for (int i = 0; i < 4096; ++i)
        {
            padding.push_back(malloc(4));
            if ((reinterpret_cast<uintptr_t>(padding.back()) & 4095) == before)
                break;
        }
        elfErrno();
        void* block = nullptr;
        const bool made = dlinfo(libelf, RTLD_DI_TLS_DATA, &block) == 0 && (reinterpret_cast<uintptr_t>(block) & 4095) == 16;
        for (void* p : padding)
            free(p);
        landed->set_value(made);
        if (made)
            for (;;)
                pause();
    });
    const bool made = result.get();
    if (made)
        thread.detach();
    else
        thread.join();
    return made;
}
} // namespace

TEST(LeakCheckDeathTest, ExitEndsCleanWithADynamicTlsBlockJustPastAPage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No static TLS to spare for libraries opened later: libelf's variable goes to a block
    // the loader takes from the heap, per thread.
    const char* old = getenv("GLIBC_TUNABLES");
    const std::string oldTunables = old != nullptr ? old : "";
    setenv("GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=0", 1);
    EXPECT_EXIT(
        {
            void* libelf = dlopen("libelf.so.1", RTLD_NOW | RTLD_LOCAL);
            if (libelf == nullptr)
            {
                fprintf(stderr, "libelf.so.1 does not open: %s\n", dlerror());
                _exit(3);
            }
            bool made = false;
            for (int attempt = 0; attempt < 8 && !made; ++attempt)
                made = MakeBlockJustPastAPage(libelf, attempt % 2 == 0 ? kBeforeAPageStartUpwards : kBeforeAPageStartDownwards);
            fprintf(stderr, made ? "a TLS block starts 16 bytes past a page\n" : "no TLS block started 16 bytes past a page\n");
            // A normal exit: the leak check runs.
            exit(0);
        },
        testing::ExitedWithCode(0), "a TLS block starts 16 bytes past a page");
    if (old != nullptr)
        setenv("GLIBC_TUNABLES", oldTunables.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}
#endif
