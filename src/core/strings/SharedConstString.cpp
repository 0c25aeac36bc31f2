/*
 * Manages texts that are either used in place from the common string buffer or kept in a
 * reference-counted block. Assign looks for a built-in copy first and allocates only when there is
 * none; Share adds a reference and Release drops one, freeing the block with the last. The address
 * range of the buffer decides which kind a text is, so a header is looked up only for texts
 * outside it.
 */
#include "core/strings/SharedConstString.h"

#include <atomic>
#include <cstring>

#include "core/containers/ContainerAllocation.h"
#include "core/strings/CommonStrings.h"

namespace
{
struct SharedHeader
{
    std::atomic<int32_t> count;
    int32_t label;
};
static_assert(sizeof(SharedHeader) == 8, "the shared text header is 8 bytes");

// Valid only for the start of a counted text; a built-in string has no header in front of it.
SharedHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<SharedHeader*>(const_cast<char*>(text) - sizeof(SharedHeader));
}
}

bool SharedConstString::IsStatic() const { return m_Text != nullptr && IsCommonString(m_Text); }

void SharedConstString::Assign(const char* text, MemLabelId label)
{
    // The new text is taken before ours is let go: it may be ours, or a part of it.
    const char* taken = nullptr;
    if (text != nullptr)
        taken = FindCommonString(text);
    if (text != nullptr && taken == nullptr)
    {
        size_t length = std::strlen(text);
        // The 9 extra bytes are the 8-byte header and the NUL: "hello" takes 5 + 9 = 14. If the
        // allocation fails, taken stays null and the object ends up null.
        char* block = static_cast<char*>(ContainerAllocate(length + 9, 16, label, __FILE__, __LINE__));
        if (block != nullptr)
        {
            SharedHeader* header = new (block) SharedHeader;
            header->count.store(1, std::memory_order_relaxed);
            header->label = label.identifier;
            char* chars = block + sizeof(SharedHeader);
            std::memcpy(chars, text, length);
            chars[length] = 0;
            taken = chars;
        }
    }
    Release();
    m_Text = taken;
}

void SharedConstString::Share(const SharedConstString& other)
{
    if (this == &other)
        return;
    const char* text = other.m_Text;
    // Take the reference before letting go of ours: both may name the same block.
    if (text && !IsCommonString(text))
        HeaderOf(text)->count.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Text = text;
}

void SharedConstString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    SharedHeader* header = HeaderOf(text);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // Acquire-release ordering makes the other owners' earlier use of the block happen before it
    // is freed.
    if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label is copied out first, because the header lies in the block about to be freed.
        MemLabelId label{header->label};
        header->~SharedHeader();
        ContainerFree(header, label);
    }
}

void SharedConstString::ResetToEmpty()
{
    Release();
    m_Text = kCommonStringEmpty;
}

int32_t SharedConstString::GetRefCount() const
{
    if (m_Text == nullptr || IsCommonString(m_Text))
        return 0;
    return HeaderOf(m_Text)->count.load(std::memory_order_relaxed);
}
