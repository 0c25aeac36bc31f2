#pragma once
// An OpenGL ES rendering context of a given API level (2 or 3), made over EGL on Mesa's
// surfaceless platform: no window or display server is needed. Create answers null when
// the machine cannot make a context of that level. The current context is per thread.
#include <memory>

class EAGLContext
{
public:
    enum API
    {
        kOpenGLES2 = 2,
        kOpenGLES3 = 3,
    };

    static std::unique_ptr<EAGLContext> Create(int api);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int GetAPI() const { return m_API; }
    // Makes this context current on the calling thread; false when EGL refuses.
    bool MakeCurrent();
    // Null: no context current.
    static bool ClearCurrent();
    static EAGLContext* GetCurrent();

private:
    EAGLContext(int api, void* display, void* context) : m_API(api), m_Display(display), m_Context(context) {}

    int m_API;
    void* m_Display;
    void* m_Context;
};
