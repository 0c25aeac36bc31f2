#pragma once
// What the shader run time needs of the shader asset above it: a shader object's name,
// instance ID, run-time form and binary program data; finding shaders by name or instance
// ID; the built-in error shader; the lists of shaders to re-validate or replace; and, apart,
// the grab operations of grab passes. The shader asset installs the services and the texture
// side the grab operations at start-up; until then nothing is found, nothing is grabbed and
// nothing is queued.
#include <cstddef>
#include <cstdint>

#include "core/strings/String.h"

class RuntimeShader;
class ShaderPass;
struct PreparedGrabTable;
struct ShaderPassContext;

// A shader as the run time sees it (the shader asset implements it).
class ShaderObject
{
public:
    virtual const char* GetShaderName() const = 0;
    virtual int32_t GetShaderInstanceID() const = 0;
    // Null while the shader has no run-time form.
    virtual RuntimeShader* GetRuntimeShader() const = 0;
    // One sub-program record of the decompressed program data of the current platform.
    virtual bool FindBinaryShaderData(uint32_t blobIndex, const uint8_t*& data, size_t& size) const = 0;
    // A shader found for a use-pass or fallback that still needs parsing is parsed first.
    virtual bool NeedsParsing() const { return false; }
    virtual void ParseShader() {}
    // The pass a sub-shader's shadow casters draw with and its index: the sub-shader's own
    // shadow-caster pass; a shader object that knows a shader-wide caster pass gives that one
    // when the sub-shader has none. Null (index 0) when the sub-shader casts no shadows.
    virtual ShaderPass* GetShadowCasterPassToUse(int32_t subShaderIndex, int32_t& outPassIndex) const;

protected:
    ~ShaderObject() = default;
};

// "<unknown shader>" without a shader.
const char* GetShaderObjectName(const ShaderObject* shader);
int32_t GetShaderObjectInstanceID(const ShaderObject* shader);

class ShaderRuntimeServices
{
public:
    virtual ~ShaderRuntimeServices() = default;

    // The shader name map's lookup (legacy names translated).
    virtual ShaderObject* FindShaderByName(const core::string&) { return nullptr; }
    // A dependency's shader by instance ID (loaded when needed).
    virtual ShaderObject* FindShaderByInstanceID(int32_t) { return nullptr; }
    // The built-in error shader, whose first pass stands in for passes that cannot run.
    virtual ShaderObject* GetErrorShader() { return nullptr; }
    // Shaders whose unsupported subshaders are to be removed again, and shaders whose
    // run-time form is to be replaced by the error shader's.
    virtual void QueueShaderRevalidation(int32_t) {}
    virtual void QueueShaderReplacement(int32_t) {}
};

ShaderRuntimeServices& GetShaderRuntimeServices();
// Null restores the defaults; returns the previous services (null for the defaults).
ShaderRuntimeServices* SetShaderRuntimeServices(ShaderRuntimeServices* services);

// What a grab pass does when it is applied: bind the render loop's prepared grab texture, or
// grab the current camera's target now. The defaults bind nothing.
class ShaderGrabOperations
{
public:
    virtual ~ShaderGrabOperations() = default;
    virtual void BindPreparedGrab(ShaderPass&, ShaderPassContext&, const PreparedGrabTable&) {}
    virtual void GrabNow(ShaderPass&, ShaderPassContext&) {}
};

ShaderGrabOperations& GetShaderGrabOperations();
// Null restores the defaults; returns the previous operations (null for the defaults).
ShaderGrabOperations* SetShaderGrabOperations(ShaderGrabOperations* operations);
