#pragma once
// What the player loop asks of the shaders: the frame-end pass over the shaders queued
// during the frame. The shader library installs itself; until then nothing is queued.
class ShaderServices
{
public:
    virtual ~ShaderServices() = default;
    // Reloads the programs of shaders queued for reloading, then releases the compiled data
    // of those queued for unloading.
    virtual void ProcessQueuedShaderReloads() = 0;
};

class NullShaderServices : public ShaderServices
{
public:
    void ProcessQueuedShaderReloads() override {}
};

ShaderServices& GetShaderServices();
// Null restores the Null shaders.
void SetShaderServices(ShaderServices* services);
