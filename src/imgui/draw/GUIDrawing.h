#pragma once
// How the immediate-mode GUI puts pixels on screen during repaint events: textured quads
// (backgrounds and images, 9-sliced and tinted) and generated text meshes, in the pixel
// projection the clip stack loads, cut at the visible area by the clip texture the
// materials sample through the clip-texture matrix.
//
// Four materials are made on first request and reused: blit, texture clip (every texture
// draw), text clip (every text draw) and rounded rect; the 16 x 16 clip texture
// "TolvaGUIClip" is made with the first of them and set as the global "_GUIClipTexture".
// The runtime clean-up forgets them all, so the next request makes them again.
//
// Main thread, repaint events only.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Rectf.h"

class Material;
class Texture;
class Texture2D;
class RuntimeInitializationRegistry;
struct GUIStyle;
namespace TextRendering
{
class ITextMeshGenerator;
}

enum GUIMaterialKind : int32_t
{
    kGUIBlitMaterial = 0,
    kGUITextureClipMaterial = 1,
    kGUITextClipMaterial = 2,
    kGUIRoundedRectMaterial = 3,
    kGUIMaterialCount = 4,
};

inline constexpr const char* kGUIMaterialShaderNames[kGUIMaterialCount] = {
    "Hidden/Internal-GUITextureBlit",
    "Hidden/Internal-GUITextureClip",
    "Hidden/Internal-GUITextureClipText",
    "Hidden/Internal-GUIRoundedRect",
};
inline constexpr const char* kGUIClipTextureName = "TolvaGUIClip";
inline constexpr int32_t kGUIClipTextureSize = 16;

// Made on first request (with the clip texture); never null unless materials cannot be made.
Material* GetGUIMaterial(GUIMaterialKind kind);
// Null until the first material was made.
Texture2D* GetGUIClipTexture();
// Destroys the materials and the clip texture that are still alive and forgets them.
void ForgetGUIMaterials();

// A texture quad through the GUI texture draw with the texture-clip material: full source
// rect, scale 1, every pass; the colour as four bytes.
void DrawGUITextureClipped(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t left, int32_t right,
                           int32_t top, int32_t bottom);
// The generator's mesh at its origin inside the rect, with the text-clip material and the
// style's font texture. The colour is already in the mesh.
void DrawGUIText(const GUIStyle& style, const Rectf& rect, TextRendering::ITextMeshGenerator& generator, const ColorRGBAf& color);
