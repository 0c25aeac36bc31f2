/*
 * Plays a GL driver without a GPU by filling a GLEntryPointsGLES table with captureless functions,
 * most of which write their name and arguments as text into a call log. Queries are answered from
 * the fields of one current FakeGLDriver, made on first use and replaced whole by
 * ResetFakeGLDriver. The fakes look that driver up when they are called, so a table filled once
 * keeps working across resets. The two resolvers hand the same fakes out by name, one over the
 * base set and one over the full set. Counters for generated object names are function statics and
 * run on through resets, so a test should compare with the name it received, not a fixed number.
 */
#include "gles/FakeGLDriver.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace
{
// Owns the one driver the fakes answer for. A reset destroys the previous object, so references to
// it and string pointers obtained through glGetString end there.
std::unique_ptr<FakeGLDriver> gDriver;
std::string gJoinedExtensions;

// Writes one argument in log form, with the branch picked at compile time from the exact type. A
// char pointer would take the pointer branch and log as an address, which is why the label and
// name fakes wrap their text in std::string first.
template <typename T>
void Append(std::ostringstream& out, T value)
{
    // Strings are quoted, and pointers become decimal numbers, so a buffer offset of 16 passed as
    // a pointer logs as 16. An unsigned 0xFFFFFFFF, such as a full stencil mask, logs as -1. The
    // final cast to int64_t makes a GLboolean print as 1 or 0; streamed directly it would come out
    // as a raw character.
    if constexpr (std::is_same_v<T, std::string>)
        out << '"' << value << '"';
    else if constexpr (std::is_pointer_v<T>)
        out << reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_floating_point_v<T>)
        out << value;
    else if constexpr (std::is_same_v<T, GLuint> || std::is_same_v<T, GLenum>)
        out << (value == 0xFFFFFFFFu ? std::string("-1") : std::to_string(value));
    else
        out << int64_t(value);
}

// Builds the text of one call and appends it to the current driver's log. Record("glViewport", 0,
// 0, 64, 32) stores "glViewport(0,0,64,32)", the same form GLCallText produces, so tests can
// compare the two directly.
template <typename... A>
void Record(const char* name, A... args)
{
    std::ostringstream out;
    out << name << "(";
    // The counter is 0 for the first argument, so only later ones get a comma in front. The comma
    // fold runs left to right, which keeps the argument order, and with no arguments it does
    // nothing and leaves "glFlush()".
    int i = 0;
    ((out << (i++ ? "," : ""), Append(out, args)), ...);
    out << ")";
    FakeGLDriver::Current().calls.push_back(out.str());
}

// Copies the bytes at the time of the call, so a test can still inspect them after the caller has
// freed or reused its memory.
void KeepUpload(const void* data, GLsizeiptr size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data or a size of zero or less stores an empty entry instead of skipping it, so the
    // position in uploads still matches the order of the calls that reach here.
    FakeGLDriver::Current().uploads.emplace_back(bytes, bytes + (bytes != nullptr && size > 0 ? size : 0));
}

