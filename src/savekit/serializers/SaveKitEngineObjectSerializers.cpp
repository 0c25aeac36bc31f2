/*
 * Saves textures, meshes, materials, sprites, gradients and audio clips by value and rebuilds
 * them. Texture, mesh and material loads create an object and pass it to ReadInto; sprites,
 * gradients and clips are put together in Read, once the values their creation needs are known.
 * Sprites and materials hold textures, which go back through the writer and reader as typed
 * values. Layouts differ: textures and clips open with a count, a mesh with its settings bytes, a
 * material with its shader name, while sprites and gradients are fixed sequences. The order of
 * writes is therefore the format, and the reads must follow it.
 */
#include "savekit/serializers/SaveKitEngineObjectSerializers.h"

#include <utility>
#include <vector>

#include "api/audio/AudioClip.h"
#include "api/curves/Gradient.h"
#include "api/rendering/ImageConversion.h"
#include "api/rendering/Material.h"
#include "api/rendering/Mesh.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/serializers/SaveKitEngineValueSerializers.h"
#include "savekit/serializers/SaveKitExactClass.h"
#include "savekit/serializers/SaveKitPrimitiveSerializers.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
using System::Object;
using System::TypeOps;
using System::String;
using namespace TolvaEngine;

namespace
{
// The names in text are plain char strings, while the engine calls take managed ones.
Ref<String> Named(const char* name) { return String::New(name); }
} // namespace

SaveKitTexture2DSerializer::SaveKitTexture2DSerializer() : SaveKitTypeSerializer(TypeOps::Of<Texture2D>()) { typeCode = 17; }

void SaveKitTexture2DSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Texture2D> texture = ExactlyOf<Texture2D>(value);
    // Taken before anything is written: a texture that cannot be encoded fails here.
    Ref<cilnat::Array<uint8_t>> png = ImageConversion::EncodeToPNG(texture);
    const int32_t length = png->Length();
    auto* out = writer->binaryWriter.Get();
    // Six counts the length and the PNG bytes as two values; ReadInto takes both in its step 0 and
    // so has five steps.
    out->Write(uint8_t(6));
    out->Write(length);
    out->Write(png);
    out->Write(int32_t(texture->get_filterMode()));
    out->Write(texture->get_anisoLevel());
    out->Write(int32_t(texture->get_wrapMode()));
    out->Write(texture->get_mipMapBias());
}

Ref<Object> SaveKitTexture2DSerializer::Read(Ref<SaveKitReader> reader)
{
    // Made 0 by 0 because the size is not stored on its own: the PNG data carries it, and loading
    // the image in ReadInto supplies it.
    Ref<Texture2D> texture = cilnat::NewObject<Texture2D>(int32_t(0), int32_t(0));
    ReadInto(reader, Ref<Object>(texture));
    return texture;
}

void SaveKitTexture2DSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<Texture2D> texture = ExactlyOf<Texture2D>(target);
    auto* in = reader->binaryReader.Get();
    ReadPropertySteps(reader, 5, [&](int32_t step) {
        switch (step)
        {
        case 0:
        {
            // The length passes through ReadCount before that many bytes are asked for. The bytes
            // are consumed before decoding is tried, so the stream stands at the filter mode
            // whether or not they form an image.
            const int32_t length = reader->ReadCount(text::kPngLengthField);
            // Bytes that are no image leave the texture as the loader leaves it (not
            // readable, so it is not applied); the other properties still read.
            if (ImageConversion::LoadImage(texture, in->ReadBytes(length)))
                texture->Apply();
            break;
        }
        case 1:
            texture->set_filterMode(FilterMode(in->ReadInt32()));
            break;
        case 2:
            texture->set_anisoLevel(in->ReadInt32());
            break;
        case 3:
            texture->set_wrapMode(TextureWrapMode(in->ReadInt32()));
            break;
        default:
            texture->set_mipMapBias(in->ReadSingle());
        }
    });
}

