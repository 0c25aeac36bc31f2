/*
 * Plays the engine's side of the native calls behind the API classes, so that tests can see what
 * those classes send and choose what they get back. RegisterRecordingNatives binds the functions
 * here to their call names; a test then uses a Material, Mesh or other object, and the calls that
 * are recorded arrive as text lines in Calls(), in order. Results come from Answer(), from the
 * arguments, or are fixed. The log and the answers are shared by the whole process, so a test has
 * to clear or set them before the calls it examines.
 */
#include "NativeRecorder.h"

#include <cstdio>
#include <cstring>

#include "../SharedNatives.h"
#include "api/math/Bounds.h"
#include "api/math/Rect.h"
#include "api/physics/RaycastHit.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace RenderingTests
{
using TolvaEngine::Color;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using TolvaEngine::Vector4;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

Answers& Answer()
{
    static Answers answers;
    return answers;
}

// An object is known by its address, so equal texts mean the same object. Addresses change between
// runs, so expected strings must be built with this function and not written out.
std::string Id(const void* object)
{
    if (object == nullptr)
        return "null";
    char text[32];
    std::snprintf(text, sizeof(text), "#%p", object);
    return text;
}
std::string Id(const Ref<System::Object>& object) { return Id(object.Object()); }

namespace
{
void Record(std::string line) { Calls().push_back(std::move(line)); }
// Gives a C string that can go straight into Format. The eight slots are used in turn, separately
// for each thread, so up to eight results stay valid side by side; a ninth call overwrites the
// first.
const char* Ptr(const void* object)
{
    static thread_local std::string text[8];
    static thread_local int next = 0;
    std::string& slot = text[next++ & 7];
    slot = Id(object);
    return slot.c_str();
}
// "<null>" keeps a null string apart from an empty one in the log.
std::string Utf8(System::Object* s) { return s != nullptr ? static_cast<System::String*>(s)->ToUtf8() : "<null>"; }
template<class T>
void Write(T* out, const T& value)
{
    // With writeResults off, *out keeps what the caller put there, which shows whether the caller
    // initialised it.
    if (Answer().writeResults)
        *out = value;
}

// ---- Shared by several classes ----------------------------------------------------------------
System::Object* GetName(System::Object*) { return System::String::New("Hull").Get(); }
void InternalLog(int32_t type, System::Object* text, System::Object* context)
{
    Record(Format("Log %d '%s' %s", type, Utf8(text).c_str(), Ptr(context)));
}
System::Object* ExtractArrayFromList(System::Object* list)
{
    // The cast goes to the untyped base, so one function serves the vector, colour and index lists
    // alike. It gives the backing array itself, not a copy, and that can be longer than the list's
    // count, so callers pass the count separately.
    return list != nullptr ? static_cast<System::Collections::Generic::ListBase*>(list)->_items.Get() : nullptr;
}

// ---- Shaders and materials ----------------------------------------------------------------------
int32_t PropertyToID(System::Object* name)
{
    Record("PropertyToID " + Utf8(name));
    // A predictable ID: "_Color" has 6 characters and gives 106. Names of equal length share an
    // ID, so a test that must tell two names apart needs different lengths. Null gives -1.
    return name != nullptr ? 100 + static_cast<System::String*>(name)->Length() : -1;
}
void CreateWithShader(System::Object* self, System::Object* shader) { Record(Format("CreateWithShader %s %s", Ptr(self), Ptr(shader))); }
void CreateWithMaterial(System::Object* self, System::Object* source)
{
    Record(Format("CreateWithMaterial %s %s", Ptr(self), Ptr(source)));
}
void SetFloatImpl(System::Object*, int32_t id, float value) { Record(Format("SetFloat %d %g", id, value)); }
void SetIntImpl(System::Object*, int32_t id, int32_t value) { Record(Format("SetInt %d %d", id, value)); }
void SetColorImpl(System::Object*, int32_t id, Color* c) { Record(Format("SetColor %d %g %g %g %g", id, c->r, c->g, c->b, c->a)); }
void SetTextureImpl(System::Object*, int32_t id, System::Object* texture) { Record(Format("SetTexture %d %s", id, Ptr(texture))); }
void SetTextureOffsetImpl(System::Object*, int32_t id, Vector2* v) { Record(Format("SetTextureOffset %d %g %g", id, v->x, v->y)); }
void SetTextureScaleImpl(System::Object*, int32_t id, Vector2* v) { Record(Format("SetTextureScale %d %g %g", id, v->x, v->y)); }
float GetFloatImpl(System::Object*, int32_t id)
{
    Record(Format("GetFloat %d", id));
    // Depends on the ID, so a getter that passed on the wrong one gives a different value: 106
    // reads as 26.5.
    return float(id) / 4.0f;
}
void GetColorImpl(System::Object*, int32_t id, Color* out)
{
    Record(Format("GetColor %d", id));
    Write(out, Answer().color);
}
System::Object* GetTextureImpl(System::Object* self, int32_t id)
{
    Record(Format("GetTexture %d", id));
    // The material itself serves as the texture: non-null, and with an address the test knows.
    return self;
}
void GetTextureScaleAndOffsetImpl(System::Object*, int32_t id, Vector4* out)
{
    Record(Format("GetTextureScaleAndOffset %d", id));
    Write(out, Answer().vector4);
}
bool HasProperty(System::Object*, int32_t id)
{
    Record(Format("HasProperty %d", id));
    // True for even IDs: 106 exists, 105 doesn't. -1 % 2 is -1 in C++, so the ID of a null name
    // doesn't exist either.
    return id % 2 == 0;
}

// ---- Meshes -------------------------------------------------------------------------------------
void MeshCreate(System::Object* self) { Record(Format("Mesh.Internal_Create %s", Ptr(self))); }
// Not recorded: the tests compare whole logs, so a line here would have to be added to their
// expected calls.
bool CanAccess(System::Object*) { return Answer().canAccess; }
void PrintErrorCantAccessChannel(System::Object*, int32_t channel) { Record(Format("PrintErrorCantAccessChannel %d", channel)); }
bool HasChannel(System::Object*, int32_t channel)
{
    Record(Format("HasChannel %d", channel));
    return Answer().hasChannel;
}
void SetArrayForChannelImpl(System::Object*, int32_t channel, int32_t format, int32_t dim, System::Object* values, int32_t size)
{
    // The size is logged apart from the array, since the list setters send a backing array that
    // can be longer than the count.
    Record(Format("SetArrayForChannel %d %d %d %s %d", channel, format, dim, Ptr(values), size));
}
System::Object* GetAllocArrayFromChannelImpl(System::Object*, int32_t channel, int32_t format, int32_t dim)
{
    Record(Format("GetAllocArrayFromChannel %d %d %d", channel, format, dim));
    // Format and dimension don't affect the result, so a test can supply an array of the wrong
    // type and check the cast.
    return Answer().channelArray;
}
int32_t SubMeshCount(System::Object*) { return Answer().subMeshCount; }
System::Object* TriangleArray(const char* what, int32_t submesh, bool applyBaseVertex)
{
    Record(Format("%s %d %d", what, submesh, int(applyBaseVertex)));
    auto indices = cilnat::Array<int32_t>::New(3);
    // The sub-mesh shows in the contents: 1 gives 10, 11, 12 and the whole-mesh -1 gives -10, -9,
    // -8.
    for (int32_t i = 0; i < 3; ++i)
        (*indices)[i] = submesh * 10 + i;
    return indices.Get();
}
System::Object* GetTrianglesImpl(System::Object*, int32_t submesh, bool apply) { return TriangleArray("GetTriangles", submesh, apply); }
System::Object* GetIndicesImpl(System::Object*, int32_t submesh, bool apply) { return TriangleArray("GetIndices", submesh, apply); }
void SetIndicesImpl(System::Object*, int32_t submesh, int32_t topology, System::Object* indices, int32_t size, bool bounds, int32_t baseVertex)
{
    Record(Format("SetIndices %d %d %s %d %d %d", submesh, topology, Ptr(indices), size, int(bounds), baseVertex));
}
void ClearImpl(System::Object*, bool keepLayout) { Record(Format("Clear %d", int(keepLayout))); }
void RecalculateBoundsImpl(System::Object*) { Record("RecalculateBounds"); }

// ---- Renderers and sprites ----------------------------------------------------------------------
System::Object* RendererGetMaterial(System::Object* self)
{
    Record("Renderer.GetMaterial");
    return self;
}
void RendererSetMaterial(System::Object*, System::Object* material) { Record(Format("Renderer.SetMaterial %s", Ptr(material))); }
System::Object* SpriteCreate(System::Object* texture, TolvaEngine::Rect* rect, Vector2* pivot, float ppu, uint32_t extrude,
                             int32_t meshType, Vector4* border)
{
    Record(Format("Sprite.Create %s (%g %g %g %g) (%g %g) %g %u %d (%g %g %g %g)", Ptr(texture), rect->get_x(), rect->get_y(),
                  rect->get_width(), rect->get_height(), pivot->x, pivot->y, ppu, extrude, meshType, border->x, border->y,
                  border->z, border->w));
    // The texture is given back as the sprite, so a test can recognise the result by the texture's
    // address.
    return texture;
}
// No line is logged for this read or the colour read below; a test sees just the value or, with
// writeResults off, what the caller had in place.
void SpriteGetBorder(System::Object*, Vector4* out) { Write(out, Answer().vector4); }
void SpriteRendererGetColor(System::Object*, Color* out) { Write(out, Answer().color); }
int32_t GetLayerValueFromID(int32_t id)
{
    Record(Format("SortingLayer.GetLayerValueFromID %d", id));
    // The same for all IDs, so the logged line is what tells a test which layer was asked for.
    return 0;
}

// ---- Textures -----------------------------------------------------------------------------------
int32_t TextureWidth(System::Object*) { return Answer().width; }
int32_t TextureHeight(System::Object*) { return Answer().height; }
// Fixed, not taken from Answer(): changing width or height there leaves render textures at 640 by
// 480.
int32_t RenderTextureWidth(System::Object*) { return 640; }
int32_t RenderTextureHeight(System::Object*) { return 480; }
void Texture2DCreate(System::Object* self, int32_t w, int32_t h, int32_t format, bool mipmap, bool linear, void* native)
{
    Record(Format("Texture2D.Internal_Create %s %d %d %d %d %d %s", Ptr(self), w, h, format, int(mipmap), int(linear), Ptr(native)));
}
void SetPixels(System::Object*, int32_t x, int32_t y, int32_t w, int32_t h, System::Object* colors, int32_t mip)
{
    Record(Format("SetPixels %d %d %d %d %s %d", x, y, w, h, Ptr(colors), mip));
}
System::Object* GetPixels(System::Object*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t mip)
{
    Record(Format("GetPixels %d %d %d %d %d", x, y, w, h, mip));
    // A new array of w * h elements, so 4 by 2 gives 8; x, y and mip show in the log but don't
    // change the length.
    return cilnat::Array<Color>::New(w * h).Get();
}
void Apply(System::Object*, bool mips, bool noLongerReadable) { Record(Format("Apply %d %d", int(mips), int(noLongerReadable))); }
bool LoadImage(System::Object* texture, System::Object* data, bool markNonReadable)
{
    Record(Format("LoadImage %s %s %d", Ptr(texture), Ptr(data), int(markNonReadable)));
    return true;
}

// ---- Culling groups and sprite atlases -----------------------------------------------------------
void CullingDispose(System::Object* self) { Record(Format("CullingGroup.Dispose %s", Ptr(self))); }
// Logs a line of its own, so a test can tell this call from Dispose.
void FinalizerFailure(System::Object* self) { Record(Format("CullingGroup.FinalizerFailure %s", Ptr(self))); }
void RegisterAtlas(System::Object* atlas) { Record(Format("SpriteAtlasManager.Register %s", Ptr(atlas))); }

// ---- 3D physics ---------------------------------------------------------------------------------
std::string Vec(const Vector3* v) { return Format("(%g %g %g)", v->x, v->y, v->z); }
bool RaycastTest(Vector3* origin, Vector3* direction, float maxDistance, int32_t mask, int32_t query)
{
    Record(Format("RaycastTest %s %s %g %d %d", Vec(origin).c_str(), Vec(direction).c_str(), maxDistance, mask, query));
    return Answer().hit;
}
bool Raycast(Vector3* origin, Vector3* direction, TolvaEngine::RaycastHit* hit, float maxDistance, int32_t mask, int32_t query)
{
    Record(Format("Raycast %s %s %g %d %d", Vec(origin).c_str(), Vec(direction).c_str(), maxDistance, mask, query));
    // The hit is filled in even when the answer is false, so the returned bool alone says whether
    // there was one.
    hit->m_Distance = 4.5f;
    // The direction is used as given, not normalised: origin (0, 1, 0) with direction (0, 0, 2)
    // gives the point (0, 1, 9), while the distance stays 4.5.
    hit->m_Point = Vector3(origin->x + direction->x * 4.5f, origin->y + direction->y * 4.5f, origin->z + direction->z * 4.5f);
    hit->m_Collider = Ref<TolvaEngine::Collider>::FromObject(Answer().hitCollider);
    return Answer().hit;
}
System::Object* RaycastAll(Vector3* origin, Vector3* direction, float maxDistance, int32_t mask, int32_t query)
{
    Record(Format("RaycastAll %s %s %g %d %d", Vec(origin).c_str(), Vec(direction).c_str(), maxDistance, mask, query));
    return Answer().hits;
}
void SetCenter(System::Object*, Vector3* center) { Record("BoxCollider.INTERNAL_set_center " + Vec(center)); }
int32_t Move(System::Object*, Vector3* motion)
{
    Record("CharacterController.Move " + Vec(motion));
    // Fixed, whatever the motion, so a test can check that the number reaches the caller.
    return 4;
}
void AddForce(System::Object*, Vector3* force, int32_t mode) { Record(Format("Rigidbody.AddForce %s %d", Vec(force).c_str(), mode)); }

template<class F>
void Register(const char* name, F* function)
{
    // The cast drops the function's type, so the compiler can't compare it with the signature the
    // API class calls through. When a parameter changes on one side, the other must change with
    // it.
    RuntimeApiRegisterInternalCall(name, reinterpret_cast<void*>(function));
}
// Bindings other suites may register too: only when nobody did.
template<class F>
void RegisterIfAbsent(const char* name, F* function)
{
    // Whoever registered first keeps the name, so the function in use may come from another suite.
    if (RuntimeResolveInternalCall(name) == nullptr)
        Register(name, function);
}
} // namespace

void RegisterRecordingNatives()
{
    // These two run on each call, ahead of the guard, so they are installed again even if another
    // suite has put in its own since.
    ApiTests::InstallObjectName(&GetName);
    ApiTests::InstallInternalLog(&InternalLog);
    static bool registered = false;
    // The rest runs once per process, so a result that must vary between tests has to come from
    // Answer() and not from a new registration.
    if (registered)
        return;
    registered = true;
    RegisterIfAbsent("TolvaEngine.NoAllocHelpers::ExtractArrayFromList", &ExtractArrayFromList);

    // The text must be the exact name the API class looks up. Outside property accessors, the
    // natives that take structs by pointer are bound under the INTERNAL_CALL_ form of the name.
    Register("TolvaEngine.Shader::PropertyToID", &PropertyToID);
    Register("TolvaEngine.Material::Internal_CreateWithShader", &CreateWithShader);
    Register("TolvaEngine.Material::Internal_CreateWithMaterial", &CreateWithMaterial);
    Register("TolvaEngine.Material::SetFloatImpl", &SetFloatImpl);
    Register("TolvaEngine.Material::SetIntImpl", &SetIntImpl);
    Register("TolvaEngine.Material::INTERNAL_CALL_SetColorImpl", &SetColorImpl);
    Register("TolvaEngine.Material::SetTextureImpl", &SetTextureImpl);
    Register("TolvaEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl", &SetTextureOffsetImpl);
    Register("TolvaEngine.Material::INTERNAL_CALL_SetTextureScaleImpl", &SetTextureScaleImpl);
    Register("TolvaEngine.Material::GetFloatImpl", &GetFloatImpl);
    Register("TolvaEngine.Material::INTERNAL_CALL_GetColorImpl", &GetColorImpl);
    Register("TolvaEngine.Material::GetTextureImpl", &GetTextureImpl);
    Register("TolvaEngine.Material::INTERNAL_CALL_GetTextureScaleAndOffsetImpl", &GetTextureScaleAndOffsetImpl);
    Register("TolvaEngine.Material::HasProperty", &HasProperty);

    Register("TolvaEngine.Mesh::Internal_Create", &MeshCreate);
    Register("TolvaEngine.Mesh::get_canAccess", &CanAccess);
    Register("TolvaEngine.Mesh::PrintErrorCantAccessChannel", &PrintErrorCantAccessChannel);
    Register("TolvaEngine.Mesh::HasChannel", &HasChannel);
    Register("TolvaEngine.Mesh::SetArrayForChannelImpl", &SetArrayForChannelImpl);
    Register("TolvaEngine.Mesh::GetAllocArrayFromChannelImpl", &GetAllocArrayFromChannelImpl);
    Register("TolvaEngine.Mesh::get_subMeshCount", &SubMeshCount);
    Register("TolvaEngine.Mesh::GetTrianglesImpl", &GetTrianglesImpl);
    Register("TolvaEngine.Mesh::GetIndicesImpl", &GetIndicesImpl);
    Register("TolvaEngine.Mesh::SetIndicesImpl", &SetIndicesImpl);
    Register("TolvaEngine.Mesh::ClearImpl", &ClearImpl);
    Register("TolvaEngine.Mesh::RecalculateBoundsImpl", &RecalculateBoundsImpl);

    Register("TolvaEngine.Renderer::GetMaterial", &RendererGetMaterial);
    Register("TolvaEngine.Renderer::SetMaterial", &RendererSetMaterial);
    Register("TolvaEngine.Sprite::INTERNAL_CALL_Create", &SpriteCreate);
    Register("TolvaEngine.Sprite::INTERNAL_get_border", &SpriteGetBorder);
    Register("TolvaEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRendererGetColor);
    Register("TolvaEngine.SortingLayer::GetLayerValueFromID", &GetLayerValueFromID);

    Register("TolvaEngine.Texture::Internal_GetWidth", &TextureWidth);
    Register("TolvaEngine.Texture::Internal_GetHeight", &TextureHeight);
    Register("TolvaEngine.RenderTexture::Internal_GetWidth", &RenderTextureWidth);
    Register("TolvaEngine.RenderTexture::Internal_GetHeight", &RenderTextureHeight);
    Register("TolvaEngine.Texture2D::Internal_Create", &Texture2DCreate);
    Register("TolvaEngine.Texture2D::SetPixels", &SetPixels);
    Register("TolvaEngine.Texture2D::GetPixels", &GetPixels);
    Register("TolvaEngine.Texture2D::Apply", &Apply);
    Register("TolvaEngine.ImageConversion::LoadImage", &LoadImage);

    Register("TolvaEngine.CullingGroup::Dispose", &CullingDispose);
    Register("TolvaEngine.CullingGroup::FinalizerFailure", &FinalizerFailure);
    Register("TolvaEngine.U2D.SpriteAtlasManager::Register", &RegisterAtlas);

    Register("TolvaEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", &RaycastTest);
    Register("TolvaEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Raycast);
    Register("TolvaEngine.Physics::INTERNAL_CALL_RaycastAll", &RaycastAll);
    Register("TolvaEngine.BoxCollider::INTERNAL_set_center", &SetCenter);
    Register("TolvaEngine.CharacterController::INTERNAL_CALL_Move", &Move);
    Register("TolvaEngine.Rigidbody::INTERNAL_CALL_AddForce", &AddForce);
}
} // namespace RenderingTests
