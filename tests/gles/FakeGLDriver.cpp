#include "gles/FakeGLDriver.h"

#include <memory>
#include <sstream>

namespace
{
std::unique_ptr<FakeGLDriver> gDriver;
std::string gJoinedExtensions;

template <typename T>
void Append(std::ostringstream& out, T value)
{
    if constexpr (std::is_pointer_v<T>)
        out << reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_floating_point_v<T>)
        out << value;
    else if constexpr (std::is_same_v<T, GLuint> || std::is_same_v<T, GLenum>)
        out << (value == 0xFFFFFFFFu ? std::string("-1") : std::to_string(value));
    else
        out << int64_t(value);
}

template <typename... A>
void Record(const char* name, A... args)
{
    std::ostringstream out;
    out << name << "(";
    int i = 0;
    ((out << (i++ ? "," : ""), Append(out, args)), ...);
    out << ")";
    FakeGLDriver::Current().calls.push_back(out.str());
}

#define FAKE(name, params, ...) \
    gl.name = [] params { Record(#name, ##__VA_ARGS__); }
} // namespace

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

FakeGLDriver& FakeGLDriver::Current()
{
    if (gDriver == nullptr)
        gDriver.reset(new FakeGLDriver());
    return *gDriver;
}

FakeGLDriver& ResetFakeGLDriver()
{
    gDriver.reset(new FakeGLDriver());
    return *gDriver;
}

std::string FakeGLDriver::Log() const
{
    std::string out;
    for (const std::string& call : calls)
        out += (out.empty() ? "" : " ") + call;
    return out;
}

void* FakeExportAddress(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<char>> markers;
    std::unique_ptr<char>& marker = markers[name];
    if (marker == nullptr)
        marker.reset(new char(0));
    return marker.get();
}

namespace
{
const GLubyte* GL_APIENTRY FakeGetString(GLenum name)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    switch (name)
    {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>(d.vendor.c_str());
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>(d.renderer.c_str());
    case GL_VERSION: return reinterpret_cast<const GLubyte*>(d.version.c_str());
    case GL_EXTENSIONS:
        if (!d.extensionString.empty())
            return reinterpret_cast<const GLubyte*>(d.extensionString.c_str());
        gJoinedExtensions.clear();
        for (const std::string& e : d.extensions)
            gJoinedExtensions += (gJoinedExtensions.empty() ? "" : " ") + e;
        return reinterpret_cast<const GLubyte*>(gJoinedExtensions.c_str());
    default: return nullptr;
    }
}

const GLubyte* GL_APIENTRY FakeGetStringi(GLenum name, GLuint index)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    if (name != GL_EXTENSIONS || index >= d.extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(d.extensions[index].c_str());
}

void GL_APIENTRY FakeGetIntegerv(GLenum pname, GLint* value)
{
    FakeGLDriver& d = FakeGLDriver::Current();
    d.queriedIntegers.push_back(pname);
    if (pname == GL_NUM_EXTENSIONS)
    {
        *value = GLint(d.extensions.size());
        return;
    }
    auto it = d.integers.find(pname);
    *value = it != d.integers.end() ? it->second : 0;
}
} // namespace

void InstallFakeGL(GLEntryPointsGLES& gl)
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
        static GLuint next = 100;
        Record("glGenFramebuffers", n);
        names[0] = next++;
    };
    gl.glGenVertexArrays = [](GLsizei n, GLuint* names) {
        static GLuint next = 200;
        Record("glGenVertexArrays", n);
        names[0] = next++;
    };
}

void* ResolveFakeGLEntryPoint(const char* name)
{
    static GLEntryPointsGLES fakes = [] {
        GLEntryPointsGLES table;
        InstallFakeGL(table);
        return table;
    }();
    const std::string wanted = name;
#define TOLVA_FAKE_LOOKUP(entry, type, core) \
    if (wanted == #entry && fakes.entry != nullptr) \
        return reinterpret_cast<void*>(fakes.entry);
    TOLVA_GLES_ENTRY_POINTS(TOLVA_FAKE_LOOKUP)
#undef TOLVA_FAKE_LOOKUP
    if (FakeGLDriver::Current().exports.count(wanted) != 0)
        return FakeExportAddress(wanted);
    return nullptr;
}
