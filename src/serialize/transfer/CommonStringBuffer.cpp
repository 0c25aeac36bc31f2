/*
 * Turns a text into the address of its equal in the common string buffer, so that type names can
 * be compared by pointer. Lookups use the engine's table once it is built, and before that an
 * index made here on first use.
 */
#include "serialize/transfer/CommonStringBuffer.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
// Used only while the engine's common-string table is not built.
const std::unordered_map<std::string_view, const char*>& FallbackIndex()
{
    static const std::unordered_map<std::string_view, const char*> index = [] {
        std::unordered_map<std::string_view, const char*> m;
        for (size_t p = 0; p < kCommonStringBufferSize;)
        {
            const char* s = kCommonStringBuffer + p;
            const size_t n = strlen(s);
            // The keys are views into the buffer itself, so no text is copied; of equal texts the
            // first one is kept.
            m.emplace(std::string_view(s, n), s);
            p += n + 1;
        }
        return m;
    }();
    return index;
}
} // namespace

const char* FindSerializeCommonString(const char* text)
{
    if (text == nullptr || IsCommonString(text))
        return text;
    if (IsCommonStringTableInitialized())
        return FindCommonString(text);
    const auto& index = FallbackIndex();
    auto it = index.find(std::string_view(text));
    return it == index.end() ? nullptr : it->second;
}

const char* SerializeCommonString(const char* text)
{
    // A null text also ends up as kCommonStringEmpty, because the lookup hands null back
    // unchanged.
    const char* s = FindSerializeCommonString(text);
    return s != nullptr ? s : kCommonStringEmpty;
}