// Sets one table entry to a lambda that only records. It expects a table called gl in scope, and
// the lambda must stay captureless to convert to a plain function pointer. It returns nothing, so
// entries with a result or an output are written out by hand. Parameters left unnamed do not reach
// the log, and the ## drops the comma when there is nothing to record.
#define FAKE(name, params, ...) \
    gl.name = [] params { Record(#name, ##__VA_ARGS__); }
} // namespace

// Fills in the integer answers of an ES 3.0 device; a name without an entry answers 0. The version
// here and the version string are separate fields, so changing one in a test does not change the
// other.
FakeGLDriver::FakeGLDriver()
{
    integers[GL_MAJOR_VERSION] = 3;
    integers[GL_MINOR_VERSION] = 0;
    integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
    integers[GL_MAX_VERTEX_ATTRIBS] = 16;
    integers[GL_MAX_SAMPLES] = 4;
    integers[GL_MAX_COLOR_ATTACHMENTS] = 4;
    integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 8;
    integers[GL_MAX_UNIFORM_BLOCK_SIZE] = 16384;
    integers[GL_MAX_TEXTURE_SIZE] = 4096;
    integers[GL_MAX_RENDERBUFFER_SIZE] = 4096;
    integers[0x84FF] = 16; // maximum anisotropy
}

// Makes the driver on demand, so a fake called before any ResetFakeGLDriver still has something to
// record into.
FakeGLDriver& FakeGLDriver::Current()
{
    if (gDriver == nullptr)
        gDriver.reset(new FakeGLDriver());
    return *gDriver;
}

// Swaps the whole object, so answers, pending errors, fence counts and logs go back to their
// defaults together, whereas Clear drops just the calls and uploads. The returned reference is
// good until the next reset.
FakeGLDriver& ResetFakeGLDriver()
{
    gDriver.reset(new FakeGLDriver());
    return *gDriver;
}

// An empty log gives an empty string, so a test can check that no recorded call was made by
// comparing with "". Two calls come out as "glFlush() glFinish()".
std::string FakeGLDriver::Log() const
{
    std::string out;
    for (const std::string& call : calls)
        out += (out.empty() ? "" : " ") + call;
    return out;
}

// Gives every name its own heap byte and returns that address, so different names get different
// non-null addresses and the same name gets the same one again. The result is a marker to compare,
// not a function to call. The map is static, so markers outlive driver resets.
void* FakeExportAddress(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<char>> markers;
    // operator[] inserts an empty pointer for a new name, and the reference lets the next lines
    // fill it in place.
    std::unique_ptr<char>& marker = markers[name];
    if (marker == nullptr)
        marker.reset(new char(0));
    return marker.get();
}

namespace
{
// Returns pointers straight into the current driver's strings, so they hold until the test changes
// that string or resets the driver. The query itself is not logged, and an unknown name gives
// null.
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    switch (name)
    {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>(d.vendor.c_str());
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>(d.renderer.c_str());
    case GL_VERSION: return reinterpret_cast<const GLubyte*>(d.version.c_str());
    case GL_EXTENSIONS:
        // An explicit extension string wins over the list.
        if (!d.extensionString.empty())
            return reinterpret_cast<const GLubyte*>(d.extensionString.c_str());
        // The joined text is rebuilt on each query, so "A" and "B" give "A B" and later changes to
        // the list are seen. It lives at namespace scope because the returned pointer has to
        // outlast this function; the next such query overwrites it.
        gJoinedExtensions.clear();
        for (const std::string& e : d.extensions)
            gJoinedExtensions += (gJoinedExtensions.empty() ? "" : " ") + e;
        return reinterpret_cast<const GLubyte*>(gJoinedExtensions.c_str());
    default: return nullptr;
    }
}

// With two extensions, indices 0 and 1 answer and index 2 gives null, as does any name other than
// GL_EXTENSIONS.
const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    if (name != GL_EXTENSIONS || index >= d.extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(d.extensions[index].c_str());
}

// Queries go to queriedIntegers and not to calls, so exact comparisons of the log are not
// disturbed by them. One integer is written whatever the name, so a query with several results
// gets just its first.
void GL_APIENTRY FakeGetIntegerv(GLenum pname, GLint* value)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    d.queriedIntegers.push_back(pname);
    // The count is taken from the list itself, so it agrees with what glGetStringi serves. An
    // entry for this name in integers is never read.
    if (pname == GL_NUM_EXTENSIONS)
    {
        *value = GLint(d.extensions.size());
        return;
    }
    // Looks up with find, not operator[], so asking for an unknown name does not add it to the
    // map.
    auto it = d.integers.find(pname);
    *value = it != d.integers.end() ? it->second : 0;
}
} // namespace

