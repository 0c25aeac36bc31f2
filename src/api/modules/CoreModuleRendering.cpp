// The rendering classes of "TolvaEngine.CoreModule.dll": materials, meshes, renderers and
// sprites, textures, the render pipeline hook, culling groups, sprite atlas requests and the
// image filter attributes.
#include "api/transforms/DrivenPropertiesTracker.h"
#include "api/attributes/DefaultValueTextAttribute.h"
#include "api/attributes/HeaderFileAttribute.h"
#include "api/attributes/HelpURLAttribute.h"
#include "api/attributes/HideInInspector.h"
#include "api/modules/ImageHelpers.h"
#include "api/modules/ScriptApiModules.h"
#include "api/rendering/CullingGroup.h"
#include "api/rendering/ImageEffectAttributes.h"
#include "api/rendering/Mesh.h"
#include "api/rendering/ProceduralMaterial.h"
#include "api/rendering/RenderPipeline.h"
#include "api/rendering/RenderPlayables.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/SpriteAtlasManager.h"
#include "cilnat/Registration.h"

namespace api
{
namespace
{
using namespace cilnat;
const uint32_t kNestedDelegate = kTypeAttrNestedPublic | kTypeAttrSealed;
} // namespace

void RegisterCoreRendering(ImageBuilder& image)
{
    using namespace TolvaEngine;

    // Textures (Texture and RenderTexture are registered with the camera).
    EnumWithValues<FilterMode>(image, "TolvaEngine", "FilterMode", {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}});
    EnumWithValues<TextureWrapMode>(image, "TolvaEngine", "TextureWrapMode", {{"Repeat", 0}, {"Clamp", 1}, {"Mirror", 2}, {"MirrorOnce", 3}});
    EnumWithValues<TextureFormat>(image, "TolvaEngine", "TextureFormat",
                          {{"Alpha8", 1}, {"ARGB4444", 2}, {"RGB24", 3}, {"RGBA32", 4}, {"ARGB32", 5}, {"RGB565", 7}});
    image.Class<Texture2D>("TolvaEngine", "Texture2D", kSealed);
    image.Class<Cubemap>("TolvaEngine", "Cubemap", kSealed);

    // Shaders and materials.
    image.Class<Shader>("TolvaEngine", "Shader", kSealed);
    image.Class<Material>("TolvaEngine", "Material", kTypeAttrPublic);
    image.Class<ProceduralMaterial>("TolvaEngine", "ProceduralMaterial", kSealed);

    // Meshes.
    image.Class<NoAllocHelpers>("TolvaEngine", "NoAllocHelpers", kTypeAttrNotPublic | kTypeAttrSealed);
    EnumWithValues<MeshTopology>(image, "TolvaEngine", "MeshTopology",
                         {{"Triangles", 0}, {"Quads", 2}, {"Lines", 3}, {"LineStrip", 4}, {"Points", 5}});
    ClassInfo* channel = EnumWithValues<Mesh::InternalShaderChannel>(
        image, "TolvaEngine", "InternalShaderChannel",
        {{"Vertex", 0}, {"Normal", 1}, {"Color", 2}, {"TexCoord0", 3}, {"TexCoord1", 4}, {"TexCoord2", 5}, {"TexCoord3", 6}, {"Tangent", 7}});
    ClassInfo* channelType =
        EnumWithValues<Mesh::InternalVertexChannelType>(image, "TolvaEngine", "InternalVertexChannelType", {{"Float", 0}, {"Color", 2}});
    image.Class<Mesh>("TolvaEngine", "Mesh", kSealed);
    NestIn<Mesh>(channel);
    NestIn<Mesh>(channelType);
    image.Class<MeshFilter>("TolvaEngine", "MeshFilter", kSealed);

    // Renderers, sprites and sorting layers.
    image.Class<Renderer>("TolvaEngine", "Renderer", kTypeAttrPublic);
    image.Class<SpriteRenderer>("TolvaEngine", "SpriteRenderer", kSealed);
    EnumWithValues<SpriteMeshType>(image, "TolvaEngine", "SpriteMeshType", {{"FullRect", 0}, {"Tight", 1}});
    image.Class<Sprite>("TolvaEngine", "Sprite", kSealed)
        .Attribute<Attr<Bindings::HeaderFileAttribute, Literal("Runtime/Graphics/SpriteFrame.h")>>();
    image.Class<Sprites::DataUtility>("TolvaEngine.Sprites", "DataUtility", kStaticClass);
    image.Class<SortingLayer>("TolvaEngine", "SortingLayer", kTypeAttrPublic | kTypeAttrSequentialLayout);

    // The render pipeline hook and the experimental rendering playables.
    using namespace Experimental::Rendering;
    image.ValueType<ScriptableRenderContext>("TolvaEngine.Experimental.Rendering", "ScriptableRenderContext");
    image.Interface<IPipeline>("TolvaEngine.Experimental.Rendering", "IPipeline");
    image.Interface<IPipelineAsset>("TolvaEngine.Experimental.Rendering", "IPipelineAsset");
    image.Class<RenderPipelineManager>("TolvaEngine.Experimental.Rendering", "RenderPipelineManager", kStaticClass);
    image.ValueType<Experimental::Playables::CameraPlayable>("TolvaEngine.Experimental.Playables", "CameraPlayable");
    image.ValueType<Experimental::Playables::MaterialEffectPlayable>("TolvaEngine.Experimental.Playables", "MaterialEffectPlayable");
    image.ValueType<Experimental::Playables::TextureMixerPlayable>("TolvaEngine.Experimental.Playables", "TextureMixerPlayable");

    image.ValueType<DrivenPropertiesTracker>("TolvaEngine", "DrivenPropertiesTracker");

    // Attributes without behaviour.
    image.Class<HelpURLAttribute>("TolvaEngine", "HelpURLAttribute", kSealed);
    image.Class<HideInInspector>("TolvaEngine", "HideInInspector", kSealed);
    image.Class<DefaultValueTextAttribute>("TolvaEngine", "DefaultValueTextAttribute", kTypeAttrPublic);

    // Where an OnRenderImage method sits among its camera's image filters.
    image.Class<ImageEffectOpaque>("TolvaEngine", "ImageEffectOpaque", kSealed);
    image.Class<ImageEffectAfterScale>("TolvaEngine", "ImageEffectAfterScale", kSealed);
    image.Class<ImageEffectTransformsToLDR>("TolvaEngine", "ImageEffectTransformsToLDR", kSealed);

    // Culling groups and sprite atlas requests.
    image.ValueType<CullingGroupEvent>("TolvaEngine", "CullingGroupEvent");
    image.Class<CullingGroup>("TolvaEngine", "CullingGroup", kTypeAttrPublic | kTypeAttrSequentialLayout);
    image.Class<CullingGroup::StateChanged>("TolvaEngine", "StateChanged", kNestedDelegate).NestedIn<CullingGroup>();
    image.Class<U2D::SpriteAtlas>("TolvaEngine.U2D", "SpriteAtlas", kSealed);
    image.Class<U2D::SpriteAtlasManager>("TolvaEngine.U2D", "SpriteAtlasManager", kSealed);
    image.Class<U2D::SpriteAtlasManager::RequestAtlasCallback>("TolvaEngine.U2D", "RequestAtlasCallback", kNestedDelegate)
        .NestedIn<U2D::SpriteAtlasManager>();
}
} // namespace api
