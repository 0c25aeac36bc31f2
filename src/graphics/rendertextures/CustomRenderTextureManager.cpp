/*
 * Keeps the lists of live custom render textures and, once per frame, brings each one up to date.
 * Calls from outside mostly just queue a texture; Update then rebuilds dependency links, refreshes
 * every texture's target, zones and second buffer, runs the initialisation lists and last the
 * update lists, sorted by dependency. The lists hold raw pointers, so a texture has to leave
 * through RemoveTexture before it dies, while materials, second buffers and links between textures
 * are held as instance IDs and resolved at each use. All drawing goes to the active render target,
 * which is saved before and restored after each texture.
 */
#include "graphics/rendertextures/CustomRenderTextureManager.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxStates.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/rendertextures/CustomRenderTexture.h"
#include "graphics/textures/CustomRenderTextureOrder.h"
#include "graphics/textures/TextureCopy.h"
#include "objects/base/Object.h"
#include "player/plugins/NativePlugins.h"
#include "shaders/material/Material.h"
#include "shaders/properties/TolvaPropertySheet.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr const char* kBlitShaderName = "Hidden/BlitCopy";
// Given to the objects the manager makes itself: the blit material and the second buffers.
constexpr uint32_t kCustomRenderTextureHideFlags = 0x3D;
// The initialisation mode that waits for a request.
constexpr int32_t kInitializeOnDemand = 1;

// The device callback is a plain function and reaches the manager only through this pointer, so it
// has to cope with null.
CustomRenderTextureManager* gCustomRenderTextureManager = nullptr;

// The IDs are looked up by the member initialisers, so constructing a new object is what refreshes
// them.
struct CustomRenderTextureProperties
{
    int32_t centers = GetPropertyID("CustomRenderTextureCenters");
    int32_t sizesAndRotations = GetPropertyID("CustomRenderTextureSizesAndRotations");
    int32_t primitiveIDs = GetPropertyID("CustomRenderTexturePrimitiveIDs");
    int32_t parameters = GetPropertyID("CustomRenderTextureParameters");
    int32_t info = GetPropertyID("_CustomRenderTextureInfo");
    int32_t self2D = GetPropertyID("_SelfTexture2D");
    int32_t self3D = GetPropertyID("_SelfTexture3D");
    int32_t selfCube = GetPropertyID("_SelfTextureCube");
    int32_t color = GetPropertyID("_Color");
    int32_t mainTex = GetPropertyID("_MainTex");
};

// Looked up again by every new manager: the name registry may have been remade since the last
// one, and stale IDs would name other properties.
CustomRenderTextureProperties& Properties()
{
    // Built on the first call; the manager's constructor assigns a fresh object over it, so
    // references handed out earlier see the new IDs too.
    static CustomRenderTextureProperties properties;
    return properties;
}

// Gives null for ID 0, for an ID that yields no object and for an object of another class. Callers
// keep bare IDs and test the result each time instead of tracking the object's lifetime.
template<class T>
T* ResolveID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? PPtrToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Materials carry no version number: their instance ID and property checksum stand for it.
uint64_t MaterialVersion(int32_t instanceID)
{
    // The ID fills the upper 32 bits and the checksum goes below it: ID 5 with checksum 0x10 gives
    // 0x0000000500000010. No material gives 0, which differs from the all-ones start value in the
    // texture, so a texture's first pass through UpdateTexture counts as a change even without
    // materials.
    Material* material = ResolveID<Material>(instanceID);
    return material != nullptr ? (uint64_t(uint32_t(instanceID)) << 32) | material->ComputeCRC() : 0;
}

void AddUnique(std::vector<CustomRenderTexture*>& list, CustomRenderTexture& texture)
{
    // A texture queued twice before a frame is still handled once from that list. Order of
    // insertion is kept.
    if (std::find(list.begin(), list.end(), &texture) == list.end())
        list.push_back(&texture);
}