// Assigns just the entries listed here and leaves the rest of the table as it was. Tests that look
// for a name the loader cannot find depend on this set staying small.
void InstallFakeGLBase(GLEntryPointsGLES& gl)
{
    gl.glGetString = FakeGetString;
    gl.glGetStringi = FakeGetStringi;
    gl.glGetIntegerv = FakeGetIntegerv;
    FAKE(glEnable, (GLenum cap), cap);
    FAKE(glDisable, (GLenum cap), cap);
    FAKE(glDepthMask, (GLboolean flag), flag);
    FAKE(glDepthFunc, (GLenum func), func);
    FAKE(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), r, g, b, a);
    FAKE(glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), a, b, c, d);
    FAKE(glBlendEquationSeparate, (GLenum a, GLenum b), a, b);
    FAKE(glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), face, func, ref, mask);
    FAKE(glStencilOpSeparate, (GLenum face, GLenum a, GLenum b, GLenum c), face, a, b, c);
    FAKE(glStencilMask, (GLuint mask), mask);
    FAKE(glCullFace, (GLenum mode), mode);
    FAKE(glFrontFace, (GLenum mode), mode);
    FAKE(glBindSampler, (GLuint unit, GLuint sampler), unit, sampler);
    FAKE(glBindBuffer, (GLenum target, GLuint buffer), target, buffer);
    FAKE(glBindBufferBase, (GLenum target, GLuint index, GLuint buffer), target, index, buffer);
    // The delete fakes log the count and the first name, and they read names[0] without looking at
    // n, so the caller must pass at least one name.
    FAKE(glDeleteBuffers, (GLsizei n, const GLuint* names), n, names[0]);
    FAKE(glUseProgram, (GLuint program), program);
    FAKE(glActiveTexture, (GLenum unit), unit);
    FAKE(glBindTexture, (GLenum target, GLuint name), target, name);
    FAKE(glPixelStorei, (GLenum pname, GLint value), pname, value);
    FAKE(glBindFramebuffer, (GLenum target, GLuint name), target, name);
    FAKE(glDeleteFramebuffers, (GLsizei n, const GLuint* names), n, names[0]);
    FAKE(glBindVertexArray, (GLuint name), name);
    FAKE(glEnableVertexAttribArray, (GLuint index), index);
    FAKE(glDisableVertexAttribArray, (GLuint index), index);
    FAKE(glVertexAttrib4fv, (GLuint index, const GLfloat* v), index, v[0], v[1], v[2], v[3]);
    FAKE(glVertexAttribPointer, (GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride, const void* offset), index, size, type, norm,
         stride, offset);
    FAKE(glVertexAttribIPointer, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* offset), index, size, type, stride, offset);
    gl.glGenFramebuffers = [](GLsizei n, GLuint* names) {
        // The static belongs to the lambda, so numbers continue across drivers and a name is not
        // handed out twice in one run. Framebuffers start at 100 and vertex arrays at 200, which
        // helps to tell them apart in a log.
        static GLuint next = 100;
        Record("glGenFramebuffers", n);
        // One name is written whatever n says, so callers have to generate names one at a time.
        names[0] = next++;
    };
    gl.glGenVertexArrays = [](GLsizei n, GLuint* names) {
        static GLuint next = 200;
        Record("glGenVertexArrays", n);
        names[0] = next++;
        // Registering the name makes glIsVertexArray answer yes until a test erases it from the
        // set.
        FakeGLDriver::Current().vertexArrays.insert(names[0]);
    };
}

