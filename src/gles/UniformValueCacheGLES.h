#pragma once
// A GLSL program's cache of its plain (non-buffer) uniforms. Every value carries a change
// stamp; an apply sends only the uniforms changed since the program's last apply.
#include <cstdint>

#include "core/containers/dynamic_array.h"

class GLWrapperGLES;

// One plain uniform as the program's reflection lists it.
struct PlainUniformGLES
{
    int32_t nameIndex = 0;
    int32_t location = -1;
    // 0 for a single value.
    int32_t arraySize = 0;
    // 0 float, 5 unsigned int, any other value signed int.
    int32_t dataType = 0;
    int32_t rowCount = 1;
    int32_t columnCount = 1;
    uint32_t flags = 0;
};

class UniformValueCacheGLES
{
public:
    // A matrix declared as four-component vectors, one per column.
    static constexpr uint32_t kFlagMatrixAsVectors = 0x2;
    // The bit pattern new components start with (a quiet NaN), so the first write counts as
    // a change.
    static constexpr uint32_t kUnsetComponent = 0x7FC00000u;

    struct Entry
    {
        int32_t nameIndex;
        // Into values, in 32-bit components.
        int32_t offset;
        uint32_t stamp;
    };

    UniformValueCacheGLES();

    // The list and the locations must outlive the cache (they are the program's).
    void Build(const PlainUniformGLES* uniforms, int32_t count);
    // Sends every uniform stamped at or after lastAppliedStamp.
    void Apply(GLWrapperGLES& wrapper, uint32_t lastAppliedStamp) const { Apply(wrapper, lastAppliedStamp, locations.data()); }
    // The same at another program's locations of the same uniforms (one per entry).
    void Apply(GLWrapperGLES& wrapper, uint32_t lastAppliedStamp, const int32_t* uniformLocations) const;
    // How many 32-bit components the entry's value run holds.
    uint32_t ComponentCount(int32_t index) const
    {
        const size_t next = size_t(index) + 1;
        const int32_t end = next < entries.size() ? entries[next].offset : int32_t(values.size());
        return uint32_t(end - entries[size_t(index)].offset);
    }

    // The program's parameter setters write here and stamp the entry.
    uint32_t* Values(int32_t index) { return values.data() + entries[size_t(index)].offset; }
    void Stamp(int32_t index, uint32_t stamp) { entries[size_t(index)].stamp = stamp; }

    dynamic_array<Entry> entries;
    dynamic_array<uint32_t> values;
    dynamic_array<int32_t> locations;

private:
    const PlainUniformGLES* m_Uniforms = nullptr;
};