void Erase(std::vector<CustomRenderTexture*>& list, const CustomRenderTexture& texture)
{
    // Does nothing for a texture that is not listed; the others keep their order, so a sorted list
    // stays sorted.
    list.erase(std::remove(list.begin(), list.end(), &texture), list.end());
}

void CustomRenderTextureDeviceEvent(int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize && gCustomRenderTextureManager != nullptr)
        gCustomRenderTextureManager->OnDeviceRecreated();
}

// The active target filled by one quad of the material's pass, in a unit orthographic view.
void DrawFullScreenQuad(GfxDevice& device, Material& material, int32_t pass)
{
    // The three matrices belong to whoever was drawing before; they are put back at the end even
    // when the pass cannot be set.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // The view spans 0 to 1 both ways, so the unit quad below covers the whole target, and its
    // depth of 0.1 lies between the near and far planes.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    // A result of -1 means the pass was not set; nothing is drawn and the target keeps its
    // contents.
    if (material.SetPass(pass, GetDefaultPassContext(), -1) != -1)
    {
        device.ImmediateBegin(kPrimitiveQuads, -1);
        device.ImmediateTexCoordAll(0, 0, 0);
        device.ImmediateVertex(0, 0, 0.1f);
        device.ImmediateTexCoordAll(0, 1, 0);
        device.ImmediateVertex(0, 1, 0.1f);
        device.ImmediateTexCoordAll(1, 1, 0);
        device.ImmediateVertex(1, 1, 0.1f);
        device.ImmediateTexCoordAll(1, 0, 0);
        device.ImmediateVertex(1, 0, 0.1f);
        device.ImmediateEnd();
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

int32_t FaceCount(const CustomRenderTexture& texture)
{
    // The number of separate targets to initialise. A volume with no depth gives 0, so the
    // caller's loop does not run.
    switch (texture.GetDimension())
    {
        case kTexDimCUBE:
            return 6;
        case kTexDim3D:
            return std::max(texture.GetDesc().volumeDepth, 0);
        default:
            return 1;
    }
}

// Face and slice arguments of SetActive for element i of the texture.
void ElementTarget(const CustomRenderTexture& texture, int32_t element, int32_t& face, int32_t& slice)
{
    // Element 3 of a cubemap gives face 3 and slice 0; element 3 of a volume gives face -1 and
    // slice 3; a 2D texture gives -1 and 0.
    face = texture.GetDimension() == kTexDimCUBE ? element : -1;
    slice = texture.GetDimension() == kTexDim3D ? element : 0;
}

Vector4f ParametersVector(const CustomRenderTexture& texture, int32_t slice)
{
    // The second component is the element's relative position: slice 2 of 8 gives 0.25. The depth
    // is raised to at least 1 to avoid dividing by zero. The first and third components are flags
    // for pixel-space zones and for a volume.
    const int32_t depth = std::max(texture.GetDesc().volumeDepth, 1);
    return Vector4f(texture.GetUpdateZoneSpace() == kCustomRenderTextureZonePixel ? 1.0f : 0.0f, float(slice) / float(depth),
                    texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f, 0.0f);
}

Vector4f InfoVector(const CustomRenderTexture& texture, int32_t slice)
{
    // For a cubemap the last component carries the face index, because callers pass the face as
    // the slice.
    return Vector4f(float(texture.GetWidth()), float(texture.GetHeight()), float(texture.GetDesc().volumeDepth), float(slice));
}

// The zone arrays a material's shader reads are as long as the largest run; setting them at
// that length first keeps shorter runs from fixing a smaller size.
void PrepareZoneArrays(Material& material)
{
    // Only the length matters here: DrawUpdate writes the real zones over the front of these
    // arrays before each draw.
    const std::vector<Vector4f> zeros(kCustomRenderTextureMaxZonesPerRun, Vector4f(0, 0, 0, 0));
    const std::vector<float> zeroIDs(kCustomRenderTextureMaxZonesPerRun, 0.0f);
    const CustomRenderTextureProperties& names = Properties();
    material.SetVectorArray(names.centers, zeros.data(), int32_t(zeros.size()));
    material.SetVectorArray(names.sizesAndRotations, zeros.data(), int32_t(zeros.size()));
    material.SetFloatArray(names.primitiveIDs, zeroIDs.data(), int32_t(zeroIDs.size()));
}

bool SecondBufferMatches(const RenderTexture& second, const RenderTextureDesc& desc)
{
    // Only flags that UpdateDoubleBuffer copies may be compared. A flag compared but not copied
    // could differ for good, and the second buffer would then be remade every frame.
    constexpr uint32_t kCompared = kRTCreateMipMap | kRTCreateAutoGenerateMips | kRTCreateSRGB;
    const RenderTextureDesc& other = second.GetDesc();
    return other.width == desc.width && other.height == desc.height && other.volumeDepth == desc.volumeDepth &&
           other.colorFormat == desc.colorFormat && other.depthFormat == desc.depthFormat && other.dimension == desc.dimension &&
           (other.flags & kCompared) == (desc.flags & kCompared);
}
} // namespace

CustomRenderTextureManager* GetCustomRenderTextureManager() { return gCustomRenderTextureManager; }

void CreateCustomRenderTextureManager()
{
    // A repeated call keeps the existing manager and its lists.
    if (gCustomRenderTextureManager == nullptr)
        gCustomRenderTextureManager = TOLVA_NEW(CustomRenderTextureManager, kMemTexture)();
}

void DestroyCustomRenderTextureManager()
{
    if (gCustomRenderTextureManager != nullptr)
        TOLVA_DELETE(gCustomRenderTextureManager, kMemTexture);
}

CustomRenderTextureManager::CustomRenderTextureManager()
{
    Properties() = CustomRenderTextureProperties();
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The check keeps the callback from being registered twice, which would handle each device
    // event twice.
    if (!callbacks.gfxDeviceEvent.IsRegistered(&CustomRenderTextureDeviceEvent))
        callbacks.gfxDeviceEvent.Register(&CustomRenderTextureDeviceEvent);
}

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    // Unregistered first, so no device event can reach a manager that is being taken down. The
    // blit material is resolved by ID because it may already be gone.
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(&CustomRenderTextureDeviceEvent);
    if (Material* material = ResolveID<Material>(m_BlitMaterial))
        DestroySingleObject(material);
}