// Installs the base set first and then adds the rest. The multiview attachment entries are not
// among them, so a test that needs those sets its own lambdas.
void InstallFakeGL(GLEntryPointsGLES& gl)
{
    InstallFakeGLBase(gl);
    FAKE(glTexParameteri, (GLenum target, GLenum pname, GLint value), target, pname, value);
    FAKE(glTexParameterf, (GLenum target, GLenum pname, GLfloat value), target, pname, value);
    FAKE(glSamplerParameteri, (GLuint sampler, GLenum pname, GLint value), sampler, pname, value);
    FAKE(glTexStorage2D, (GLenum target, GLsizei levels, GLenum format, GLsizei w, GLsizei h), target, levels, format, w, h);
    FAKE(glTexStorage3D, (GLenum target, GLsizei levels, GLenum format, GLsizei w, GLsizei h, GLsizei d), target, levels, format, w, h, d);
    // The pixel pointer is unnamed and so not logged; its address would differ from run to run and
    // spoil text comparisons.
    FAKE(glTexImage2D, (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format, GLenum type, const void*),
         target, level, internal, w, h, border, format, type);
    FAKE(glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, const void*), target,
         level, x, y, w, h, format, type);
    FAKE(glCompressedTexImage2D, (GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h, GLint border, GLsizei size, const void*),
         target, level, internal, w, h, border, size);
    FAKE(glGenerateMipmap, (GLenum target), target);
    FAKE(glTexImage3D, (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d, GLint border, GLenum format, GLenum type,
                        const void*),
         target, level, internal, w, h, d, border, format, type);
    FAKE(glTexSubImage3D, (GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLenum format, GLenum type,
                           const void*),
         target, level, x, y, z, w, h, d, format, type);
    FAKE(glDeleteTextures, (GLsizei n, const GLuint* names), n, names[0]);
    FAKE(glDeleteSamplers, (GLsizei n, const GLuint* names), n, names[0]);
    FAKE(glTexPageCommitment, (GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei w, GLsizei h, GLsizei d, GLboolean commit), target,
         level, x, y, z, w, h, d, commit);
    FAKE(glDrawArrays, (GLenum mode, GLint first, GLsizei count), mode, first, count);
    FAKE(glDrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances), mode, first, count, instances);
    FAKE(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* offset), mode, count, type, offset);
    FAKE(glDrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances), mode, count, type, offset,
         instances);
    FAKE(glDrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* offset, GLint base), mode, count, type, offset, base);
    FAKE(glDrawElementsInstancedBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances, GLint base), mode,
         count, type, offset, instances, base);
    FAKE(glDrawArraysIndirect, (GLenum mode, const void* offset), mode, offset);
    FAKE(glDrawElementsIndirect, (GLenum mode, GLenum type, const void* offset), mode, type, offset);
    FAKE(glClear, (GLbitfield mask), mask);
    FAKE(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), r, g, b, a);
    FAKE(glClearDepthf, (GLfloat depth), depth);
    FAKE(glClearStencil, (GLint stencil), stencil);
    FAKE(glReadBuffer, (GLenum buffer), buffer);
    FAKE(glDrawBuffer, (GLenum buffer), buffer);
    // Shows the count and the first buffer, so two colour attachments log as
    // "glDrawBuffers(2,36064)" and the second one cannot be checked from the log.
    FAKE(glDrawBuffers, (GLsizei count, const GLenum* buffers), count, buffers[0]);
    FAKE(glBlitFramebuffer, (GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask, GLenum filter), a, b, c, d,
         e, f, g, h, mask, filter);
    // The text is read up to its terminating zero, not by the length argument, so it must be a
    // zero-terminated string.
    FAKE(glObjectLabel, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label), identifier, name, length, std::string(label));
    FAKE(glLabelObjectEXT, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label), identifier, name, length, std::string(label));
    FAKE(glDebugMessageInsert, (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* text), source, type, id,
         severity, length, std::string(text));
    FAKE(glShaderSource, (GLuint shader, GLsizei count, const GLchar* const*, const GLint*), shader, count);
    FAKE(glCompileShader, (GLuint shader), shader);
    FAKE(glDeleteShader, (GLuint shader), shader);
    FAKE(glAttachShader, (GLuint program, GLuint shader), program, shader);
    FAKE(glLinkProgram, (GLuint program), program);
    FAKE(glDetachShader, (GLuint program, GLuint shader), program, shader);
    FAKE(glDeleteProgram, (GLuint program), program);
    FAKE(glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), program, index, std::string(name));
    FAKE(glUniform1i, (GLint location, GLint value), location, value);
    FAKE(glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v[0], v[1], v[2], v[3]);
    // From here on just the first component is logged: a vec2 of 3 and 4 with count 1 ends in
    // "1,3)". glUniform4fv above shows all four of its first vector.
    FAKE(glUniform1fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v[0]);
    FAKE(glUniform2fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v[0]);
    FAKE(glUniform3fv, (GLint location, GLsizei count, const GLfloat* v), location, count, v[0]);
    FAKE(glUniform1iv, (GLint location, GLsizei count, const GLint* v), location, count, v[0]);
    FAKE(glUniform2iv, (GLint location, GLsizei count, const GLint* v), location, count, v[0]);
    FAKE(glUniform3iv, (GLint location, GLsizei count, const GLint* v), location, count, v[0]);
    FAKE(glUniform4iv, (GLint location, GLsizei count, const GLint* v), location, count, v[0]);
    FAKE(glUniform1uiv, (GLint location, GLsizei count, const GLuint* v), location, count, v[0]);
    FAKE(glUniform2uiv, (GLint location, GLsizei count, const GLuint* v), location, count, v[0]);
    FAKE(glUniform3uiv, (GLint location, GLsizei count, const GLuint* v), location, count, v[0]);
    FAKE(glUniform4uiv, (GLint location, GLsizei count, const GLuint* v), location, count, v[0]);
    FAKE(glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v), location, count, transpose, v[0]);
    FAKE(glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v), location, count, transpose, v[0]);
