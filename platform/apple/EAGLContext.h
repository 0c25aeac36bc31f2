#pragma once
// An OpenGL ES rendering context of a given API level (2 or 3), made over EGL on Mesa's
// surfaceless platform: no window or display server is needed. Create answers null when
// the machine cannot make a context of that level. A context made with another one shares
// its objects (textures, buffers, renderbuffers, programs; not framebuffers). The current
// context is per thread.
//
// A layer gives a renderbuffer its storage through the context (an RGBA8 renderbuffer of the
// layer's pixel size) and is shown by presenting that renderbuffer.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "apple/EAGLLayer.h"
#include "apple/RefCounted.h"


class EAGLContext
{
public:
    enum API
    {
        kOpenGLES2 = 2,
        kOpenGLES3 = 3,
    };

    // shareWith: a context whose objects the new one shares (null: none).
    static std::unique_ptr<EAGLContext> Create(int api, EAGLContext* shareWith = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int GetAPI() const { return m_API; }
    // The context this one shares its objects with (null when made alone).
    EAGLContext* GetShareContext() const { return m_Share; }
    // Makes this context current on the calling thread; false when EGL refuses.
    bool MakeCurrent();
    // Null: no context current.
    static bool ClearCurrent();
    static EAGLContext* GetCurrent();

    // With this context current: the renderbuffer bound to target (GL_RENDERBUFFER) gets the
    // layer's storage; a null layer takes it away. False for another target, without a
    // current context or when GL refuses.
    bool RenderbufferStorageFromDrawable(uint32_t target, CAEAGLLayer* layer);
    // Shows the renderbuffer bound to target: its layer counts the frame. False when the
    // bound renderbuffer has no layer storage.
    bool PresentRenderbuffer(uint32_t target);

private:
    EAGLContext(int api, void* display, void* context, EAGLContext* share)
        : m_API(api), m_Display(display), m_Context(context), m_Share(share)
    {
    }
    uint32_t BoundRenderbuffer() const;

    int m_API;
    void* m_Display;
    void* m_Context;
    EAGLContext* m_Share;
    // Renderbuffers whose storage is a layer.
    std::mutex m_Mutex;
    std::map<uint32_t, Retained<CAEAGLLayer>> m_Drawables;
};