// ---- Lists

void CustomRenderTextureManager::AddTexture(CustomRenderTexture& texture)
{
    // Nothing is drawn here: the texture may be half set up, and the next Update creates its
    // target and works through the queues.
    AddUnique(m_All, texture);
    QueueDependencyRebuild(texture);
    if (texture.GetInitializationMode() != kInitializeOnDemand)
        AddUnique(m_InitializeLater, texture);
    // Only realtime textures join the standing list. The other modes get their first update from
    // the version change that UpdateTexture sees.
    SetUpdateRequested(texture, texture.GetUpdateMode() == kCustomRenderTextureRealtime);
}

void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture& texture)
{
    // Every list has to be covered, since one pointer left behind would be followed in the next
    // Update.
    for (std::vector<CustomRenderTexture*>* list :
         {&m_All, &m_InitializeNow, &m_InitializeLater, &m_UpdateRequested, &m_UpdateNow, &m_DependenciesChanged})
        Erase(*list, texture);
    // Links are stored on both sides, so the texture is taken out of the sets of its neighbours
    // before its own are cleared. Neighbours that no longer resolve are skipped.
    const int32_t id = texture.GetInstanceID();
    for (int32_t dependency : texture.m_Dependencies)
        if (CustomRenderTexture* other = ResolveID<CustomRenderTexture>(dependency))
            other->m_Dependents.erase(id);
    for (int32_t dependent : texture.m_Dependents)
        if (CustomRenderTexture* other = ResolveID<CustomRenderTexture>(dependent))
            other->m_Dependencies.erase(id);
    texture.m_Dependencies.clear();
    texture.m_Dependents.clear();
}

void CustomRenderTextureManager::QueueInitialize(CustomRenderTexture& texture) { AddUnique(m_InitializeNow, texture); }