#define FAKE_MATRIX(name) FAKE(name, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v), location, count, transpose, v[0])
    FAKE_MATRIX(glUniformMatrix2fv);
    FAKE_MATRIX(glUniformMatrix2x3fv);
    FAKE_MATRIX(glUniformMatrix2x4fv);
    FAKE_MATRIX(glUniformMatrix3x2fv);
    FAKE_MATRIX(glUniformMatrix3x4fv);
    FAKE_MATRIX(glUniformMatrix4x2fv);
    FAKE_MATRIX(glUniformMatrix4x3fv);
#undef FAKE_MATRIX
    // The fourth value says whether data came with the call.
    gl.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        Record("glBufferData", target, size, usage, data != nullptr ? 1 : 0);
        // An allocation without data adds no upload. Allocating with null and then calling
        // glBufferSubData therefore leaves one entry, at index 0.
        if (data != nullptr)
            KeepUpload(data, size);
    };
    gl.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        Record("glBufferSubData", target, offset, size);
        KeepUpload(data, size);
    };
    FAKE(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), x, y, w, h);
    FAKE(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), x, y, w, h);
    FAKE(glPolygonOffset, (GLfloat factor, GLfloat units), factor, units);
    FAKE(glColorMaski, (GLuint index, GLboolean r, GLboolean g, GLboolean b, GLboolean a), index, r, g, b, a);
    FAKE(glBlendFuncSeparatei, (GLuint index, GLenum a, GLenum b, GLenum c, GLenum d), index, a, b, c, d);
    FAKE(glBlendEquation, (GLenum mode), mode);
    FAKE(glBlendEquationi, (GLuint index, GLenum mode), index, mode);
    FAKE(glBlendEquationSeparatei, (GLuint index, GLenum a, GLenum b), index, a, b);
    FAKE(glBlendBarrier, ());
    FAKE(glFlush, ());
    FAKE(glFinish, ());
    FAKE(glFramebufferTexture2D, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level), target, attachment,
         textarget, texture, level);
    FAKE(glFramebufferTextureLayer, (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer), target, attachment, texture,
         level, layer);
    FAKE(glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbtarget, GLuint rb), target, attachment, rbtarget, rb);
    FAKE(glDeleteRenderbuffers, (GLsizei n, const GLuint* names), n, names[0]);
    gl.glGenRenderbuffers = [](GLsizei n, GLuint* names) {
        static GLuint next = 700;
        Record("glGenRenderbuffers", n);
        names[0] = next++;
    };
    FAKE(glBindRenderbuffer, (GLenum target, GLuint name), target, name);
    FAKE(glRenderbufferStorage, (GLenum target, GLenum format, GLsizei w, GLsizei h), target, format, w, h);
    FAKE(glRenderbufferStorageMultisample, (GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h), target, samples, format, w, h);
    FAKE(glTexStorage2DMultisample, (GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h, GLboolean fixed), target, samples, format,
         w, h, fixed);
    // RGBA pixels of one half in the type asked for.
    gl.glReadPixels = [](GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels) {
        Record("glReadPixels", x, y, w, h, format, type);
        // Four components are written per pixel whatever the format says, so the destination needs
        // room for them: a 2 by 2 float read fills 16 floats, or 64 bytes.
        const size_t count = size_t(w) * size_t(h) * 4;
        // 0x3800 is 0.5 as a half float. A byte cannot hold one half exactly, and 0x80 is 128 of
        // 255, about 0.502, so byte tests need that value or a tolerance.
        if (type == GL_FLOAT)
            std::fill_n(static_cast<float*>(pixels), count, 0.5f);
        else if (type == GL_HALF_FLOAT)
            std::fill_n(static_cast<uint16_t*>(pixels), count, uint16_t(0x3800));
        else
            std::fill_n(static_cast<uint8_t*>(pixels), count, uint8_t(0x80));
    };
    FAKE(glCopyTexSubImage2D, (GLenum target, GLint level, GLint dx, GLint dy, GLint x, GLint y, GLsizei w, GLsizei h), target, level, dx, dy, x,
         y, w, h);
    FAKE(glMemoryBarrier, (GLbitfield bits), bits);
    FAKE(glBindImageTexture, (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format), unit,
         texture, level, layered, layer, access, format);
    FAKE(glTextureView, (GLuint view, GLenum target, GLuint original, GLenum format, GLuint minLevel, GLuint levels, GLuint minLayer,
                         GLuint layers),
         view, target, original, format, minLevel, levels, minLayer, layers);
    FAKE(glTexBuffer, (GLenum target, GLenum format, GLuint buffer), target, format, buffer);
    FAKE(glDispatchCompute, (GLuint x, GLuint y, GLuint z), x, y, z);
    FAKE(glDispatchComputeIndirect, (GLintptr offset), offset);
