/*
 * Holds the one process-wide ShaderPassContext behind an atomic pointer. GetDefaultPassContext
 * reads it without a lock and has it created when absent, while the mutex serialises creation and
 * destruction. References handed out are valid until DestroyShaderPassContext.
 */
#include "gfx/shaderprops/ShaderPassContext.h"

#include <atomic>

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"

namespace
{
std::atomic<ShaderPassContext*> gContext{nullptr};

Mutex& ContextMutex()
{
    static Mutex mutex;
    return mutex;
}
}

void CreateShaderPassContext()
{
    Mutex::AutoLock lock(ContextMutex());
    // Checked under the mutex, so two threads that both found no context still make just one.
    if (gContext.load(std::memory_order_acquire) == nullptr)
        gContext.store(TOLVA_NEW_ALIGNED(ShaderPassContext, kMemShader, 16)(), std::memory_order_release);
}

void DestroyShaderPassContext()
{
    Mutex::AutoLock lock(ContextMutex());
    ShaderPassContext* context = gContext.exchange(nullptr, std::memory_order_acq_rel);
    if (context != nullptr)
        DeleteLabelled(context, kMemShader);
}

ShaderPassContext& GetDefaultPassContext()
{
    ShaderPassContext* context = gContext.load(std::memory_order_acquire);
    if (context == nullptr)
    {
        CreateShaderPassContext();
        context = gContext.load(std::memory_order_acquire);
    }
    return *context;
}