void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture& texture) { AddUnique(m_UpdateNow, texture); }

void CustomRenderTextureManager::SetUpdateRequested(CustomRenderTexture& texture, bool requested)
{
    // Unlike the other update queue, this list survives the frame. Adding asks for a new sort;
    // removing does not need one, as the remaining order still holds.
    if (!requested)
    {
        Erase(m_UpdateRequested, texture);
        return;
    }
    AddUnique(m_UpdateRequested, texture);
    m_UpdateAllRequested = true;
}

void CustomRenderTextureManager::QueueDependencyRebuild(CustomRenderTexture& texture) { AddUnique(m_DependenciesChanged, texture); }

// ---- Dependencies

void CustomRenderTextureManager::RebuildDependencies(CustomRenderTexture& texture)
{
    // Only the links this texture makes are dropped and remade. Its m_Dependents set is left
    // alone, because those entries come from the rebuilds of other textures.
    const int32_t id = texture.GetInstanceID();
    for (int32_t dependency : texture.m_Dependencies)
        if (CustomRenderTexture* other = ResolveID<CustomRenderTexture>(dependency))
            other->m_Dependents.erase(id);
    texture.m_Dependencies.clear();

    // Links only to other custom render textures; ordinary textures have no update to wait for,
    // and a link to itself would be a cycle. A texture found through several properties is stored
    // once, as both sides are sets.
    auto depend = [&](int32_t otherID) {
        CustomRenderTexture* other = ResolveID<CustomRenderTexture>(otherID);
        if (other == nullptr || other == &texture)
            return;
        texture.m_Dependencies.insert(otherID);
        other->m_Dependents.insert(id);
    };
    // What the texture may read: its initialisation texture and every texture set in either
    // material, whichever initialisation source is chosen.
    depend(texture.m_InitTexture);
    for (int32_t materialID : {texture.m_UpdateMaterial, texture.m_InitMaterial})
        if (Material* material = ResolveID<Material>(materialID))
            for (const auto& entry : material->GetSavedProperties().m_TexEnvs)
                depend(entry.second.m_Texture.GetInstanceID());
    // The standing list is sorted again with the new links.
    m_UpdateAllRequested = true;
}

std::vector<int32_t> CustomRenderTextureManager::GetDependencyClosure(const CustomRenderTexture& texture) const
{
    // Walks the links with an explicit stack. If A depends on B, and B on A and C, the result for
    // A is B and C: A itself is skipped, and the check against IDs already found makes cycles end.
    std::vector<int32_t> closure;
    std::vector<int32_t> pending(texture.m_Dependencies.begin(), texture.m_Dependencies.end());
    while (!pending.empty())
    {
        const int32_t id = pending.back();
        pending.pop_back();
        if (id == texture.GetInstanceID() || std::find(closure.begin(), closure.end(), id) != closure.end())
            continue;
        closure.push_back(id);
        // An ID that no longer resolves stays in the result but leads no further.
        if (const CustomRenderTexture* other = ResolveID<CustomRenderTexture>(id))
            pending.insert(pending.end(), other->m_Dependencies.begin(), other->m_Dependencies.end());
    }
    return closure;
}

void CustomRenderTextureManager::SortForUpdate(std::vector<CustomRenderTexture*>& textures) const
{
    // The sort works on IDs, and byID leads back to the pointers afterwards. This relies on the
    // list holding no duplicates, which AddUnique ensures.
    std::vector<int32_t> ids;
    std::unordered_map<int32_t, CustomRenderTexture*> byID;
    for (CustomRenderTexture* texture : textures)
    {
        ids.push_back(texture->GetInstanceID());
        byID[texture->GetInstanceID()] = texture;
    }
    // The dependencies reported may name textures outside the list being sorted.
    SortCustomRenderTextures(ids, [](int32_t id) {
        const CustomRenderTexture* texture = ResolveID<CustomRenderTexture>(id);
        return texture != nullptr ? std::vector<int32_t>(texture->m_Dependencies.begin(), texture->m_Dependencies.end())
                                  : std::vector<int32_t>();
    });
    for (size_t i = 0; i < ids.size(); ++i)
        textures[i] = byID[ids[i]];
}