#define FAKE_PROGRAM_UNIFORM(name, type) FAKE(name, (GLuint program, GLint location, GLsizei count, const type* v), program, location, count, v[0])
    FAKE_PROGRAM_UNIFORM(glProgramUniform1fv, GLfloat);
    FAKE_PROGRAM_UNIFORM(glProgramUniform2fv, GLfloat);
    FAKE_PROGRAM_UNIFORM(glProgramUniform3fv, GLfloat);
    FAKE_PROGRAM_UNIFORM(glProgramUniform4fv, GLfloat);
    FAKE_PROGRAM_UNIFORM(glProgramUniform1iv, GLint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform2iv, GLint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform3iv, GLint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform4iv, GLint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform1uiv, GLuint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform2uiv, GLuint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform3uiv, GLuint);
    FAKE_PROGRAM_UNIFORM(glProgramUniform4uiv, GLuint);
#undef FAKE_PROGRAM_UNIFORM
#define FAKE_PROGRAM_MATRIX(name) \
    FAKE(name, (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* v), program, location, count, transpose, v[0])
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix2fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix3fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix4fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix2x3fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix3x2fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix2x4fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix4x2fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix3x4fv);
    FAKE_PROGRAM_MATRIX(glProgramUniformMatrix4x3fv);
