// GL error checks and debug labels. GL errors are not checked after ordinary calls: the error
// queue is drained and reported only at chosen points (around native plug-in events).
#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// Errors reported per check before the check gives up and leaves the rest queued.
constexpr int kMaxReportedErrors = 10;
}

// The returned strings are literals, so callers must not free them. Codes not listed give "Unknown
// error", never null.
const char* GetGLErrorText(uint32_t code)
{
    switch (code)
    {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM: enum argument out of range";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE: Numeric argument out of range";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION: Operation illegal in current state";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
        default: return "Unknown error";
    }
}

// The file and line are the caller's, so the log entry points at the check that found the error. A
// null prefix logs the text alone.
void LogGLError(const char* prefix, const char* text, const char* file, int line)
{
    if (prefix != nullptr)
    {
        const core::string message = FormatToString("%s: %s", prefix, text);
        LogMessage(message.c_str(), 0, file, line, kLogAssert);
    }
    else
    {
        LogMessage(text, 0, file, line, kLogAssert);
    }
}

// Returns true only if no error was waiting. One glGetError call takes one error off, hence the
// loop: with two queued, both are logged, the third call gets GL_NO_ERROR and the result is false.
bool GLWrapperGLES::CheckErrors(const char* prefix, const char* file, int line)
{
    // Without the entry point nothing can be queried, which counts as no errors.
    if (gl.glGetError == nullptr)
        return true;
    int reported = 0;
    for (;;)
    {
        const GLenum code = gl.glGetError();
        if (code == GL_NO_ERROR)
            return reported == 0;
        LogGLError(prefix, GetGLErrorText(code), file, line);
        ++reported;
        // The cap keeps the loop finite when a context returns errors endlessly, as a lost one
        // can.
        if (reported > kMaxReportedErrors)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            return false;
        }
    }
}

void GLWrapperGLES::DebugMessenger::Insert(const char* text) const
{
    if (!GetGraphicsCaps().gles.hasKHRDebug)
        return;
    // A length of -1 tells GL that the text is null-terminated.
    wrapper->gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, text);
}

void GLWrapperGLES::InsertDebugMessage(const char* text)
{
    m_DebugMessenger->Insert(text);
}

void GLWrapperGLES::SetObjectLabel(int32_t kind, uint32_t name, const char* label)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    if (!gles.hasDebugLabels)
        return;
    // The kind indexes the table unchecked, so it must be below kGLLabelKindCount.
    const uint32_t identifier = m_Tables->GetLabelIdentifier(kind);
    // The two extensions mark a null-terminated label differently: -1 for KHR, 0 for EXT. Swapping
    // them would break the call.
    if (gles.hasKHRDebug)
        gl.glObjectLabel(identifier, name, -1, label);
    else
        gl.glLabelObjectEXT(identifier, name, 0, label);
}

void GLWrapperGLES::GetObjectLabel(int32_t kind, uint32_t name, int32_t bufferSize, int32_t* length, char* text)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    // Without label support, length and text are left untouched, so callers should initialise them
    // before reading.
    if (!gles.hasDebugLabels)
        return;
    const uint32_t identifier = m_Tables->GetLabelIdentifier(kind);
    if (gles.hasKHRDebug)
        gl.glGetObjectLabel(identifier, name, bufferSize, length, text);
    else
        gl.glGetObjectLabelEXT(identifier, name, bufferSize, length, text);
}
