#include "gles/UniformValueCacheGLES.h"

#include "gles/GLWrapperGLES.h"

namespace
{
int32_t Elements(const PlainUniformGLES& uniform)
{
    return uniform.arraySize == 0 ? 1 : uniform.arraySize;
}
} // namespace

UniformValueCacheGLES::UniformValueCacheGLES() : entries(kMemDynamicArray), values(kMemDynamicArray), locations(kMemDynamicArray)
{
}

void UniformValueCacheGLES::Build(const PlainUniformGLES* uniforms, int32_t count)
{
    m_Uniforms = uniforms;
    entries.resize_uninitialized(size_t(count));
    locations.resize_uninitialized(size_t(count));
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const PlainUniformGLES& uniform = uniforms[i];
        entries[size_t(i)] = Entry{uniform.nameIndex, offset, 0};
        locations[size_t(i)] = uniform.location;
        offset += uniform.columnCount * Elements(uniform) * uniform.rowCount;
    }
    const size_t old = values.size();
    values.resize_uninitialized(size_t(offset));
    for (size_t i = old; i < values.size(); ++i)
        values[i] = kUnsetComponent;
}

void UniformValueCacheGLES::Apply(GLWrapperGLES& wrapper, uint32_t lastAppliedStamp, const int32_t* uniformLocations) const
{
    const GLEntryPointsGLES& gl = wrapper.gl;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& entry = entries[i];
        if (entry.stamp < lastAppliedStamp)
            continue;
        const PlainUniformGLES& uniform = m_Uniforms[i];
        const GLint location = uniformLocations[i];
        const GLsizei count = Elements(uniform);
        const uint32_t* data = values.data() + entry.offset;
        const GLfloat* floats = reinterpret_cast<const GLfloat*>(data);
        const GLint* ints = reinterpret_cast<const GLint*>(data);
        if (uniform.rowCount == 4)
        {
            if (uniform.columnCount != 4)
                continue;
            if (uniform.flags & kFlagMatrixAsVectors)
                gl.glUniform4fv(location, count * 4, floats);
            else
                gl.glUniformMatrix4fv(location, count, GL_FALSE, floats);
            continue;
        }
        // A 3 x 3 matrix is held packed, as the value writer stores it: GL's own layout. One
        // declared as vectors would need them padded to four components, which it is not.
        if (uniform.rowCount == 3 && uniform.columnCount == 3 && (uniform.flags & kFlagMatrixAsVectors) == 0)
        {
            gl.glUniformMatrix3fv(location, count, GL_FALSE, floats);
            continue;
        }
        if (uniform.rowCount != 1)
            continue;
        // Vectors of 1 to 4 components, by data type.
        if (uniform.dataType == 0)
        {
            auto* const send = uniform.columnCount == 1 ? gl.glUniform1fv
                             : uniform.columnCount == 2 ? gl.glUniform2fv
                             : uniform.columnCount == 3 ? gl.glUniform3fv
                             : uniform.columnCount == 4 ? gl.glUniform4fv
                                                        : nullptr;
            if (send != nullptr)
                send(location, count, floats);
        }
        else if (uniform.dataType == 5)
        {
            auto* const send = uniform.columnCount == 1 ? gl.glUniform1uiv
                             : uniform.columnCount == 2 ? gl.glUniform2uiv
                             : uniform.columnCount == 3 ? gl.glUniform3uiv
                             : uniform.columnCount == 4 ? gl.glUniform4uiv
                                                        : nullptr;
            if (send != nullptr)
                send(location, count, data);
        }
        else
        {
            auto* const send = uniform.columnCount == 1 ? gl.glUniform1iv
                             : uniform.columnCount == 2 ? gl.glUniform2iv
                             : uniform.columnCount == 3 ? gl.glUniform3iv
                             : uniform.columnCount == 4 ? gl.glUniform4iv
                                                        : nullptr;
            if (send != nullptr)
                send(location, count, ints);
        }
    }
}
