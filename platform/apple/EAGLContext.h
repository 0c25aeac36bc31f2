#pragma once
// An OpenGL ES rendering context of a given API level (2 or 3), made over EGL on Mesa's
// surfaceless platform: no window or display server is needed. A windowed player sets the
// window's EGL surface first: contexts made after it are made on the window's EGL display with
// the surface's config, so that one of them can draw into the window and swap it (nothing is
// read back to show a frame). Create answers null when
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


// The EGL display, config and surface of a window (EGL handles).
struct EGLWindowTarget
{
    void* display = nullptr;
    void* config = nullptr;
    void* surface = nullptr;
};

class EAGLContext
{
public:
    // The window contexts are made for from now on; null goes back to the surfaceless display.
    // Main thread, before the contexts are made and after they are all gone.
    static void SetWindowTarget(const EGLWindowTarget* target);
    // The window set, or null.
    static const EGLWindowTarget* GetWindowTarget();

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
    // The EGL display the context was made on.
    void* GetDisplay() const { return m_Display; }
    // Makes this context current on the calling thread; false when EGL refuses.
    bool MakeCurrent();
    // Makes this context current drawing into the window set (framebuffer 0 is then the
    // window's back buffer), and swaps the window's buffers; false without a window on this
    // context's display or when EGL refuses. MakeCurrent goes back to drawing into nothing.
    bool MakeCurrentOnWindow();
    bool SwapWindowBuffers();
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