// ---- The frame

void CustomRenderTextureManager::Update(int32_t frame, float deltaTime, bool force)
{
    // A second call in the same frame does nothing unless forced; a forced one adds deltaTime to
    // each texture's clock again.
    if (frame == m_LastFrame && !force)
        return;
    m_LastFrame = frame;
    if (!m_MaterialsCreated)
        CreateMaterials();

    // The queue is moved out before it is worked through, so it is already empty for new requests.
    std::vector<CustomRenderTexture*> changed;
    changed.swap(m_DependenciesChanged);
    for (CustomRenderTexture* texture : changed)
        RebuildDependencies(*texture);
    // Has to come before the lists below: it creates the targets, zone arrays and second buffers
    // they draw with, and may itself add textures to m_UpdateNow.
    for (size_t i = 0; i < m_All.size(); ++i)
        UpdateTexture(*m_All[i], deltaTime);

    // A texture initialised once is done: neither list keeps it for the next frame.
    InitializeList(m_InitializeNow);
    InitializeList(m_InitializeLater);
    m_InitializeLater.clear();
    // Requests arrive in any order, so this list is sorted each time; the standing list is sorted
    // only after a texture joined or links changed. Running requests first also resets their
    // clocks, so a realtime texture with a positive period is not drawn again by the next call.
    UpdateList(m_UpdateNow, true);
    UpdateList(m_UpdateRequested, m_UpdateAllRequested);
    m_UpdateNow.clear();
    m_InitializeNow.clear();
    m_UpdateAllRequested = false;
    // What the draws wrote into the materials is no change a new update must follow.
    for (CustomRenderTexture* texture : m_All)
    {
        // Read only after all the drawing, because textures may share a material and a later draw
        // can change the checksum for an earlier texture.
        texture->m_UpdateMaterialVersion = MaterialVersion(texture->m_UpdateMaterial);
        texture->m_InitMaterialVersion = MaterialVersion(texture->m_InitMaterial);
    }
}

void CustomRenderTextureManager::CreateMaterials()
{
    // Set before the attempt, so a failed shader lookup is not repeated every frame.
    // OnDeviceRecreated clears it.
    m_MaterialsCreated = true;
    // A blit material that still exists is reused; the depth state below is made anew on each
    // call.
    if (ResolveID<Material>(m_BlitMaterial) == nullptr)
    {
        m_BlitMaterial = 0;
        ScriptMapper* mapper = GetScriptMapper();
        if (Shader* shader = mapper != nullptr ? mapper->FindShader(kBlitShaderName) : nullptr)
            if (Material* material = Material::CreateMaterial(shader, kCustomRenderTextureHideFlags))
                m_BlitMaterial = material->GetInstanceID();
    }
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 8; // always: no depth test
    m_DepthState = GetTextureDevice().CreateDepthState(depth);
}

void CustomRenderTextureManager::OnDeviceRecreated()
{
    // Render target contents do not outlive the device, so textures are queued to be filled again
    // at the next Update. Those initialised on demand wait for their own request, and realtime
    // ones are already in the standing list.
    m_MaterialsCreated = false;
    CreateMaterials();
    for (CustomRenderTexture* texture : m_All)
    {
        if (Material* material = texture->GetMaterial())
            PrepareZoneArrays(*material);
        if (texture->GetInitializationMode() != kInitializeOnDemand)
            AddUnique(m_InitializeNow, *texture);
        if (texture->GetUpdateMode() != kCustomRenderTextureRealtime)
            AddUnique(m_UpdateNow, *texture);
    }
}