SaveKitMeshSerializer::SaveKitMeshSerializer() : SaveKitTypeSerializer(TypeOps::Of<Mesh>()) { typeCode = 15; }

void SaveKitMeshSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Mesh> mesh = ExactlyOf<Mesh>(value);
    Ref<SaveKitSettings> settings = writer->settings;
    if (mesh.Get() == nullptr)   // fails before anything is written
        cilnat::RaiseNullReferenceException();
    // These bytes come first because the optional arrays below have no marks of their own: the
    // reader can tell which were written just from the flags. A flag changed between this line and
    // the tests below would make body and flags disagree.
    writer->binaryWriter->Write(settings->GetMeshSettingsBytes());
    writer->Write<Ref<cilnat::Array<Vector3>>>(mesh->get_vertices());
    // The full index list is written even when sub-mesh lists follow, so a mesh saved without them
    // still has its faces.
    writer->Write<Ref<cilnat::Array<int32_t>>>(mesh->get_triangles());
    if (settings->saveSubmeshes)
    {
        const int32_t subMeshes = mesh->get_subMeshCount();
        writer->Write<int32_t>(subMeshes);
        for (int32_t i = 0; i < subMeshes; ++i)
            writer->Write<Ref<cilnat::Array<int32_t>>>(mesh->GetTriangles(i));
    }
    if (settings->saveSkinWeights)
    {
        // Bind poses and bone weights share one flag, since skinning needs both: the weights refer
        // to bones, and the poses describe those bones.
        writer->Write<Ref<cilnat::Array<Matrix4x4>>>(mesh->get_bindposes());
        writer->Write<Ref<cilnat::Array<BoneWeight>>>(mesh->get_boneWeights());
    }
    if (settings->saveNormals)
        writer->Write<Ref<cilnat::Array<Vector3>>>(mesh->get_normals());
    if (settings->saveUV)
        writer->Write<Ref<cilnat::Array<Vector2>>>(mesh->get_uv());
    if (settings->saveUV2)
        writer->Write<Ref<cilnat::Array<Vector2>>>(mesh->get_uv2());
    if (settings->saveTangents)
        writer->Write<Ref<cilnat::Array<Vector4>>>(mesh->get_tangents());
    if (settings->saveColors)
        writer->Write<Ref<cilnat::Array<Color32>>>(mesh->get_colors32());
}

Ref<Object> SaveKitMeshSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    ReadInto(reader, Ref<Object>(mesh));
    return mesh;
}

void SaveKitMeshSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<Mesh> mesh = ExactlyOf<Mesh>(target);
    Ref<SaveKitSettings> settings = reader->settings;
    // The stored flags replace those in the reader's settings and steer the rest of this method.
    // They are not put back afterwards, so the settings keep the flags of the mesh read last.
    settings->SetMeshSettingsFromBytes(reader->ReadCountedBytes());
    // Vertices are set before triangles because the triangle values are indices into them.
    mesh->set_vertices(reader->ReadArray<Vector3>(cilnat::NewObject<SaveKitVector3Serializer>()));
    mesh->set_triangles(reader->ReadArray<int32_t>(cilnat::NewObject<SaveKitIntSerializer>()));
    if (settings->saveSubmeshes)
    {
        // A count the body cannot hold is refused before the mesh is given that many sub-meshes.
        mesh->set_subMeshCount(reader->ReadCount(text::kSubMeshCountField));
        // Replaces the single index list set above with one list per sub-mesh, in index order.
        // With a count of 2, two arrays are read, for sub-meshes 0 and 1.
        for (int32_t i = 0; i < mesh->get_subMeshCount(); ++i)
            mesh->SetTriangles(reader->ReadArray<int32_t>(cilnat::NewObject<SaveKitIntSerializer>()), i);
    }
    if (settings->saveSkinWeights)
    {
        mesh->set_bindposes(reader->ReadArray<Matrix4x4>());
        mesh->set_boneWeights(reader->ReadArray<BoneWeight>());
    }
    // Normals that were not stored are computed from the vertices and triangles, so this must stay
    // after both. UVs, tangents and colours that were not stored are left untouched.
    if (settings->saveNormals)
        mesh->set_normals(reader->ReadArray<Vector3>(cilnat::NewObject<SaveKitVector3Serializer>()));
    else
        mesh->RecalculateNormals();
    if (settings->saveUV)
        mesh->set_uv(reader->ReadArray<Vector2>(cilnat::NewObject<SaveKitVector2Serializer>()));
    if (settings->saveUV2)
        mesh->set_uv2(reader->ReadArray<Vector2>(cilnat::NewObject<SaveKitVector2Serializer>()));
    if (settings->saveTangents)
        mesh->set_tangents(reader->ReadArray<Vector4>(cilnat::NewObject<SaveKitVector4Serializer>()));
    if (settings->saveColors)
        mesh->set_colors32(reader->ReadArray<Color32>(cilnat::NewObject<SaveKitColor32Serializer>()));
}