#undef FAKE_PROGRAM_MATRIX
    FAKE(glCopyImageSubData, (GLuint src, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dst, GLenum dstTarget,
                              GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei w, GLsizei h, GLsizei d),
         src, srcTarget, srcLevel, srcX, srcY, srcZ, dst, dstTarget, dstLevel, dstX, dstY, dstZ, w, h, d);
    // Every framebuffer reports complete, so a test of the failure path has to replace this entry.
    gl.glCheckFramebufferStatus = [](GLenum target) -> GLenum {
        Record("glCheckFramebufferStatus", target);
        return GL_FRAMEBUFFER_COMPLETE;
    };
    // The attachment list is joined into one quoted argument, so depth and stencil together log as
    // glInvalidateFramebuffer(36160,2,"36096,36128") and tests see the full list and its order.
    gl.glInvalidateFramebuffer = [](GLenum target, GLsizei count, const GLenum* list) {
        std::string joined;
        for (GLsizei i = 0; i < count; ++i)
            joined += (i ? "," : "") + std::to_string(list[i]);
        Record("glInvalidateFramebuffer", target, count, joined);
    };
    // Not logged, so the existence checks made before a vertex array is reused do not show up in
    // exact log comparisons.
    gl.glIsVertexArray = [](GLuint name) -> GLboolean {
        return FakeGLDriver::Current().vertexArrays.count(name) != 0 ? GL_TRUE : GL_FALSE;
    };
    // GL_TRUE tells the caller that the mapped contents survived.
    gl.glUnmapBuffer = [](GLenum target) -> GLboolean {
        Record("glUnmapBuffer", target);
        return GL_TRUE;
    };
    FAKE(glFlushMappedBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length), target, offset, length);
    FAKE(glCopyBufferSubData, (GLenum read, GLenum write, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size), read, write, readOffset,
         writeOffset, size);
    gl.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) -> void* {
        Record("glMapBufferRange", target, offset, length, access);
        FakeGLDriver& d = FakeGLDriver::Current();
        // All maps share this one buffer, refilled each time, so bytes the caller leaves unwritten
        // read back as 0xCD. A new map may move the storage, which ends the pointer from the map
        // before. The pointer stands for the start of the mapped range; the offset is just logged.
        d.mapped.assign(size_t(length), 0xCD);
        return d.mapped.data();
    };
    gl.glFenceSync = [](GLenum condition, GLbitfield flags) -> GLsync {
        Record("glFenceSync", condition, flags);
        // The count is raised before use, so the first fence is 1 and no fence is a null handle.
        return reinterpret_cast<GLsync>(++FakeGLDriver::Current().fencesMade);
    };
    gl.glClientWaitSync = [](GLsync fence, GLbitfield flags, GLuint64 timeout) -> GLenum {
        Record("glClientWaitSync", reinterpret_cast<uintptr_t>(fence), flags, timeout);
        // Returns at once whatever the timeout. With signalledFences at 2, fences 1 and 2 report
        // signalled and fence 3 reports a timeout.
        return reinterpret_cast<uintptr_t>(fence) <= FakeGLDriver::Current().signalledFences ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
    };
    gl.glDeleteSync = [](GLsync fence) { Record("glDeleteSync", reinterpret_cast<uintptr_t>(fence)); };
    // Takes one queued error per call and answers GL_NO_ERROR once the queue is empty, so a caller
    // that loops until there are no errors comes to an end.
    gl.glGetError = []() -> GLenum {
        FakeGLDriver& d = FakeGLDriver::Current();
        if (d.errors.empty())
            return GL_NO_ERROR;
        const GLenum code = d.errors.front();
        d.errors.pop_front();
        return code;
    };
    gl.glGetTexParameteriv = [](GLenum target, GLenum pname, GLint* value) {
        Record("glGetTexParameteriv", target, pname);
        auto& answers = FakeGLDriver::Current().textureParameters;
        *value = answers.count(pname) != 0 ? answers[pname] : 0;
    };
    gl.glGetInternalformativ = [](GLenum target, GLenum internal, GLenum pname, GLsizei, GLint* value) {
        Record("glGetInternalformativ", target, internal, pname);
        auto& answers = FakeGLDriver::Current().internalFormatAnswers;
        *value = answers.count(pname) != 0 ? answers[pname] : 0;
    };
    gl.glGenTextures = [](GLsizei n, GLuint* names) {
        static GLuint next = 300;
        Record("glGenTextures", n);
        names[0] = next++;
    };
    gl.glGenSamplers = [](GLsizei n, GLuint* names) {
        Record("glGenSamplers", n);
        // Every sampler gets the same name, so tests can expect 40 but cannot tell two samplers
        // apart by it.
        names[0] = 40;
    };
    gl.glGenBuffers = [](GLsizei n, GLuint* names) {
        static GLuint next = 500;
        Record("glGenBuffers", n);
        names[0] = next++;
    };
    gl.glCreateShader = [](GLenum type) -> GLuint {
        static GLuint next = 600;
        Record("glCreateShader", type);
        return next++;
    };
    gl.glCreateProgram = []() -> GLuint {
        static GLuint next = 700;
        Record("glCreateProgram");
        return next++;
    };
    gl.glGetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        Record("glGetUniformLocation", program, std::string(name));
        // Each name has a location, 1 for "tex" and 2 for the others, so no uniform ever looks
        // absent.
        return std::string(name) == "tex" ? 1 : 2;
    };
    // The shader name is ignored, so one compile status answers for all shaders of the driver.
    gl.glGetShaderiv = [](GLuint, GLenum pname, GLint* value) {
        FakeGLDriver& d = FakeGLDriver::Current();
        *value = pname == GL_COMPILE_STATUS ? d.compileStatus : pname == GL_INFO_LOG_LENGTH ? GLint(d.infoLog.size()) : 0;
    };
    gl.glGetProgramiv = [](GLuint, GLenum pname, GLint* value) {
        FakeGLDriver& d = FakeGLDriver::Current();
        // This map is consulted last: entries for the link status or the log length have no
        // effect, because the driver's own fields answer those.
        const auto other = d.programIntegers.find(pname);
        *value = pname == GL_LINK_STATUS       ? d.linkStatus
                 : pname == GL_INFO_LOG_LENGTH ? GLint(d.infoLog.size())
                 : other != d.programIntegers.end() ? other->second
                                                    : 0;
    };
    gl.glGetShaderInfoLog = [](GLuint, GLsizei size, GLsizei*, GLchar* log) {
        FakeGLDriver::Current().infoLog.copy(log, size_t(size));
    };
    gl.glGetProgramInfoLog = [](GLuint, GLsizei size, GLsizei*, GLchar* log) {
        FakeGLDriver::Current().infoLog.copy(log, size_t(size));
    };
}