void CustomRenderTextureManager::UpdateTexture(CustomRenderTexture& texture, float deltaTime)
{
    // The clock runs in every mode; UpdateList compares it with the period and resets it.
    texture.m_AccumulatedTime += deltaTime;
    if (!texture.IsCreated())
        texture.Create();
    // Zone arrays are built from size, wrapping, space and default pass, and are reused until the
    // flag is raised again.
    if (texture.m_ZonesChanged)
    {
        BuildCustomRenderTextureZones(texture.m_Zones, texture.m_WrapZones,
                                      texture.m_ZoneSpace == kCustomRenderTextureZonePixel, texture.GetWidth(),
                                      texture.GetHeight(), texture.GetDesc().volumeDepth, texture.m_ShaderPass,
                                      texture.m_ZoneArrays);
        texture.m_ZonesChanged = false;
    }
    // Comes after Create and before any draw, as both lists draw into the second buffer when there
    // is one.
    UpdateDoubleBuffer(texture);
    const uint64_t updateVersion = MaterialVersion(texture.m_UpdateMaterial);
    const uint64_t initVersion = MaterialVersion(texture.m_InitMaterial);
    if (updateVersion != texture.m_UpdateMaterialVersion || initVersion != texture.m_InitMaterialVersion)
    {
        // A new update material gets its full-length zone arrays before its first draw.
        if (updateVersion != texture.m_UpdateMaterialVersion)
            if (Material* material = texture.GetMaterial())
                PrepareZoneArrays(*material);
        // Computed again, not taken from updateVersion, because PrepareZoneArrays has just written
        // to the material.
        texture.m_UpdateMaterialVersion = MaterialVersion(texture.m_UpdateMaterial);
        texture.m_InitMaterialVersion = initVersion;
        // A changed material may read other textures, so the links are remade. Textures that are
        // not realtime then get one update to follow the change.
        RebuildDependencies(texture);
        if (texture.GetUpdateMode() != kCustomRenderTextureRealtime)
            AddUnique(m_UpdateNow, texture);
    }
}

void CustomRenderTextureManager::UpdateDoubleBuffer(CustomRenderTexture& texture)
{
    RenderTexture* second = texture.GetDoubleBufferTexture();
    // The usual path each frame: the buffer is kept while it still matches the texture's
    // description.
    if (texture.IsDoubleBuffered() && second != nullptr && SecondBufferMatches(*second, texture.GetDesc()))
        return;
    // Reached when the description changed or double buffering was switched off; in the second
    // case no new buffer follows.
    if (second != nullptr)
    {
        second->Release();
        DestroySingleObject(second);
    }
    // Cleared before the new buffer is made, so a failed Produce leaves no ID of a destroyed
    // object behind, and the next frame tries again.
    texture.m_DoubleBuffer = 0;
    if (!texture.IsDoubleBuffered())
        return;
    second = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTexture, kCreateObjectDefault));
    if (second == nullptr)
        return;
    second->Reset();
    second->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    second->SetHideFlags(kCustomRenderTextureHideFlags);
    // The buffer holds 255 characters and the terminator; a longer name is cut at the end, suffix
    // included.
    char name[256];
    std::snprintf(name, sizeof(name), "%s_2", texture.GetName());
    second->SetName(name);
    // Every field that SecondBufferMatches compares has to be copied here, before Create. One left
    // out would make the check fail each frame and rebuild the buffer, losing its contents.
    const RenderTextureDesc& desc = texture.GetDesc();
    second->SetColorFormat(desc.colorFormat);
    second->SetWidth(desc.width);
    second->SetHeight(desc.height);
    second->SetVolumeDepth(desc.volumeDepth);
    second->SetMipMap((desc.flags & kRTCreateMipMap) != 0);
    second->SetGenerateMips((desc.flags & kRTCreateAutoGenerateMips) != 0);
    second->SetSRGB((desc.flags & kRTCreateSRGB) != 0);
    second->SetDepthFormat(desc.depthFormat);
    second->SetDimension(desc.dimension);
    second->Create();
    texture.m_DoubleBuffer = second->GetInstanceID();
}