SaveKitMaterialSerializer::SaveKitMaterialSerializer() : SaveKitTypeSerializer(TypeOps::Of<Material>()) { typeCode = 27; }

void SaveKitMaterialSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    // A plain cast, so a subclass of Material is accepted, unlike the exact class asked for by the
    // other serializers here.
    Ref<Material> material = cilnat::Cast<Material>(value);
    // Written ahead of the count, so it is not one of the three steps: ReadInto always reads a
    // shader name.
    writer->Write<Ref<String>>(material->get_shader()->get_name());
    // Three groups follow: the main colour, the textures, and the colours and floats together.
    writer->Write<uint8_t>(uint8_t(3));
    Ref<String> mainColor = Named(text::kMaterialMainColor);
    const bool hasMainColor = material->HasProperty(mainColor);
    // The flag tells the reader whether a colour follows; after false, the next bytes already
    // belong to the texture group.
    writer->Write<bool>(hasMainColor);
    if (hasMainColor)
        writer->Write<Color>(material->GetColor(mainColor));

    // Only 2D textures are stored; render textures, cubemaps and the like are left out.
    std::vector<std::pair<Ref<String>, Ref<Texture2D>>> taken;
    // The textures are gathered first because their number has to be written before the entries.
    // If three listed properties hold two 2D textures and a cubemap, the count is 2 and the
    // cubemap's name is not stored either.
    for (const char* name : text::kMaterialTextures)
    {
        Ref<String> property = Named(name);
        if (!material->HasProperty(property))
            continue;
        Ref<Texture> texture = material->GetTexture(property);
        // The class must be exactly Texture2D, and the engine's own test must also accept the
        // object, not just the reference be set.
        if (texture.Get() != nullptr && texture->GetClass() == cilnat::ClassOf<Texture2D>() && TolvaEngine::Object::op_Implicit(texture))
            taken.emplace_back(property, cilnat::Cast<Texture2D>(Ref<Object>(texture)));
    }
    writer->Write<int32_t>(int32_t(taken.size()));
    for (const auto& [property, texture] : taken)
    {
        // Textures carry their property name, so the list of names can change without upsetting
        // stored materials.
        writer->Write<Ref<String>>(property);
        writer->Write<Ref<Texture2D>>(texture);
        writer->Write<Vector2>(material->GetTextureOffset(property));
        writer->Write<Vector2>(material->GetTextureScale(property));
    }

    // No names are stored here: a flag is matched to its property by its place in the list. The
    // order and length of this list and of the float list are thus part of the format, and adding,
    // removing or moving a name shifts the reading of existing saves.
    for (const char* name : text::kMaterialColors)
    {
        Ref<String> property = Named(name);
        const bool has = material->HasProperty(property);
        writer->Write<bool>(has);
        if (has)
            writer->Write<Color>(material->GetColor(property));
    }
    for (const char* name : text::kMaterialFloats)
    {
        Ref<String> property = Named(name);
        const bool has = material->HasProperty(property);
        writer->Write<bool>(has);
        if (has)
            writer->Write<float>(material->GetFloat(property));
    }
}

