/*
 * Turns managed wrappers into the native objects behind them, so tests can read or set engine
 * state as plain values. The readers and the sprite setter share one checked lookup, so a null
 * wrapper or one of another type ends in zeros or no change. NewBareShader goes the other way,
 * from a new native object to its wrapper.
 */
#include "NativeCanvasReads.h"

#include "gfx/mesh/SharedMeshData.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/textures/Texture.h"
#include "graphics/sprites/Sprite.h"
#include "objects/base/ObjectModel.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "shaders/shader/Shader.h"
#include "text/canvas/CanvasRenderer.h"

namespace UINative
{
namespace
{
// The cached pointer is taken as the engine's Object first, so that dynamic_cast can check the
// type and give null when it is not a T.
template<class T>
T* Native(System::Object* managed)
{
    return managed != nullptr ? dynamic_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(managed))))
                              : nullptr;
}
} // namespace

// Without a renderer the state stays all zero, so meshIndices is then 0, while -1 means a renderer
// that has no mesh data.
RendererState ReadRenderer(System::Object* managedRenderer)
{
    RendererState state{};
    UI::CanvasRenderer* renderer = Native<UI::CanvasRenderer>(managedRenderer);
    if (renderer == nullptr)
        return state;
    state.clipping = renderer->HasRectClipping();
    const Rectf& clip = renderer->GetClipRect();
    state.clipX = clip.x;
    state.clipY = clip.y;
    state.clipWidth = clip.width;
    state.clipHeight = clip.height;
    state.cull = renderer->GetCull();
    state.popInstruction = renderer->GetHasPopInstruction();
    state.popMaterialCount = renderer->GetPopMaterialCount();
    // Index 0 is asked for only when the count says it is there.
    state.popMaterial0 = state.popMaterialCount > 0 ? renderer->GetPopMaterialID(0) : 0;
    state.alphaTexture = renderer->GetAlphaTextureID();
    state.meshIndices = renderer->GetMeshData() != nullptr ? int32_t(renderer->GetMeshData()->GetIndexCount()) : -1;
    return state;
}

int32_t InstanceIDOf(System::Object* managedObject)
{
    Object* object = Native<Object>(managedObject);
    return object != nullptr ? object->GetInstanceID() : 0;
}

int32_t TextureIDOf(System::Object* managedTexture)
{
    Texture* texture = Native<Texture>(managedTexture);
    return texture != nullptr ? texture->GetTextureID().m_ID : 0;
}

void EnsurePropertyNames()
{
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
}

void SetSpriteAlphaTexture(System::Object* managedSprite, System::Object* managedTexture)
{
    // Only the instance ID is stored, and a null texture stores 0.
    if (Sprite* sprite = Native<Sprite>(managedSprite))
        sprite->GetRenderData().alphaTexture.m_InstanceID = InstanceIDOf(managedTexture);
}

System::Object* NewBareShader(const char* name)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetName(name);
    return reinterpret_cast<System::Object*>(GetScriptingWrapper(shader));
}
} // namespace UINative