void CustomRenderTextureManager::InitializeList(std::vector<CustomRenderTexture*>& list)
{
    // The list is not cleared here; Update does that once its contents are no longer needed.
    for (size_t i = 0; i < list.size(); ++i)
    {
        CustomRenderTexture& texture = *list[i];
        RenderTexture* previous = RenderTexture::GetActive(0);
        // With a second buffer both textures are initialised. UpdateList starts by copying the
        // second one over the texture, so a blank second buffer would wipe out the initial
        // contents.
        RenderTexture* second = texture.IsDoubleBuffered() ? texture.GetDoubleBufferTexture() : nullptr;
        const int32_t count = FaceCount(texture);
        for (int32_t element = 0; element < count; ++element)
        {
            int32_t face = -1, slice = 0;
            ElementTarget(texture, element, face, slice);
            RenderTexture::SetActive(second != nullptr ? second : &texture, 0, face, slice);
            InitializeTarget(texture, element);
            if (second != nullptr)
            {
                RenderTexture::SetActive(&texture, 0, face, slice);
                InitializeTarget(texture, element);
            }
        }
        RenderTexture::SetActive(previous);
        ++texture.m_InitializeCount;
    }
}

void CustomRenderTextureManager::InitializeTarget(CustomRenderTexture& texture, int32_t slice)
{
    GfxDevice& device = GetTextureDevice();
    const CustomRenderTextureProperties& names = Properties();
    Material* initMaterial = texture.GetInitializationMaterial();
    // If the material source is chosen but no material is set, this falls through to the texture
    // or, without one, the colour.
    if (texture.GetInitializationSource() == kCustomRenderTextureInitMaterial && initMaterial != nullptr)
    {
        initMaterial->SetVector(names.parameters, ParametersVector(texture, slice));
        initMaterial->SetVector(names.info, InfoVector(texture, slice));
        DrawFullScreenQuad(device, *initMaterial, 0);
        return;
    }
    Texture* source = texture.GetInitializationTexture();
    if (source == nullptr)
    {
        device.Clear(kGfxClearColor, texture.GetInitializationColor(), 1.0f, 0);
        return;
    }
    // Without the blit material the source texture cannot be drawn, and the target is left as it
    // was.
    Material* blit = ResolveID<Material>(m_BlitMaterial);
    if (blit == nullptr)
        return;
    const ColorRGBAf& color = texture.GetInitializationColor();
    blit->SetColor(names.color, Vector4f(color.r, color.g, color.b, color.a));
    blit->SetTexture(names.mainTex, source);
    DrawFullScreenQuad(device, *blit, 0);
}

void CustomRenderTextureManager::UpdateList(std::vector<CustomRenderTexture*>& list, bool sort)
{
    // Sorted so that a texture is drawn after those it reads from.
    if (sort)
        SortForUpdate(list);
    for (size_t i = 0; i < list.size(); ++i)
    {
        CustomRenderTexture& texture = *list[i];
        // With a period of 0.5 and frames of 0.2 seconds the clock reads 0.2, 0.4, 0.6, so the
        // third frame draws. The reset below drops the surplus 0.1. The test also holds for
        // realtime textures queued by request.
        if (texture.GetUpdateMode() == kCustomRenderTextureRealtime && texture.GetUpdatePeriod() > texture.m_AccumulatedTime)
            continue;
        texture.m_AccumulatedTime = 0.0f;
        // Without an update material there is nothing to draw.
        if (texture.GetMaterial() == nullptr)
            continue;
        RenderTexture* second = texture.IsDoubleBuffered() ? texture.GetDoubleBufferTexture() : nullptr;
        // The second buffer holds the latest result. Copying it over makes the texture the
        // previous state for the material to read, while the new state is drawn into the second
        // buffer.
        if (second != nullptr)
            CopyTexture(second, &texture);
        std::vector<std::pair<int32_t, int32_t>> targets;
        if (texture.GetDimension() == kTexDimCUBE)
        {
            // Bit n stands for face n: a mask of 0x05 draws faces 0 and 2.
            for (int32_t face = 0; face < 6; ++face)
                if ((texture.GetCubemapFaceMask() >> face) & 1u)
                    targets.emplace_back(face, 0);
        }
        else if (texture.GetDimension() == kTexDim3D)
        {
            // This start range is empty, so no slice is drawn unless the call below sets one.
            int32_t first = 0, last = -1;
            GetCustomRenderTextureSlices(texture.GetUpdateZones(), texture.GetUpdateZoneSpace() == kCustomRenderTextureZonePixel,
                                         texture.GetDesc().volumeDepth, first, last);
            for (int32_t slice = first; slice <= last; ++slice)
                targets.emplace_back(-1, slice);
        }
        else
            targets.emplace_back(-1, 0);

        RenderTexture* previous = RenderTexture::GetActive(0);
        for (const auto& [face, slice] : targets)
        {
            RenderTexture::SetActive(second != nullptr ? second : &texture, 0, face, slice);
            // A single index is passed on: the face for a cubemap, otherwise the slice, which is 0
            // for a 2D texture.
            DrawUpdate(texture, face >= 0 ? face : slice);
        }
        RenderTexture::SetActive(previous);
        ++texture.m_UpdateCount;
    }
}

