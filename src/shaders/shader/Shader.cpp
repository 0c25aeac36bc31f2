/*
 * Turns the parsed form of a loaded shader into the run-time form rendering uses, and keeps one
 * shared default form for shaders that cannot build their own. A read fills m_Asset,
 * AwakeAfterRead marks the shader, and AwakeAfterLoad builds on that mark, drops the parsed data
 * and looks up the shadow-caster pass. The default form comes from the built-in error shader and
 * belongs to gDefaultRuntime, so code that frees or replaces a form compares against that pointer
 * first. Release and re-check requests wait in two ID lists until FlushPendingRuntimeChanges. The
 * service classes near the end connect all this to the run time, the player loop and graphics
 * start and shutdown.
 */
#include "shaders/shader/Shader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConvertingReader.h"
#include "serialize/transfer/TransferPPtrRemapper.h"
#include "serialize/transfer/TransferStreamReader.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/services/ShaderServices.h"
#include "shaders/variants/ShaderVariantCollection.h"
#include "shaders/material/Material.h"
#include "shaders/programs/GpuProgramLoading.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderTimeValues.h"
#include "shaders/scriptmapper/ScriptMapper.h"

namespace
{
// Both built-in shader pointers are plain caches. The destructor clears them when the shader they
// point at goes, so they cannot outlast it.
Shader* gErrorShader = nullptr;
Shader* gClearShader = nullptr;
// Owner of the shared form. Many shaders may point at it, the error shader included, but it is
// freed only through this pointer, in ReplaceDefaultRuntime or ReleaseDefaultRuntime.
RuntimeShader* gDefaultRuntime = nullptr;
bool gGlobalMaximumLODInitialized = false;
// While false, AwakeAfterLoad stops before building, so the parsed form and program data stay in
// m_Asset.
bool gBuildRuntimeForms = true;
// Instance IDs rather than pointers, so a shader destroyed while queued is found missing at the
// flush instead of being followed. A list exists from its first queued ID until it is freed.
dynamic_array<int32_t>* gPendingRelease = nullptr;
dynamic_array<int32_t>* gPendingRevalidation = nullptr;

// Takes the pointer by reference so that the list made on first use is stored back in the caller's
// global.
dynamic_array<int32_t>& PendingList(dynamic_array<int32_t>*& list)
{
    if (list == nullptr)
        list = TOLVA_NEW(dynamic_array<int32_t>, kMemShader)(kMemShader);
    return *list;
}

void FreeList(dynamic_array<int32_t>*& list)
{
    if (list == nullptr)
        return;
    DeleteLabelled(list, kMemShader);
    list = nullptr;
}

void InitializeGlobalMaximumLOD()
{
    if (gGlobalMaximumLODInitialized)
        return;
    // This is the largest int32 value, so no LOD a shader can state in 32 bits lies above the
    // limit. The flag keeps later calls from overwriting a limit set since.
    SetGlobalMaximumShaderLOD(2147483647);
    gGlobalMaximumLODInitialized = true;
}

// The built-in shaders are loaded only for a device that makes programs: without one (no
// device, or the null device) they could not build and would only report that.
Shader* LoadBuiltinShader(const char* path)
{
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Shader>(), path);
    // The type is checked before the cast, so a resource of another class gives null just as a
    // missing one does.
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

Shader* LookUpShader(int32_t instanceID)
{
    // ID 0 means no object and is answered without a lookup. The queue functions rely on this,
    // since they store 0 for a null shader.
    Object* object = instanceID != 0 ? PPtrToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

// The new error shader's form becomes the shared default; shaders on the old one move over
// and the old one is freed.
void ReplaceDefaultRuntime(RuntimeShader* runtime)
{
    RuntimeShader* old = gDefaultRuntime;
    // The new default is set before the shaders move. The error shader already points at the new
    // form, so the loop passes over it, and from here ReleaseOwnRuntime treats that form as shared
    // and leaves it alone.
    gDefaultRuntime = runtime;
    if (old == nullptr || old == runtime)
        return;
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    // Each shader on the old form must move before it is freed. One left behind would hold a
    // dangling pointer that no longer equals gDefaultRuntime, and would later delete it as its
    // own.
    for (Object* object : shaders)
        static_cast<Shader*>(object)->ReplaceRuntimeIfShared(old, runtime);
    DeleteLabelled(old, kMemShader);
}

std::vector<int32_t> ToDependencyIDs(const std::vector<ShaderDependencyReference>& dependencies)
{
    std::vector<int32_t> ids;
    ids.reserve(dependencies.size());
    for (const ShaderDependencyReference& reference : dependencies)
        ids.push_back(reference.GetInstanceID());
    return ids;
}
} // namespace

void Shader::RegisterClass()
{
    ObjectClassDescription description{"Shader", "", kShaderClassID, false, false, nullptr, nullptr, nullptr};
    RegisterObjectClass<Shader>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Shader)

Shader::Shader(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    if (gDefaultRuntime == nullptr)
        InitializeGlobalMaximumLOD();
    // A new shader starts on the shared form, which is null until the error shader has been
    // loaded.
    m_RuntimeShader = gDefaultRuntime;
    // Off the main thread the shadow-caster search is left out. For a shader that is then read,
    // AwakeAfterRead clears the form and AwakeAfterLoad runs PostLoad after building.
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    if (gErrorShader == this)
        gErrorShader = nullptr;
    if (gClearShader == this)
        gClearShader = nullptr;
    // After MainThreadCleanup this does nothing more, because the pointer is by then null or the
    // default form.
    ReleaseOwnRuntime();
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The asset's fields follow the name directly.
    m_Asset.Transfer(transfer);
    // An earlier build may have destroyed the parsed form and cleared the flag. A new read fills
    // the form again, so the flag has to follow or the next build would ignore it.
    if constexpr (TransferFunction::kIsReading)
        m_HasParsedForm = true;
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Shader)

void Shader::ReleaseOwnRuntime()
{
    // Deletes only a form this shader owns. A pointer to the default form is left as it is, so a
    // caller that wants null afterwards must set it itself, as CreateRuntimeFromParsedForm does.
    if (m_RuntimeShader != nullptr && m_RuntimeShader != gDefaultRuntime)
        DeleteLabelled(m_RuntimeShader, kMemShader);
    if (m_RuntimeShader != gDefaultRuntime)
        m_RuntimeShader = nullptr;
}

void Shader::DestroyParsedForm()
{
    if (!m_HasParsedForm)
        return;
    SerializedShader empty;
    // Swapping with an empty local hands the old contents to that local, which frees them on
    // return. The member stays a valid, empty form.
    std::swap(m_Asset.m_ParsedForm, empty);
    m_HasParsedForm = false;
}

SerializedShader& Shader::GetParsedFormForWriting()
{
    // Handing out the form also marks it present, so a form filled in by hand is used by the next
    // build.
    m_HasParsedForm = true;
    return m_Asset.m_ParsedForm;
}

void Shader::MainThreadCleanup()
{
    // Materials must not be repointed at the shader that is going.
    if (gErrorShader == this)
        gErrorShader = nullptr;
    ReleaseOwnRuntime();
    // The pass pointer leads into the run-time form released just above, so it is dropped together
    // with it.
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    DestroyParsedForm();
    Material::ClearShaderReferences(this);
    Super::MainThreadCleanup();
}

void Shader::PostLoad()
{
    if (m_RuntimeShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    m_RuntimeShader->PostLoad(this);
    // Caches the first shadow-caster pass of the whole shader, which GetShadowCasterPassToUse
    // falls back on. It has to be searched again whenever m_RuntimeShader changes.
    m_ShadowCasterPass = FindShadowCasterPass(m_RuntimeShader, m_ShadowCasterPassIndex);
}

void Shader::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (!gBuildRuntimeForms)
        return;
    // Builds when a read set the mark or when there is no form at all. A shader created in code
    // while a default form exists has neither condition and stays on the default.
    if (!m_ParsePending && m_RuntimeShader != nullptr)
        return;
    CreateRuntimeFromParsedForm();
    PostLoad();
}

void Shader::AwakeAfterRead()
{
    // A shader that already has its own form keeps it and is not marked. Before any default exists
    // both pointers are null, so a freshly read shader passes this test and is marked.
    if (m_RuntimeShader != gDefaultRuntime)
        return;
    m_RuntimeShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_ParsePending = true;
}

void Shader::CreateRuntimeFromParsedForm()
{
    m_ParsePending = false;
    ReleaseOwnRuntime();
    // ReleaseOwnRuntime leaves a default pointer in place, so it is cleared here. While the build
    // runs, GetRuntimeShader answers null rather than the shared form.
    m_RuntimeShader = nullptr;

    RuntimeShader* built = nullptr;
    if (m_HasParsedForm)
    {
        // The name in the parsed form replaces the object's name, unless it is empty. It is set
        // before the build so that the warning below prints it.
        if (!m_Asset.m_ParsedForm.m_Name.empty())
            SetName(m_Asset.m_ParsedForm.m_Name.c_str());
        const std::vector<int32_t> ids = ToDependencyIDs(m_Asset.m_Dependencies);
        ShaderDependencyList dependencies(kMemTempAlloc);
        dependencies.assign(ids.begin(), ids.end());
        built = CreateRuntimeShaderOrReport(m_Asset.m_ParsedForm, dependencies, m_Asset.m_ShaderIsBaked, this);
    }

    // The parsed form and program data serve one build only. Afterwards GetParsedForm answers null
    // and GetSubProgramBlob answers false, and another build without a new read or a form written
    // by hand ends on the default form.
    DestroyParsedForm();
    m_Asset.m_ProgramData.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;

    if (built == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", GetName());
        m_RuntimeShader = gDefaultRuntime;
    }
    else
    {
        m_RuntimeShader = built;
    }
}

bool Shader::IsSupported() const
{
    // Compares pointers only. The error shader's own form is the default, so once installed it
    // counts as unsupported too, as does a shader without a form while no default exists.
    return m_RuntimeShader != gDefaultRuntime;
}

int32_t Shader::GetActiveSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->GetActiveSubShaderIndex() : 0;
}

