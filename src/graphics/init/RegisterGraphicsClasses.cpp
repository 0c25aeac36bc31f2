/*
 * Registers the graphics library's engine classes in one fixed sequence, either by a class's own
 * RegisterClass or by a helper that covers a group.
 */
#include "graphics/init/RegisterGraphicsClasses.h"

#include "graphics/mesh/Mesh.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/rendertextures/CustomRenderTexture.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteMask.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture3D.h"

// The general classes come ahead of the specific ones: Renderer before MeshRenderer and
// SpriteRenderer, Texture before Texture2D, Cubemap and Texture3D. Keep that pattern when adding a
// class. Texture arrays, render textures, procedural materials and sprites go through group
// helpers, so a new class of one of those groups belongs in its helper.
void RegisterGraphicsClasses()
{
    QualitySettings::RegisterClass();
    Renderer::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Cubemap::RegisterClass();
    Texture3D::RegisterClass();
    RegisterTextureArrayClasses();
    RegisterRenderTextureClasses();
    RegisterProceduralMaterialClasses();
    LowerResBlitTexture::RegisterClass();
    Mesh::RegisterClass();
    MeshFilter::RegisterClass();
    MeshRenderer::RegisterClass();
    RegisterSpriteClasses();
    SpriteRenderer::RegisterClass();
    SpriteMask::RegisterClass();
}