void CustomRenderTextureManager::DrawUpdate(CustomRenderTexture& texture, int32_t slice)
{
    Material* material = texture.GetMaterial();
    if (material == nullptr)
        return;
    GfxDevice& device = GetTextureDevice();
    const CustomRenderTextureProperties& names = Properties();
    // Covers the whole target; zones narrow the drawing through the arrays, not through the
    // viewport.
    device.SetViewport(RectInt(0, 0, texture.GetWidth(), texture.GetHeight()));
    material->SetVector(names.info, InfoVector(texture, slice));
    material->SetVector(names.parameters, ParametersVector(texture, slice));
    RenderTexture* second = texture.IsDoubleBuffered() ? texture.GetDoubleBufferTexture() : nullptr;
    const int32_t selfName = texture.GetDimension() == kTexDim3D     ? names.self3D
                             : texture.GetDimension() == kTexDimCUBE ? names.selfCube
                                                                     : names.self2D;
    // Without a second buffer the texture is itself the target being drawn, and reading a bound
    // target is undefined, so null is set instead.
    material->SetTexture(selfName, second != nullptr ? &texture : nullptr);
    if (m_DepthState != nullptr)
        device.SetDepthState(m_DepthState);

    const CustomRenderTextureZoneArrays& zones = texture.GetZoneArrays();
    // Runs lie back to back in the zone arrays: with runs of 16 and 4 zones, the first starts at 0
    // and the second at 16.
    size_t offset = 0;
    for (size_t r = 0; r < zones.runs.size(); ++r)
    {
        const CustomRenderTextureZoneArrays::Run& run = zones.runs[r];
        // The first run needs no copy, since UpdateList made one before drawing began. For later
        // runs it lets the material read what the earlier runs drew.
        if (r > 0 && run.needSwap && second != nullptr)
            CopyTexture(second, &texture);
        // Stops before reading past the arrays, should the runs claim more zones than are stored.
        if (offset + size_t(run.count) > zones.centers.size())
            break;
        material->SetVectorArray(names.centers, zones.centers.data() + offset, run.count);
        material->SetVectorArray(names.sizesAndRotations, zones.sizesAndRotations.data() + offset, run.count);
        material->SetFloatArray(names.primitiveIDs, zones.primitiveIDs.data() + offset, run.count);
        // Advanced before the pass is set, so a run whose pass fails still uses up its zones and
        // the next run reads the right ones.
        offset += size_t(run.count);
        const int32_t pass = run.pass == -1 ? texture.GetShaderPass() : run.pass;
        if (material->SetPass(pass, GetDefaultPassContext(), -1) == -1)
            continue;
        // No vertex buffer is bound: each zone takes six vertices, two triangles, which the shader
        // places from the zone arrays. Three zones give 18 vertices.
        device.DrawNullGeometry(kPrimitiveTriangles, run.count * 6, 1);
    }
}
