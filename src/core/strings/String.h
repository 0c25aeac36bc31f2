/*
 * Implements a byte string with three kinds of storage, told apart by two fields: a null m_data
 * means inline text, a non-null m_data with zero m_capacity means borrowed text, and any other
 * capacity means an owned heap buffer. Reads go through data(), which picks the right place.
 * Writes pass through make_own or resize, which lead to reallocate, the one routine that moves
 * existing text between the kinds. Assignment replaces the storage directly, and steal hands it
 * from one string to another. The memory label travels with an owned buffer because freeing needs
 * it.
 */
#pragma once
// The engine's byte string. Up to 15 characters live inline; longer text goes to a heap
// buffer under the string's own memory label; a string can also borrow external text that
// it neither owns nor frees. Borrowed text is never written: any write first gives the
// string a private copy.
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/containers/ContainerAllocation.h"
#include "core/memory/MemLabel.h"

namespace core
{
// Storage policy of the default string: 15 inline characters, heap or borrowed text.
template<typename TChar>
struct StringStorageDefault
{
    static constexpr size_t kInlineBytes = 16;
};

template<typename TChar, typename TStorage = StringStorageDefault<TChar> >
class basic_string
{
    // Lengths come from strlen and copies from memcpy, both of which count bytes, so a character
    // must be exactly one byte.
    static_assert(sizeof(TChar) == 1, "engine strings hold bytes");

public:
    typedef TChar value_type;
    typedef size_t size_type;
    typedef TChar* iterator;
    typedef const TChar* const_iterator;
    static constexpr size_type npos = size_type(-1);
    // 16 / 1 - 1 = 15: the last place is kept for the NUL.
    static constexpr size_type kInlineCapacity = TStorage::kInlineBytes / sizeof(TChar) - 1;

    // Construction: every form starts empty and inline with its label.
    basic_string() : basic_string(kMemString) {}
    // The other constructors delegate here first, so assign and steal find a valid empty string
    // with nothing to free.
    explicit basic_string(MemLabelId label) : m_data(nullptr), m_size(0), m_label(label) { m_inline[0] = 0; }
    basic_string(const TChar* text, MemLabelId label = kMemString) : basic_string(label)
    {
        if (text)
            assign(text, std::strlen(text));
    }
    basic_string(const TChar* text, size_type n, MemLabelId label = kMemString) : basic_string(label) { assign(text, n); }
    basic_string(const TChar* first, const TChar* last, MemLabelId label) : basic_string(label)
    {
        for (; first != last; ++first)
            push_back(*first);
    }
    basic_string(const std::string& s, MemLabelId label = kMemString) : basic_string(label) { assign(s.data(), s.size()); }
    explicit basic_string(std::string_view s, MemLabelId label = kMemString) : basic_string(label) { assign(s.data(), s.size()); }
    // A copy of a borrowed string borrows the same external text, so that text must outlive the
    // copy as well.
    basic_string(const basic_string& other) : basic_string(other.m_label) { assign(other); }
    basic_string(const basic_string& other, MemLabelId label) : basic_string(label) { assign(other); }
    // Clamps both values instead of failing: for a text of 5, pos 3 and count npos give 2
    // characters, and pos 9 gives an empty string. The result is a copy even when the source is
    // borrowed.
    basic_string(const basic_string& other, size_type pos, size_type count) : basic_string(other.m_label)
    {
        if (pos > other.m_size)
            pos = other.m_size;
        if (count > other.m_size - pos)
            count = other.m_size - pos;
        assign(other.data() + pos, count);
    }
    basic_string(basic_string&& other) noexcept : basic_string(other.m_label) { steal(other); }
    ~basic_string() { free_heap(); }

    basic_string& operator=(const basic_string& other) { return assign(other); }
    basic_string& operator=(basic_string&& other) noexcept
    {
        if (this != &other)
        {
            free_heap();
            m_data = nullptr;
            m_inline[0] = 0;
            m_size = 0;
            // Stealing takes over the other string's label as well, so an inline or borrowed
            // source changes this string's label. An owned heap buffer with a different label is
            // copied instead, and the source then keeps its text.
            if (other.m_label == m_label || other.is_borrowed() || other.is_inline())
                steal(other);
            else
                assign(other.data(), other.size()); // keep this string's label on its buffer
        }
        return *this;
    }
    basic_string& operator=(const TChar* text) { return assign(text, text ? std::strlen(text) : 0); }
    basic_string& operator=(const std::string& s) { return assign(s.data(), s.size()); }