ShaderPass* Shader::GetShadowCasterPassToUse(int32_t subShaderIndex, int32_t& outPassIndex) const
{
    outPassIndex = 0;
    // The index is checked here, so a negative or too large one gives null and pass index 0
    // instead of reaching GetSubShader.
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    SubShader& subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader.CastsShadows())
        return nullptr;
    // The sub-shader's own caster pass comes first. An index outside its passes, such as 2 with
    // two passes, means it has none to use.
    const int32_t own = subShader.GetShadowCasterPass();
    if (own >= 0 && own < subShader.GetPassCount())
    {
        outPassIndex = own;
        return &subShader.GetPass(own);
    }
    // The fallback may come from a different sub-shader, so outPassIndex counts within the
    // sub-shader that holds the returned pass, not within subShaderIndex. Without any caster pass
    // this gives null and 0.
    outPassIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

int32_t Shader::GetSubShaderIndexWithTag(ShaderTagID tag, ShaderTagID value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int32_t i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        if (m_RuntimeShader->GetSubShader(i).GetTag(tag) == value)
            return i;
    }
    return -1;
}

bool Shader::GetSubProgramBlob(uint32_t index, const uint8_t*& outData, size_t& outLength) const
{
    outData = nullptr;
    outLength = 0;
    const dynamic_array<uint8_t>& data = m_Asset.m_ProgramData;
    // The record count takes the first four bytes, so shorter data, including the empty data left
    // after a build, holds no records.
    if (data.size() < 4)
        return false;
    uint32_t count = 0;
    std::memcpy(&count, data.data(), 4);
    // An index past the count is an ordinary miss and is not logged. With a count of 3, indices 0
    // to 2 go on and 3 stops here.
    if (index >= count)
        return false;
    if (!FindSubProgramBlob(data.data(), data.size(), index, outData, outLength))
    {
        // The outputs are reset because the search may have written to them before it failed, and
        // callers are promised null and 0.
        outData = nullptr;
        outLength = 0;
        if (!m_BadProgramDataLogged)
        {
            m_BadProgramDataLogged = true;
            char message[256];
            snprintf(message, sizeof(message), "Shader '%s' has a program record %u that does not fit its %u bytes of program data",
                     GetName(), index, uint32_t(data.size()));
            LogMessage(message, 0, "", __LINE__, kLogError, GetInstanceID());
        }
        return false;
    }
    return true;
}