Ref<Object> SaveKitMaterialSerializer::Read(Ref<SaveKitReader> reader)
{
    // The default shader serves to construct the material; ReadInto replaces it with the stored
    // one at once.
    Ref<Material> material = cilnat::NewObject<Material>(Shader::Find(Named(text::kDefaultShaderName)));
    ReadInto(reader, Ref<Object>(material));
    return material;
}

void SaveKitMaterialSerializer::ReadInto(Ref<SaveKitReader> reader, Ref<Object> target)
{
    Ref<Material> material = cilnat::Cast<Material>(target);
    auto* in = reader->binaryReader.Get();
    // The shader goes in before the values, because the properties being set are those the shader
    // defines.
    material->set_shader(Shader::Find(reader->ReadText()));
    ReadPropertySteps(reader, 3, [&](int32_t step) {
        if (step == 0)
        {
            if (in->ReadBoolean())
                material->SetColor(Named(text::kMaterialMainColor), reader->Read<Color>());
        }
        else if (step == 1)
        {
            const int32_t count = reader->ReadCount(text::kMaterialTextureCountField);
            for (int32_t i = 0; i < count; ++i)
            {
                // The whole entry is read into locals before the material is touched. Separate
                // statements also fix the order of the reads, which C++ does not do for the
                // arguments of one call.
                Ref<String> property = reader->ReadText();
                Ref<Texture2D> texture = reader->Read<Ref<Texture2D>>();
                const Vector2 offset = reader->Read<Vector2>();
                const Vector2 scale = reader->Read<Vector2>();
                material->SetTexture(property, Ref<Texture>(texture));
                material->SetTextureOffset(property, offset);
                material->SetTextureScale(property, scale);
            }
        }
        else
        {
            // Walks the same two lists as Write, one flag per name. A false flag leaves the
            // material's current value for that name.
            for (const char* name : text::kMaterialColors)
                if (in->ReadBoolean())
                    material->SetColor(Named(name), reader->Read<Color>());
            for (const char* name : text::kMaterialFloats)
                if (in->ReadBoolean())
                    material->SetFloat(Named(name), reader->Read<float>());
        }
    });
}

SaveKitSpriteSerializer::SaveKitSpriteSerializer() : SaveKitTypeSerializer(TypeOps::Of<Sprite>()) { typeCode = 31; }

void SaveKitSpriteSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Sprite> sprite = ExactlyOf<Sprite>(value);
    const Bounds bounds = sprite->get_bounds();
    const Vector3 center = bounds.get_center();
    const Vector3 extents = bounds.get_extents();
    writer->Write<Ref<Texture2D>>(sprite->get_texture());
    writer->Write<Rect>(sprite->get_rect());
    // Recovers the pivot, as a fraction of the sprite's size, from where the bounds' centre lies.
    // A centre at 0 gives 0.5, the middle. With extents 1 and centre 1 the sprite lies wholly to
    // the right of its origin: 0.5 - (1 / 1) * 0.5 = 0, the left edge.
    writer->Write<Vector2>(Vector2(0.5f - (center.x / extents.x) * 0.5f, 0.5f - (center.y / extents.y) * 0.5f));
    // Pixels per unit, from the width in pixels over the width in units: 100 pixels across 2 units
    // give 50.
    writer->Write<float>(sprite->get_textureRect().get_width() / bounds.get_size().x);
    writer->Write<Ref<String>>(sprite->get_name());
}

Ref<Object> SaveKitSpriteSerializer::Read(Ref<SaveKitReader> reader)
{
    // Texture, rectangle, pivot and scale are read first because Sprite::Create takes them
    // together; there is no empty sprite to fill step by step.
    Ref<Texture2D> texture = reader->Read<Ref<Texture2D>>();
    const Rect rect = reader->Read<Rect>();
    const Vector2 pivot = reader->Read<Vector2>();
    const float pixelsPerUnit = reader->Read<float>();
    Ref<Sprite> sprite = Sprite::Create(texture, rect, pivot, pixelsPerUnit);
    // Read before the test below, so the name's bytes are used up even when no sprite was made.
    Ref<String> name = reader->Read<Ref<String>>();
    // No sprite (the engine refused the texture or rectangle and said why): nothing to name.
    if (sprite.Get() != nullptr)
        sprite->set_name(name);
    return sprite;
}