    // Assigns n characters. A source inside the current text is moved to the start in place.
    basic_string& assign(const TChar* chars, size_type n)
    {
        TChar* cur = const_cast<TChar*>(data());
        // With "abcdef" and a source two characters in, n = 3 moves "cde" to the front and ends it
        // at 3. Going on to the code below could free the buffer that the source lies in.
        if (!is_borrowed() && m_size > 0 && chars >= cur && chars < cur + m_size)
        {
            size_type offset = size_type(chars - cur);
            if (n > m_size - offset)
                n = m_size - offset;
            if (offset != 0)
                std::memmove(cur, chars, n);
            cur[n] = 0;
            m_size = n;
            return *this;
        }
        // Borrowed text stays untouched: the copy below reads it and never writes it.
        if (is_borrowed() || n > capacity())
        {
            // The old buffer goes before the new one is requested, since its text is not needed.
            // If the allocation fails, the string is therefore left empty and not with its former
            // text.
            free_heap();
            // Reached only from borrowed text: otherwise n is above capacity(), which is never
            // less than 15.
            if (n <= kInlineCapacity)
                m_data = nullptr;
            else
            {
                m_data = allocate(n);
                if (m_data == nullptr)
                {
                    m_inline[0] = 0;
                    m_size = 0;
                    return *this;
                }
                m_capacity = n;
            }
        }
        TChar* dst = m_data ? m_data : m_inline;
        // A null source comes with n = 0, and memcpy must not be given a null pointer.
        if (n)
            std::memcpy(dst, chars, n);
        dst[n] = 0;
        m_size = n;
        return *this;
    }
    basic_string& assign(const TChar* text) { return assign(text, text ? std::strlen(text) : 0); }
    basic_string& assign(const basic_string& other)
    {
        if (this == &other)
            return *this;
        if (other.is_borrowed())
            return assign_external(other.m_data, other.m_size);
        return assign(other.data(), other.m_size);
    }

    // Borrows external text without copying it.
    basic_string& assign_external(const TChar* chars, size_type n)
    {
        // The external text must stay alive and unchanged in place for as long as this string or a
        // copy of it borrows it.
        free_heap();
        m_data = const_cast<TChar*>(chars);
        // Zero marks the text as borrowed. For null text with n = 0 the string counts as inline,
        // and this write also clears the first inline byte, which shares the storage, so the
        // string reads as empty.
        m_capacity = 0;
        m_size = n;
        return *this;
    }
    basic_string& assign_external(const TChar* text) { return assign_external(text, text ? std::strlen(text) : 0); }

    // Reading.
    const TChar* data() const { return m_data ? m_data : m_inline; }
    // Borrowed text is whatever the owner gave; inline and owned text is always terminated.
    const TChar* c_str() const { return data(); }
    size_type size() const { return m_size; }
    size_type length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Borrowed text reports its own size, so anything longer goes through reallocate. The inline
    // test comes first because m_capacity holds characters in that state.
    size_type capacity() const
    {
        if (is_inline())
            return kInlineCapacity;
        return m_capacity == 0 ? m_size : m_capacity;
    }
    bool is_inline() const { return m_data == nullptr; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }
    // True for inline text as well as for a heap buffer.
    bool owns_data() const { return !is_borrowed(); }
    MemLabelId get_memory_label() const { return m_label; }
    void set_memory_label(MemLabelId label)
    {
        // A heap buffer must be freed with the label it was allocated with: move it.
        if (is_inline() || is_borrowed())
        {
            m_label = label;
            return;
        }
        basic_string copy(data(), m_size, label);
        *this = std::move(copy);
    }

    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    // Mutable access: a borrowed string first takes its own copy.
    iterator begin()
    {
        // May move the text to new storage, so pointers taken from the const accessors before this
        // call can go stale.
        make_own();
        return m_data ? m_data : m_inline;
    }
    iterator end() { return begin() + m_size; }
    TChar* mutable_data() { return begin(); }
    const TChar& operator[](size_type i) const { return data()[i]; }
    TChar& operator[](size_type i) { return begin()[i]; }
    // Needs a non-empty string; with size 0 the index would wrap around.
    const TChar& back() const { return data()[m_size - 1]; }