namespace
{
// Tries the table first and the exported names second. An entry the table leaves null falls
// through, so a name can still resolve to a marker address when the test lists it in exports, and
// otherwise gives null.
void* ResolveFrom(const GLEntryPointsGLES& fakes, const char* name)
{
    const std::string wanted = name;
// Expands to one comparison per row of the entry point list, so a new row is covered without a
// change here. The type and core columns are not used.
#define TOLVA_FAKE_LOOKUP(entry, type, core) \
    if (wanted == #entry && fakes.entry != nullptr) \
        return reinterpret_cast<void*>(fakes.entry);
    TOLVA_GLES_ENTRY_POINTS(TOLVA_FAKE_LOOKUP)
#undef TOLVA_FAKE_LOOKUP
    if (FakeGLDriver::Current().exports.count(wanted) != 0)
        return FakeExportAddress(wanted);
    return nullptr;
}
} // namespace

void* ResolveFakeGLEntryPoint(const char* name)
{
    // Built on the first call and shared by all tests after it. That works across driver resets
    // because the table holds functions and no driver state.
    static GLEntryPointsGLES fakes = [] {
        GLEntryPointsGLES table;
        InstallFakeGLBase(table);
        return table;
    }();
    return ResolveFrom(fakes, name);
}

void* ResolveAllFakeGLEntryPoints(const char* name)
{
    // A table of its own, so names beyond the base set resolve here while ResolveFakeGLEntryPoint
    // goes on without them.
    static GLEntryPointsGLES fakes = [] {
        GLEntryPointsGLES table;
        InstallFakeGL(table);
        return table;
    }();
    return ResolveFrom(fakes, name);
}
