#pragma once
// Pages for bump allocation (PageBuffer): taken concurrently, given back all at once.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;

    PageAllocator(const char* name, MemLabelId label) : m_Label(label), m_Name(name) {}
    ~PageAllocator() { FreeAllPages(); }
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Null (with an error) once 8192 pages have been taken.
    void* AllocatePage(size_t size);
    // Not concurrent with AllocatePage.
    void FreeAllPages();
    int GetPageCount() const { return m_PageCount.load(); }
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages] = {};
    std::atomic<int> m_PageCount{0};
};

class PageBuffer
{
public:
    static constexpr uint32_t kDefaultPageSize = 32 * 1024;

    void Init(PageAllocator* allocator);
    // n bytes (rounded up to 8) from the current page, starting a new page when needed;
    // null when no page can be had.
    void* Allocate(size_t n);
    bool NewPage(size_t size);
    // The current page's size and the bytes taken from it.
    uint32_t GetPageSize() const { return m_PageSize; }
    uint32_t GetUsed() const { return m_Used; }

private:
    char* m_Page = nullptr;
    uint32_t m_Used = 0;
    uint32_t m_PageSize = 0;
    PageAllocator* m_Allocator = nullptr;
};