ShaderPropertySheet* Shader::CreateDefaultPropertySheet(MemLabelId label) const
{
    // Without a run-time form the caller still gets a sheet to own, one made without any defaults.
    if (m_RuntimeShader == nullptr)
        return TOLVA_NEW(ShaderPropertySheet, label)(label);
    return TOLVA_NEW(ShaderPropertySheet, label)(label, m_RuntimeShader->GetDefaultProperties());
}

// ---- Built-in shaders

Shader* Shader::GetErrorShader()
{
    if (gErrorShader != nullptr)
        return gErrorShader;
    // A failed load leaves the pointer null, so the next call tries again instead of remembering
    // the failure.
    gErrorShader = LoadBuiltinShader(kErrorShaderPath);
    if (gErrorShader != nullptr)
    {
        // The first successful load makes the error shader's form the shared default. If its own
        // build failed it sits on the current default already, and there is nothing to install.
        if (gErrorShader->m_RuntimeShader != gDefaultRuntime)
            ReplaceDefaultRuntime(gErrorShader->m_RuntimeShader);
    }
    return gErrorShader;
}

Shader* Shader::GetErrorShaderIfLoaded()
{
    return gErrorShader;
}

Shader* Shader::GetClearShader()
{
    if (gClearShader == nullptr)
        gClearShader = LoadBuiltinShader(kClearShaderPath);
    return gClearShader;
}

