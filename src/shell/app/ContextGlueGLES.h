#pragma once
// The OpenGL ES context glue the device reaches through the shell hook table. The master
// context is the one the shell made when it selected the rendering API (the source of every
// display context's shared objects); the current context is the main display's, cached here
// so a thread that released it can take it again.
#include <cstdint>

class EAGLContext;

// Takes the shell's selected-API context as the master and makes the main display's context
// current; answers whether a master context exists.
bool CreateMasterContextGLES(int32_t api);
EAGLContext* GetMasterContextGLES();
// Makes the cached current context current on the calling thread (the main display's when
// none is cached); false when there is none or EGL refuses.
bool AcquireContextGLES();
void ReleaseContextGLES();
// The context current on the calling thread, or null.
void* CurrentContextGLES();
bool IsDeviceStateValidGLES();
// This platform never loses its contexts: lost is always false.
bool CheckDeviceResetGLES(bool* lost);
// Forgets the master and the cached context (the shell's contexts are going).
void ResetContextGlueGLES();
