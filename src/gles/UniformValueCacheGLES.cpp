/*
 * Holds the values of a program's plain uniforms in one array of 32-bit components and sends the
 * recently changed ones to GL. Build lays the array out from the uniform list, and Apply walks the
 * entries, skips those with an old stamp and picks the GL call by shape and data type. Both take
 * their sizes from the same helpers, so the layout and the amount sent agree. Build must run
 * before Apply, and the program must be current when Apply runs.
 */
#include "gles/UniformValueCacheGLES.h"

#include "gles/GLWrapperGLES.h"

namespace
{
int32_t Elements(const PlainUniformGLES& uniform)
{
    // An arraySize of 0 marks a uniform that is not an array, which still holds one element.
    return uniform.arraySize == 0 ? 1 : uniform.arraySize;
}

bool IsMatrixDeclaredAsVectors(const PlainUniformGLES& uniform)
{
    // A single row is a vector, so the flag has no effect on it.
    return uniform.rowCount > 1 && (uniform.flags & UniformValueCacheGLES::kFlagMatrixAsVectors) != 0;
}

// Components of one element: a matrix declared as vectors holds a four-component vector per
// column, anything else its rows of each column packed.
int32_t ElementComponents(const PlainUniformGLES& uniform)
{
    // A matrix of 3 columns and 3 rows takes 9 components packed, but 12 when declared as vectors.
    return uniform.columnCount * (IsMatrixDeclaredAsVectors(uniform) ? 4 : uniform.rowCount);
}

// A matrix of 2 to 4 columns and rows; other shapes are not sent.
void SendMatrix(const GLEntryPointsGLES& gl, const PlainUniformGLES& uniform, GLint location, GLsizei count, const GLfloat* floats)
{
    const int32_t rows = uniform.rowCount, columns = uniform.columnCount;
    if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
        return;
    if (IsMatrixDeclaredAsVectors(uniform))
    {
        // The shader sees an array of vec4 here, so the count is in vectors: 2 matrices of 4
        // columns send 8.
        gl.glUniform4fv(location, count * columns, floats);
        return;
    }
    // By columns, then rows, as GL names them (a 2x3 matrix has two columns of three rows).
    PFNGLUNIFORMMATRIX2FVPROC const setters[3][3] = {
        {gl.glUniformMatrix2fv, gl.glUniformMatrix2x3fv, gl.glUniformMatrix2x4fv},
        {gl.glUniformMatrix3x2fv, gl.glUniformMatrix3fv, gl.glUniformMatrix3x4fv},
        {gl.glUniformMatrix4x2fv, gl.glUniformMatrix4x3fv, gl.glUniformMatrix4fv}};
    // 4 columns and 3 rows pick setters[2][1], glUniformMatrix4x3fv. The entry is null where GL
    // lacks the function, and nothing is sent then. GL_FALSE because the components are already
    // stored column by column.
    if (PFNGLUNIFORMMATRIX2FVPROC const send = setters[columns - 2][rows - 2])
        send(location, count, GL_FALSE, floats);
}
} // namespace

UniformValueCacheGLES::UniformValueCacheGLES() : entries(kMemDynamicArray), values(kMemDynamicArray), locations(kMemDynamicArray)
{
}

void UniformValueCacheGLES::Build(const PlainUniformGLES* uniforms, int32_t count)
{
    // The list is kept by pointer, not copied, and Apply reads it again, so it must outlive its
    // use here.
    m_Uniforms = uniforms;
    entries.resize_uninitialized(size_t(count));
    locations.resize_uninitialized(size_t(count));
    int32_t offset = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const PlainUniformGLES& uniform = uniforms[i];
        entries[size_t(i)] = Entry{uniform.nameIndex, offset, 0};
        locations[size_t(i)] = uniform.location;
        // A float4 array of 2 followed by a packed 3x3 matrix gets offsets 0 and 8, for 17
        // components in all.
        offset += ElementComponents(uniform) * Elements(uniform);
    }
    const size_t old = values.size();
    values.resize_uninitialized(size_t(offset));
    // The resize leaves new components unwritten, so they get the unset marker here.
    for (size_t i = old; i < values.size(); ++i)
        values[i] = kUnsetComponent;
}

// uniformLocations runs parallel to the entries and is used instead of the stored locations, so
// the same values can serve a program whose locations differ.
void UniformValueCacheGLES::Apply(GLWrapperGLES& wrapper, uint32_t lastAppliedStamp, const int32_t* uniformLocations) const
{
    const GLEntryPointsGLES& gl = wrapper.gl;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& entry = entries[i];
        // An equal stamp is still sent: with lastAppliedStamp 7, entries stamped 7 or later go out
        // and 6 is skipped.
        if (entry.stamp < lastAppliedStamp)
            continue;
        const PlainUniformGLES& uniform = m_Uniforms[i];
        const GLint location = uniformLocations[i];
        const GLsizei count = Elements(uniform);
        const uint32_t* data = values.data() + entry.offset;
        // One set of bits is read as float, int or unsigned without conversion, so values must be
        // stored in the uniform's own type.
        const GLfloat* floats = reinterpret_cast<const GLfloat*>(data);
        const GLint* ints = reinterpret_cast<const GLint*>(data);
        if (uniform.rowCount != 1)
        {
            SendMatrix(gl, uniform, location, count, floats);
            continue;
        }
        // Vectors of 1 to 4 components, by data type.
        if (uniform.dataType == 0)
        {
            auto* const send = uniform.columnCount == 1 ? gl.glUniform1fv
                             : uniform.columnCount == 2 ? gl.glUniform2fv
                             : uniform.columnCount == 3 ? gl.glUniform3fv
                             : uniform.columnCount == 4 ? gl.glUniform4fv
                                                        : nullptr;
            // send is null for a column count outside 1 to 4, or when GL lacks the function; the
            // uniform is skipped then.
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
            // Every data type other than 0 (float) and 5 (unsigned) is sent as signed integers.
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
