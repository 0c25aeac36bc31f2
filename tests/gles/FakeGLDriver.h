#pragma once
// A recording GL driver for the GL layer's tests: driver strings, an extension list and
// integer answers to fake, and a log of every call the fakes receive.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gles/GLWrapperGLES.h"

struct FakeGLDriver
{
    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake 1.0";
    std::vector<std::string> extensions;
    // glGetString(GL_EXTENSIONS) on level 1; empty: built from extensions.
    std::string extensionString;
    std::map<GLenum, GLint> integers;
    // Names the fake library exports besides the fakes (the loader finds a marker address).
    std::set<std::string> exports;
    std::vector<std::string> calls;
    std::vector<GLenum> queriedIntegers;
    // Pending errors glGetError hands out, first first.
    std::deque<GLenum> errors;
    // glGetTexParameteriv and glGetInternalformativ answers by parameter name.
    std::map<GLenum, GLint> textureParameters;
    std::map<GLenum, GLint> internalFormatAnswers;
    // Shader and program status and the info log both report.
    GLint compileStatus = GL_TRUE;
    GLint linkStatus = GL_TRUE;
    std::string infoLog;
    // Other glGetProgramiv answers by parameter name (0 for any not listed).
    std::map<GLenum, GLint> programIntegers;
    // Fences are numbered from 1 in the order made; those up to this number report signalled.
    uintptr_t fencesMade = 0;
    uintptr_t signalledFences = 0;
    // The bytes glMapBufferRange hands out.
    std::vector<unsigned char> mapped;
    // The bytes each glBufferData (with data) and glBufferSubData call received, in call order
    // since the last Clear.
    std::vector<std::vector<unsigned char>> uploads;
    // Vertex arrays that exist (glIsVertexArray answers from it; tests erase names to play a
    // platform that deleted them).
    std::set<GLuint> vertexArrays;

    FakeGLDriver();
    // The driver the fakes answer for; one at a time.
    static FakeGLDriver& Current();
    // Calls logged since the last Clear, joined by spaces.
    std::string Log() const;
    void Clear()
    {
        calls.clear();
        uploads.clear();
    }
};

// "name(a,b,...)" as the fakes log a call with integer arguments.
inline std::string GLCallText(const char* name, std::initializer_list<int64_t> args)
{
    std::string text = std::string(name) + "(";
    bool first = true;
    for (int64_t a : args)
    {
        text += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return text + ")";
}
// Calls logged since the last Clear that start with the prefix.
inline size_t CountGLCalls(const FakeGLDriver& driver, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& call : driver.calls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

// The loader's resolver over the current fake driver: the fakes by name, then a distinct
// marker address per exported name.
void* ResolveFakeGLEntryPoint(const char* name);
// The same over every fake of InstallFakeGL (a whole device over the fakes).
void* ResolveAllFakeGLEntryPoints(const char* name);
void* FakeExportAddress(const std::string& name);
// Puts the recording fakes into a table: the state and binding entries the wrapper and the
// detection call (the loader's resolver exports these), and with InstallFakeGL also the
// texture, draw, shader, error and label entries.
void InstallFakeGLBase(GLEntryPointsGLES& gl);
void InstallFakeGL(GLEntryPointsGLES& gl);
// Sets up a fresh driver with ES 3.0 answers.
FakeGLDriver& ResetFakeGLDriver();
