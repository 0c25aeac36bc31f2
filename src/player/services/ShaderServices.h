#pragma once
// What the player asks of the shaders: the frame-end pass over the shaders queued during the
// frame, and before the first scene the warm-up of the shader collections the graphics
// settings preload, and the built-in time values. The shader library installs itself; until then nothing is queued or
// preloaded.
class ShaderServices
{
public:
    virtual ~ShaderServices() = default;
    // Reloads the programs of shaders queued for reloading, then releases the compiled data
    // of those queued for unloading.
    virtual void ProcessQueuedShaderReloads() = 0;
    // Prepares each shader collection the graphics settings list for preloading, each once.
    virtual void WarmUpPreloadedShaders() = 0;
    // Writes the built-in time vectors the shaders read for the given time (seconds; negative
    // means the time manager's current time); the graphics start-up does it once, before any
    // frame has run, and the time step of every frame after the time update.
    virtual void SetBuiltinTimeShaderParams(float time) = 0;
};

class NullShaderServices : public ShaderServices
{
public:
    void ProcessQueuedShaderReloads() override {}
    void WarmUpPreloadedShaders() override {}
    void SetBuiltinTimeShaderParams(float) override {}
};

ShaderServices& GetShaderServices();
// Null restores the Null shaders.
void SetShaderServices(ShaderServices* services);
