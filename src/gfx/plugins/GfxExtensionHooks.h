#pragma once
// Engine-wide hook lists that embedder code may fill and that the shader and camera code
// consult: per-render hooks around each rendered stereo eye, compiler-extension claims on GPU
// program types, and the configure object that collects the keywords compiler-extension
// plug-ins reserve. Nothing in the engine fills them, so by default every hook does nothing
// and every query answers false. Main thread only.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"

typedef void (*RenderHookFunction)(int32_t phase, int32_t eye);
typedef bool (*RenderHookQueryFunction)(int32_t value, int32_t mode);

struct RenderHookEntry
{
    // The embedder's own record; not read here.
    void* owner = nullptr;
    RenderHookFunction hook = nullptr;
    RenderHookQueryFunction query = nullptr;
};

struct ProgramClaimEntry
{
    // The embedder's own data; not read here.
    void* owner = nullptr;
    void* data = nullptr;
    // Bit n claims GPU program type n.
    uint32_t programTypeMask = 0;
    uint32_t secondMask = 0;
};

// The object compiler-extension plug-ins configure.
class ITolvaShaderCompilerExtPluginConfigure
{
public:
    virtual ~ITolvaShaderCompilerExtPluginConfigure() = default;
    virtual void AddReservedKeyword(const char* keyword) = 0;
    virtual void AddMaskA(uint32_t mask) = 0;
    virtual void AddMaskB(uint32_t mask) = 0;
};

class TolvaShaderCompilerExtPluginConfigure : public ITolvaShaderCompilerExtPluginConfigure
{
public:
    // Sets the keyword's bit (a keyword refused at the keyword limit gets index 255); null
    // does nothing.
    void AddReservedKeyword(const char* keyword) override;
    void AddMaskA(uint32_t mask) override { maskA |= mask; }
    void AddMaskB(uint32_t mask) override { maskB |= mask; }

    ShaderKeywordSet reservedKeywords;
    uint32_t maskA = 0;
    uint32_t maskB = 0;
};

// Runtime initialisation makes the two lists and the configure object empty; clean-up frees them.
void CreateGfxExtensionHooks();
void DestroyGfxExtensionHooks();

void AddRenderHook(const RenderHookEntry& entry);
// Calls every entry's render hook with (phase, eye); the camera code calls it with phase 1
// before and 0 after each stereo eye.
void RunRenderHooks(int32_t phase, int32_t eye);
// How QueryRenderHooks folds the answers of the entries' query functions.
enum RenderHookQueryMode
{
    kRenderHookQueryNoneAgrees = 0,
    kRenderHookQueryAnyAgrees = 1,
    kRenderHookQueryAskOnly = 2,
};
// The question the camera asks before rendering both eyes in one pass: a hook that answers
// true wants to see every eye on its own, around its own RunRenderHooks calls.
inline constexpr int32_t kRenderHookQuerySinglePassOverride = 8;

// Empty list: false. Mode 0: true when no query answered true; mode 1: true when one did;
// mode 2: false after asking; other modes: false without asking.
bool QueryRenderHooks(int32_t value, int32_t mode);

void AddProgramClaim(const ProgramClaimEntry& entry);
bool AnyClaimsProgramType(int32_t programType);
bool AnyClaimsSecondMask(int32_t value);

TolvaShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();
// Whether the set shares a keyword with the reserved ones.
bool UsesReservedKeywords(const ShaderKeywordSet& keywords);