    // Storage.
    void reserve(size_type n)
    {
        // The test includes equality so that reserve(size()) on a borrowed string gives it its own
        // copy. For inline text, n = 15 changes nothing.
        if (n >= capacity())
            reallocate(n);
    }
    // Gives the storage back down to the text's length; short text returns inline.
    void shrink_to_fit()
    {
        // A heap buffer holding 10 characters is given up for inline storage; one holding 20 is
        // cut to 21 bytes.
        if (!is_borrowed())
            reallocate(m_size);
    }
    // Shrinking only moves the terminator and keeps the buffer. Growing leaves the new characters
    // unset, for the caller to write.
    void resize(size_type n, bool geometric = false)
    {
        make_own();
        if (n > capacity())
        {
            size_type cap = capacity();
            size_type twice = cap * 2;
            // Growing 15 inline characters to 16 with geometric set asks for 30, so repeated
            // appends do not reallocate each time; growing to 40 asks for exactly 40, being past
            // the double.
            reallocate(geometric && n < twice ? twice : n);
            if (n > capacity())
                return; // out of memory: the text stays as it was
        }
        TChar* p = m_data ? m_data : m_inline;
        m_size = n;
        p[n] = 0;
    }
    void resize(size_type n, TChar fill, bool geometric)
    {
        size_type old = m_size;
        resize(n, geometric);
        if (n > old)
            std::memset(begin() + old, fill, n - old);
    }
    void clear()
    {
        // Drops the borrowed pointer without making a copy that would be thrown away. An owned
        // buffer is kept for reuse.
        if (is_borrowed())
        {
            m_data = nullptr;
            m_inline[0] = 0;
            m_size = 0;
            return;
        }
        resize(0);
    }
    // Frees an owned heap buffer and leaves the string empty.
    void deallocate()
    {
        free_heap();
        m_data = nullptr;
        // Also clears the first inline byte through the shared storage, which terminates the now
        // inline, empty string.
        m_capacity = 0;
        m_size = 0;
    }

    // Appending.
    basic_string& append(const TChar* chars, size_type n)
    {
        if (n == 0)
            return *this;
        const TChar* cur = data();
        // The source may be part of this text, and resize may move the text, so its offset is
        // remembered. For "abc" with a source at offset 1 and n = 2, the text grows to 5 and "bc"
        // is copied from the new buffer, giving "abcbc".
        bool inside = chars >= cur && chars < cur + m_size;
        size_type offset = inside ? size_type(chars - cur) : 0;
        size_type old = m_size;
        resize(old + n, true);
        TChar* p = m_data ? m_data : m_inline;
        std::memmove(p + old, inside ? p + offset : chars, n);
        return *this;
    }
    basic_string& append(const TChar* text) { return append(text, std::strlen(text)); }
    basic_string& append(const basic_string& s) { return append(s.data(), s.size()); }
    basic_string& append(size_type n, TChar c)
    {
        if (n)
            resize(m_size + n, c, true);
        return *this;
    }
    void push_back(TChar c) { append(&c, 1); }
    basic_string& operator+=(const TChar* text) { return append(text); }
    basic_string& operator+=(const basic_string& s) { return append(s); }
    basic_string& operator+=(TChar c)
    {
        push_back(c);
        return *this;
    }

    basic_string& erase(size_type pos, size_type n = npos)
    {
        if (pos >= m_size)
            return *this;
        if (n > m_size - pos)
            n = m_size - pos;
        if (n == 0)
            return *this;
        make_own();
        TChar* p = m_data ? m_data : m_inline;
        // Closes the gap: with 10 characters, pos 4 and n 3, the 3 characters from 7 on move to 4
        // and the size becomes 7. p is taken after make_own because that call can change the
        // storage.
        std::memmove(p + pos, p + pos + n, m_size - pos - n);
        m_size -= n;
        p[m_size] = 0;
        return *this;
    }

    basic_string substr(size_type pos = 0, size_type count = npos) const { return basic_string(*this, pos, count); }

    // Searching. Positions are byte offsets; npos when nothing is found.
    size_type find(const TChar* needle, size_type pos, size_type len) const
    {
        // An empty needle matches at pos itself, even when pos is past the end.
        if (len == 0)
            return pos;
        // Testing pos first keeps m_size - pos from wrapping below zero.
        if (pos > m_size || len > m_size - pos)
            return npos;
        const TChar* p = data();
        for (size_type i = pos; i + len <= m_size; ++i)
            if (p[i] == needle[0] && std::memcmp(p + i, needle, len) == 0)
                return i;
        return npos;
    }
    size_type find(const TChar* needle, size_type pos = 0) const { return find(needle, pos, std::strlen(needle)); }
    size_type find(const basic_string& needle, size_type pos = 0) const { return find(needle.data(), pos, needle.size()); }
    size_type find(TChar c, size_type pos = 0) const { return find(&c, pos, 1); }

