// Shaders and programs of the GL wrapper: compiling stages, checking compile and link results
// with the driver's logs, and creating, linking, detaching and deleting programs.
#include <vector>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
}

// Returns the shader name without looking at the compile status, so a failed compile still yields
// a name; CheckShader reads the result. The null length array tells GL that source is
// null-terminated.
uint32_t GLWrapperGLES::CompileShader(int32_t stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GetGLShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure the log is printed, the shader is deleted and the caller's variable becomes
// kGLNoName, so a failed name cannot be attached by mistake.
bool GLWrapperGLES::CheckShader(uint32_t& shader)
{
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // The spare zeroed byte keeps the text terminated for the %s below, whatever the driver
        // writes into the first length bytes.
        std::vector<char> log(size_t(length) + 1, '\0');
        gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
        PrintConsole("%s\n", log.data());
    }
    else
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    DeleteShader(shader);
    return false;
}

// Accepts 0 and kGLNoName without calling GL, and leaves kGLNoName in both cases, so a second call
// does nothing.
void GLWrapperGLES::DeleteShader(uint32_t& shader)
{
    if (shader != 0 && shader != kGLNoName)
        gl.glDeleteShader(shader);
    shader = kGLNoName;
}

// Attaches the stages but does not link: LinkProgram and then CheckProgram have to follow.
uint32_t GLWrapperGLES::CreateProgram(uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry, uint32_t fragment)
{
    const GLuint program = gl.glCreateProgram();
    // The hint only takes effect at the next link, so it is set here, before LinkProgram can run.
    if (GetGraphicsCaps().gles.hasProgramBinaryHint)
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        // A stage of 0 is absent, for example both tessellation stages and geometry in a plain
        // vertex and fragment program.
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

// Links at once, as compute has a single stage; only CheckProgram is left to the caller.
uint32_t GLWrapperGLES::CreateComputeProgram(uint32_t shader)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    return program;
}

void GLWrapperGLES::LinkProgram(uint32_t program)
{
    gl.glLinkProgram(program);
}

bool GLWrapperGLES::CheckProgram(uint32_t& program)
{
    GLint status = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        std::vector<char> log(size_t(length) + 1, '\0');
        gl.glGetProgramInfoLog(program, length, nullptr, log.data());
        ErrorStringMsg("-------- GLSL link error: %s\n\n", log.data());
    }
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

void GLWrapperGLES::DeleteProgram(uint32_t& program)
{
    if (program == 0 || program == kGLNoName)
        return;
    // GL keeps a program that is in use alive until it is replaced, so it is unbound first. The
    // cached name and tessellation flag are reset with it, or they would describe a program that
    // is gone.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = 0;
        m_CurrentProgramHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGLNoName;
}

// Takes the same stages as CreateProgram. A linked program keeps its executable after detaching,
// and a shader already marked for deletion is freed once nothing holds it.
void GLWrapperGLES::DetachShaders(uint32_t program, uint32_t vertex, uint32_t tessControl, uint32_t tessEvaluation, uint32_t geometry,
                                  uint32_t fragment)
{
    for (uint32_t shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (shader != 0)
            gl.glDetachShader(program, shader);
    }
}
