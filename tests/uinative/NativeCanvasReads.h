#pragma once
// What the UI library's tests read and set on the engine side of the objects they make: the
// state a canvas renderer was handed, instance IDs, a sprite's split alpha texture, and bare
// shaders. Only plain values cross this header, so the managed-side tests never see the
// engine's own class names.
#include <cstdint>

namespace System
{
class Object;
}

namespace UINative
{
struct RendererState
{
    bool clipping;
    float clipX, clipY, clipWidth, clipHeight;
    bool cull;
    bool popInstruction;
    int32_t popMaterialCount;
    int32_t popMaterial0;    // instance ID, 0 without one
    int32_t alphaTexture;    // instance ID
    int32_t meshIndices;     // -1 without mesh data
};

RendererState ReadRenderer(System::Object* managedRenderer);
int32_t InstanceIDOf(System::Object* managedObject);
// The ID a canvas renderer knows a texture by.
int32_t TextureIDOf(System::Object* managedTexture);
// The process-wide table of shader property names, made when this world has none yet.
void EnsurePropertyNames();
void SetSpriteAlphaTexture(System::Object* managedSprite, System::Object* managedTexture);
// A shader without passes, as the managed wrapper; the caller destroys it.
System::Object* NewBareShader(const char* name);
} // namespace UINative