    size_type rfind(const TChar* needle, size_type pos, size_type len) const
    {
        if (len == 0)
            return pos < m_size ? pos : m_size;
        if (len > m_size)
            return npos;
        size_type start = m_size - len;
        if (pos < start)
            start = pos;
        const TChar* p = data();
        // Counts down without an index below zero: i is tested before it is decremented, so the
        // body still sees 0. Looking for "ab" in "abcabc" starts at 4 and matches at 3.
        for (size_type i = start + 1; i-- > 0;)
            if (std::memcmp(p + i, needle, len) == 0)
                return i;
        return npos;
    }
    size_type rfind(const TChar* needle, size_type pos = npos) const { return rfind(needle, pos, std::strlen(needle)); }
    size_type rfind(TChar c, size_type pos = npos) const { return rfind(&c, pos, 1); }

    size_type find_last_of(const TChar* set, size_type pos = npos) const { return scan_last(set, pos, true); }
    size_type find_last_not_of(const TChar* set, size_type pos = npos) const { return scan_last(set, pos, false); }
    size_type find_first_of(const TChar* set, size_type pos = 0) const { return scan_first(set, pos, true); }
    size_type find_first_not_of(const TChar* set, size_type pos = 0) const { return scan_first(set, pos, false); }

    // Byte-wise comparison as unsigned values; a shorter prefix sorts first.
    int compare(const TChar* other, size_type otherLen) const
    {
        size_type n = m_size < otherLen ? m_size : otherLen;
        // memcmp compares bytes as unsigned, so bytes from 128 up sort after ASCII whatever the
        // sign of char.
        int c = n ? std::memcmp(data(), other, n) : 0;
        if (c != 0)
            return c;
        return m_size < otherLen ? -1 : (m_size > otherLen ? 1 : 0);
    }
    int compare(const basic_string& other) const { return compare(other.data(), other.size()); }
    int compare(const TChar* other) const { return compare(other, std::strlen(other)); }

    bool operator==(const basic_string& o) const { return m_size == o.m_size && std::memcmp(data(), o.data(), m_size) == 0; }
    bool operator!=(const basic_string& o) const { return !(*this == o); }
    bool operator==(const TChar* o) const { return compare(o) == 0; }
    bool operator!=(const TChar* o) const { return compare(o) != 0; }
    bool operator<(const basic_string& o) const { return compare(o) < 0; }
    bool operator>(const basic_string& o) const { return o < *this; }
    bool operator<=(const basic_string& o) const { return !(o < *this); }
    bool operator>=(const basic_string& o) const { return !(*this < o); }