// Sets no type code of its own, so the base class's initial value stands.
SaveKitGradientSerializer::SaveKitGradientSerializer() : SaveKitTypeSerializer(TypeOps::Of<Gradient>()) {}

void SaveKitGradientSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<Gradient> gradient = ExactlyOf<Gradient>(value);
    // Colour keys come before alpha keys, with no count byte ahead of them, so the body has no
    // room for optional later values.
    writer->Write<Ref<cilnat::Array<GradientColorKey>>>(gradient->get_colorKeys());
    writer->Write<Ref<cilnat::Array<GradientAlphaKey>>>(gradient->get_alphaKeys());
}

Ref<Object> SaveKitGradientSerializer::Read(Ref<SaveKitReader> reader)
{
    Ref<Gradient> gradient = cilnat::NewObject<Gradient>();
    // Both arrays are read into locals, colours first. Reading them inside the SetKeys call would
    // leave their order to the compiler.
    Ref<cilnat::Array<GradientColorKey>> colours = reader->ReadArray<GradientColorKey>(cilnat::NewObject<SaveKitGradientColorKeySerializer>());
    Ref<cilnat::Array<GradientAlphaKey>> alphas = reader->ReadArray<GradientAlphaKey>(cilnat::NewObject<SaveKitGradientAlphaKeySerializer>());
    gradient->SetKeys(colours, alphas);
    return gradient;
}

SaveKitAudioClipSerializer::SaveKitAudioClipSerializer() : SaveKitTypeSerializer(TypeOps::Of<AudioClip>()) { typeCode = 25; }

void SaveKitAudioClipSerializer::Write(Ref<Object> value, Ref<SaveKitWriter> writer)
{
    Ref<AudioClip> clip = ExactlyOf<AudioClip>(value);
    auto* out = writer->binaryWriter.Get();
    const int32_t samples = clip->get_samples();
    const int32_t channels = clip->get_channels();
    // Name, samples, channels, frequency and the sample data make five.
    out->Write(uint8_t(5));
    out->Write(clip->get_name());
    out->Write(samples);
    out->Write(channels);
    out->Write(clip->get_frequency());
    // The sample count is per channel, so the buffer holds their product: 44100 samples in 2
    // channels need 88200 floats.
    Ref<cilnat::Array<float>> data = cilnat::Array<float>::New(samples * channels);
    clip->GetData(data, 0);
    writer->Write<Ref<cilnat::Array<float>>>(data);
}

Ref<Object> SaveKitAudioClipSerializer::Read(Ref<SaveKitReader> reader)
{
    auto* in = reader->binaryReader.Get();
    const int32_t count = in->ReadByte();
    Ref<System::String> name = System::String::Empty();
    int32_t samples = 0, channels = 0, frequency = 0;
    // Stays null until the data step makes the clip, so a body with a count of 4 or less gives a
    // null result.
    Ref<AudioClip> clip;
    // Steps past the fifth are not read; a higher count still gives a clip from the first five
    // values.
    for (int32_t step = 0; step < count && step < 5; ++step)
    {
        switch (step)
        {
        case 0:
            name = reader->ReadText();
            break;
        case 1:
            samples = in->ReadInt32();
            break;
        case 2:
            channels = in->ReadInt32();
            break;
        case 3:
            frequency = in->ReadInt32();
            break;
        default:
            // Creating the clip needs the four values before it, so it waits for the data step.
            // The clip must exist before SetData can fill it, from offset 0 as in Write.
            clip = AudioClip::Create(name, samples, channels, frequency, false);
            clip->SetData(reader->ReadArray<float>(cilnat::NewObject<SaveKitFloatSerializer>()), 0);
        }
    }
    return clip;
}
} // namespace savekit
