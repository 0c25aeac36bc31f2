/*
 * Claims a slot in the page table with one atomic increment, so threads can take pages without a
 * lock. PageBuffer then carves small requests out of its current page. It gives no page back
 * itself, so after FreeAllPages it needs Init again before its next use.
 */
#include "core/memory/PageAllocator.h"

#include <cstdio>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"

void* PageAllocator::AllocatePage(size_t size)
{
    // Failed calls raise the counter past kMaxPages too, which is why FreeAllPages clamps it.
    int slot = m_PageCount.fetch_add(1);
    if (slot < kMaxPages)
    {
        void* page = MemoryAllocate(size, 64, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
        m_Pages[slot] = page;
        return page;
    }
    char limit[kFormatBytesBufferSize];
    // 8192 pages of the default 32 KB make these 256 MB.
    FormatBytesToBuffer(limit, sizeof(limit), 256ll * 1024 * 1024);
    LogMessageFormat(kLogModeError | kLogModeFatal, __LINE__, "%s Page Allocator out of memory. Maximum allowed memory: %s",
                     m_Name, limit);
    return nullptr;
}

void PageAllocator::FreeAllPages()
{
    int count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int i = 0; i < count; ++i)
    {
        MemoryFree(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

void PageBuffer::Init(PageAllocator* allocator)
{
    m_Allocator = allocator;
    m_Used = 0;
    m_Page = nullptr;
    m_PageSize = 0;
    NewPage(kDefaultPageSize);
}

bool PageBuffer::NewPage(size_t size)
{
    if (m_Allocator == nullptr || size > UINT32_MAX)
        return false;
    // On failure the old page stays current; on success its unused tail is given up.
    void* page = m_Allocator->AllocatePage(size);
    if (page == nullptr)
        return false;
    m_Page = static_cast<char*>(page);
    m_PageSize = uint32_t(size);
    m_Used = 0;
    return true;
}

void* PageBuffer::Allocate(size_t n)
{
    if (n > UINT32_MAX - 7)
        return nullptr;
    // Rounds 13 up to 16; the check above keeps the result within 32 bits.
    n = (n + 7) & ~size_t(7);
    if (m_Page == nullptr || size_t(m_Used) + n > m_PageSize)
    {
        if (!NewPage(n > kDefaultPageSize ? n : kDefaultPageSize))
            return nullptr;
    }
    void* result = m_Page + m_Used;
    m_Used += uint32_t(n);
    return result;
}