    operator std::string_view() const { return std::string_view(data(), m_size); }
    std::string to_std() const { return std::string(data(), m_size); }

private:
    TChar* allocate(size_type n)
    {
        // Adds one byte for the NUL. At the largest n the sum would wrap to 0, so the request is
        // held at the maximum instead of becoming tiny.
        size_type bytes = n + 1 < n ? size_type(-1) : n + 1;
        return static_cast<TChar*>(ContainerAllocate(bytes, 16, m_label, __FILE__, __LINE__));
    }
    // Leaves m_data and the size as they are, so a caller that goes on using the string must set
    // new storage. Inline and borrowed text is skipped.
    void free_heap()
    {
        if (m_data && m_capacity != 0)
            ContainerFree(m_data, m_label);
    }
    void make_own()
    {
        if (is_borrowed())
            reallocate(m_size);
    }
    // Overwrites this string's storage without freeing it, so callers must have nothing owned at
    // this point. The source ends up inline and empty.
    void steal(basic_string& other)
    {
        m_label = other.m_label;
        if (other.is_inline())
        {
            std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
            m_data = nullptr;
        }
        else
        {
            m_data = other.m_data;
            // Copying a zero capacity keeps borrowed text borrowed. It must be read before the
            // source's first inline byte is cleared below, since the two overlap.
            m_capacity = other.m_capacity;
        }
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_inline[0] = 0;
        other.m_size = 0;
    }
    // Moves the text to storage that holds len characters.
    void reallocate(size_type len)
    {
        // A len below the current size cuts the text down; otherwise all of it is kept.
        size_type keep = m_size < len ? m_size : len;
        if (is_inline())
        {
            if (len <= kInlineCapacity)
                return;
            TChar* p = allocate(len);
            if (p == nullptr)
                return;
            // The inline characters must be copied out before m_capacity is set, because that
            // write lands on top of them.
            std::memcpy(p, m_inline, keep);
            p[keep] = 0;
            m_data = p;
            m_capacity = len;
        }
        else if (!is_borrowed())
        {
            if (len > kInlineCapacity)
            {
                size_type bytes = len + 1 < len ? size_type(-1) : len + 1;
                TChar* p = static_cast<TChar*>(ContainerReallocate(m_data, bytes, 16, m_label, __FILE__, __LINE__));
                // On failure the pointer, capacity and size stay as they were, and callers detect
                // this by checking capacity() again.
                if (p == nullptr)
                    return;
                m_data = p;
                m_capacity = len;
                m_data[keep] = 0;
            }
            else
            {
                // Copying into m_inline overwrites m_capacity, but m_data lies outside the union,
                // so the heap text can still be read and is freed only after the copy.
                TChar* heap = m_data;
                std::memcpy(m_inline, heap, keep);
                m_inline[keep] = 0;
                m_data = nullptr;
                ContainerFree(heap, m_label);
            }
        }
        else
        {
            // The external text is only read here and never freed, as it belongs to someone else.
            const TChar* ext = m_data;
            if (len <= kInlineCapacity)
            {
                std::memcpy(m_inline, ext, keep);
                m_inline[keep] = 0;
                m_data = nullptr;
            }
            else
            {
                TChar* p = allocate(len);
                if (p == nullptr)
                    return;
                std::memcpy(p, ext, keep);
                p[keep] = 0;
                m_data = p;
                m_capacity = len;
            }
        }
        m_size = keep;
    }
    static bool in_set(const TChar* set, TChar c)
    {
        // The set ends at its NUL, so a NUL byte in the text never counts as a member.
        for (; *set; ++set)
            if (*set == c)
                return true;
        return false;
    }
    size_type scan_last(const TChar* set, size_type pos, bool wantIn) const
    {
        if (m_size == 0)
            return npos;
        // Clamps pos to the last character, so npos means the whole text. For "ab" followed by two
        // spaces, find_last_not_of with a space steps from 3 down to 1.
        size_type i = pos < m_size - 1 ? pos : m_size - 1;
        const TChar* p = data();
        for (;;)
        {
            if (in_set(set, p[i]) == wantIn)
                return i;
            if (i == 0)
                return npos;
            --i;
        }
    }
    size_type scan_first(const TChar* set, size_type pos, bool wantIn) const
    {
        const TChar* p = data();
        for (size_type i = pos; i < m_size; ++i)
            if (in_set(set, p[i]) == wantIn)
                return i;
        return npos;
    }

    TChar* m_data;
    // Capacity and inline characters share storage, so m_capacity has meaning only while m_data is
    // set. Owned buffers always hold more than 15 characters, which leaves zero free to mark
    // borrowed text.
    union
    {
        size_type m_capacity;
        TChar m_inline[TStorage::kInlineBytes / sizeof(TChar)];
    };
    size_type m_size;
    MemLabelId m_label;
};

typedef basic_string<char, StringStorageDefault<char> > string;

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& a, const TChar* b)
{
    size_t bn = std::strlen(b);
    basic_string<TChar, TStorage> r(a.get_memory_label());
    // One reservation for the full length spares the two appends from growing the buffer. The
    // result has the left operand's label and its own copy of both texts.
    r.reserve(a.size() + bn);
    r.append(a.data(), a.size());
    r.append(b, bn);
    return r;
}

template<typename TChar, typename TStorage>
basic_string<TChar, TStorage> operator+(const basic_string<TChar, TStorage>& a, const basic_string<TChar, TStorage>& b)
{
    basic_string<TChar, TStorage> r(a.get_memory_label());
    r.reserve(a.size() + b.size());
    r.append(a.data(), a.size());
    r.append(b.data(), b.size());
    return r;
}
} // namespace core

template<typename TChar, typename TStorage>
struct std::hash<core::basic_string<TChar, TStorage> >
{
    size_t operator()(const core::basic_string<TChar, TStorage>& s) const noexcept
    {
        // Hashes the characters and not the storage, so equal strings hash alike whether inline,
        // owned or borrowed, in line with operator==.
        return std::hash<std::string_view>()(std::string_view(s.data(), s.size()));
    }
};