void Shader::SetBuildRuntimeForms(bool build)
{
    gBuildRuntimeForms = build;
}

RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return gDefaultRuntime;
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

// ---- Deferred run-time changes

void Shader::QueueRuntimeRelease(Shader* shader)
{
    QueueRuntimeReleaseByID(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueRuntimeRevalidation(Shader* shader)
{
    QueueRuntimeRevalidationByID(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueRuntimeReleaseByID(int32_t instanceID)
{
    // Nothing is looked up or released here. The same ID may be queued twice, since the flush
    // skips a shader that is already on the default form.
    PendingList(gPendingRelease).push_back(instanceID);
}

void Shader::QueueRuntimeRevalidationByID(int32_t instanceID)
{
    PendingList(gPendingRevalidation).push_back(instanceID);
}

size_t Shader::GetPendingReleaseCount()
{
    return gPendingRelease != nullptr ? gPendingRelease->size() : 0;
}

size_t Shader::GetPendingRevalidationCount()
{
    return gPendingRevalidation != nullptr ? gPendingRevalidation->size() : 0;
}

void Shader::FreePendingLists()
{
    FreeList(gPendingRelease);
    FreeList(gPendingRevalidation);
}

void Shader::FlushPendingRuntimeChanges()
{
    if (GetPendingReleaseCount() == 0 && GetPendingRevalidationCount() == 0)
        return;

    if (gPendingRevalidation != nullptr)
    {
        // Moved out first: the run time may queue more while a shader is examined.
        dynamic_array<int32_t> recheck(kMemShader);
        recheck.swap(*gPendingRevalidation);
        // With the list freed, an ID queued during the loop starts a new list that waits for the
        // next flush, so one flush cannot go round endlessly.
        FreeList(gPendingRevalidation);
        for (int32_t id : recheck)
        {
            Shader* shader = LookUpShader(id);
            // The default form is skipped because it is shared, and removing sub-shaders from it
            // for one shader would change all the others on it.
            if (shader == nullptr || shader->m_RuntimeShader == nullptr || shader->m_RuntimeShader == gDefaultRuntime)
                continue;
            shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
            // Removing sub-shaders can take the cached pass with them, so it is searched again. A
            // shader that had no caster pass cannot gain one by removal.
            if (shader->m_ShadowCasterPass != nullptr)
                shader->m_ShadowCasterPass = FindShadowCasterPass(shader->m_RuntimeShader, shader->m_ShadowCasterPassIndex);
            // The release list is worked off after this loop, so a shader that goes from two
            // sub-shaders to none here moves to the default form in this same call.
            if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
                QueueRuntimeReleaseByID(id);
        }
    }

    if (gPendingRelease != nullptr)
    {
        for (size_t i = 0; i < gPendingRelease->size(); ++i)
        {
            Shader* shader = LookUpShader((*gPendingRelease)[i]);
            if (shader == nullptr || shader->m_RuntimeShader == gDefaultRuntime)
                continue;
            shader->ReleaseOwnRuntime();
            // ReleaseOwnRuntime has left the pointer null, so the shader takes the default form,
            // which may itself be null. A second entry for the same ID then stops at the test
            // above.
            shader->m_RuntimeShader = gDefaultRuntime;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
        FreeList(gPendingRelease);
    }

    // Runs whenever either list had an entry, even if every ID was 0 or no longer found.
    Material::ClearShaderReferences(nullptr);
}

// ---- Graphics shutdown

void Shader::ReleaseDefaultRuntime()
{
    if (gDefaultRuntime == nullptr)
        return;
    RuntimeShader* runtime = gDefaultRuntime;
    // Every shader still pointing at the default form forgets it before it goes.
    std::vector<Object*> shaders;
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_RuntimeShader == runtime)
        {
            // This must happen before gDefaultRuntime becomes null. A pointer left here would no
            // longer compare equal to the default, and ReleaseOwnRuntime would delete the freed
            // form a second time.
            shader->m_RuntimeShader = nullptr;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
    }
    gDefaultRuntime = nullptr;
    DeleteLabelled(runtime, kMemShader);
}

void Shader::CleanupDefaultShaders()
{
    ReleaseDefaultRuntime();
    // Resetting the flag lets the next graphics start set the LOD limit again.
    gGlobalMaximumLODInitialized = false;
    gClearShader = nullptr;
}

ShaderPass* FindShadowCasterPass(RuntimeShader* runtime, int32_t& outIndex)
{
    outIndex = 0;
    if (runtime == nullptr)
        return nullptr;
    for (int32_t s = 0; s < runtime->GetSubShaderCount(); ++s)
    {
        SubShader& subShader = runtime->GetSubShader(s);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderPass& pass = subShader.GetPass(p);
            if (pass.GetTag(kShaderTagLightMode) == kShaderTagShadowCaster)
            {
                // The index counts within the sub-shader, not over the whole shader. If sub-shader
                // 0 has two passes without the tag and the second pass of sub-shader 1 has it, the
                // answer is 1, not 3.
                outIndex = p;
                return &pass;
            }
        }
    }
    return nullptr;
}

// ---- Services

namespace
{
class ShaderObjectRuntimeServices : public ShaderRuntimeServices
{
public:
    ShaderObject* FindShaderByName(const core::string& name) override
    {
        ScriptMapper* mapper = GetScriptMapper();
        return mapper != nullptr ? mapper->FindShader(name.c_str()) : nullptr;
    }
    ShaderObject* FindShaderByInstanceID(int32_t id) override
    {
        Shader* shader = LookUpShader(id);
        return shader;
    }
    ShaderObject* GetErrorShader() override { return Shader::GetErrorShader(); }
    void QueueShaderRevalidation(int32_t id) override { Shader::QueueRuntimeRevalidationByID(id); }
    // Replacement goes through the release list, so the shader keeps its current form until the
    // next flush puts it on the default.
    void QueueShaderReplacement(int32_t id) override { Shader::QueueRuntimeReleaseByID(id); }
};

class ShaderObjectPlayerServices : public NullShaderServices
{
public:
    // The flush deletes run-time forms, and requests made through the run-time services above wait
    // for this call from the player.
    void ProcessQueuedShaderReloads() override { Shader::FlushPendingRuntimeChanges(); }
    void WarmUpPreloadedShaders() override { WarmUpPreloadedShaderCollections(); }
    void SetBuiltinTimeShaderParams(float time) override { SetShaderTimeValues(time); }
};

// The service setters are given the addresses of these objects, so they need static storage.
ShaderObjectRuntimeServices gRuntimeServices;
ShaderObjectPlayerServices gPlayerServices;
bool gServicesInstalled = false;

// The error shader before any other shader is built; the clear shader with it, so a missing
// or broken built-in file shows at start-up rather than at the first clear.
void LoadErrorShaderAfterGraphics()
{
    // Graphics start sets the level once even when no shader is built (the null device).
    InitializeGlobalMaximumLOD();
    Shader::GetErrorShader();
    Shader::GetClearShader();
}
void CleanupShadersAtGraphicsShutdown()
{
    Shader::CleanupDefaultShaders();
}
} // namespace

void InstallShaderObjectServices()
{
    if (gServicesInstalled)
        return;
    gServicesInstalled = true;
    SetShaderRuntimeServices(&gRuntimeServices);
    SetShaderServices(&gPlayerServices);
    CallbackArray& graphics = GlobalCallbacks::Get().engineGraphicsInitialized;
    // The flag guards against a second install, and this test also keeps a callback that is
    // already in the array from being added twice.
    if (!graphics.IsRegistered(&LoadErrorShaderAfterGraphics))
        graphics.Register(&LoadErrorShaderAfterGraphics);
    CallbackArray& shutdown = GlobalCallbacks::Get().afterShutdownObjectsDestroyed;
    if (!shutdown.IsRegistered(&CleanupShadersAtGraphicsShutdown))
        shutdown.Register(&CleanupShadersAtGraphicsShutdown);
}

void UninstallShaderObjectServices()
{
    if (!gServicesInstalled)
        return;
    gServicesInstalled = false;
    SetShaderRuntimeServices(nullptr);
    SetShaderServices(nullptr);
    GlobalCallbacks::Get().engineGraphicsInitialized.Unregister(&LoadErrorShaderAfterGraphics);
    GlobalCallbacks::Get().afterShutdownObjectsDestroyed.Unregister(&CleanupShadersAtGraphicsShutdown);
}

void Shader::ReplaceRuntimeIfShared(RuntimeShader* from, RuntimeShader* to)
{
    // Shaders with their own form, or already on the new one, are left alone, so the caller can
    // offer the change to every shader it finds.
    if (m_RuntimeShader != from)
        return;
    m_RuntimeShader = to;
    // The cached shadow-caster pass still points into the old form, which the caller is about to
    // free, so it is looked up again in the new one.
    PostLoad();
}
