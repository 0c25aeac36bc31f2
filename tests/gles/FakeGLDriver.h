#pragma once
// A recording GL driver for the GL layer's tests: driver strings, an extension list and
// integer answers to fake, and a log of every call the fakes receive.
#include <deque>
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
    // Fences are numbered from 1 in the order made; those up to this number report signalled.
    uintptr_t fencesMade = 0;
    uintptr_t signalledFences = 0;
    // The bytes glMapBufferRange hands out.
    std::vector<unsigned char> mapped;

    FakeGLDriver();
    // The driver the fakes answer for; one at a time.
    static FakeGLDriver& Current();
    // Calls logged since the last Clear, joined by spaces.
    std::string Log() const;
    void Clear() { calls.clear(); }
};

// The loader's resolver over the current fake driver: the fakes by name, then a distinct
// marker address per exported name.
void* ResolveFakeGLEntryPoint(const char* name);
void* FakeExportAddress(const std::string& name);
// Puts the recording fakes into a table: the state and binding entries the wrapper and the
// detection call (the loader's resolver exports these), and with InstallFakeGL also the
// texture, draw, shader, error and label entries.
void InstallFakeGLBase(GLEntryPointsGLES& gl);
void InstallFakeGL(GLEntryPointsGLES& gl);
// Sets up a fresh driver with ES 3.0 answers.
FakeGLDriver& ResetFakeGLDriver();
