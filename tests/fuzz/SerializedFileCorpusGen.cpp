// Writes the seed corpus of the serialized-file fuzz target: small files of several format
// versions, with and without type trees, in both byte orders, with a script component whose
// fields hold every kind of script value.
// Usage: serializedfile_corpus_gen <output folder>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>

#include "SerializedFileFuzz.h"
#include "animation/animator/Animator.h"
#include "animation/controller/AnimatorController.h"
#include "animation/legacy/Animation.h"
#include "animation/controller/ControllerTestSupport.h"
#include "camera/camera/Camera.h"
#include "camera/flares/FlareLayer.h"
#include "camera/gui/GUILayer.h"
#include "camera/gui/GUITexture.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferUtility.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasGroup.h"
#include "files/preload/PreloadData.h"
#include "files/archive/Decompressor.h"
#include "files/serialized/SerializedFileWriter.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "shaders/tags/ShaderTags.h"
#include "graphics/procedural/ProceduralMaterial.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "audio/clips/AudioClip.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "physics2d/settings/Physics2DSettings.h"
#include "physics2d/settings/PhysicsMaterial2D.h"
#include "player/input/InputManager.h"
#include "player/resources/ResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/textasset/TextAsset.h"
#include "serialize/transfer/TransferUtility.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/serialized/SerializedTransferHelpers.h"
#include "graphics/crunch/CrunchWriter.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/sprites/SpriteMask.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "text/legacy/GUIText.h"
#include "text/legacy/TextMesh.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "gfx/caps/GraphicsCaps.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/variants/ShaderVariantCollection.h"
#include "shaders/shader/Shader.h"

namespace
{
// A shader as a build stores it, with a block for OpenGL ES 3 and one for Metal (the
// engine's own writer stores none).
struct SeedShader
{
    SerializedShader m_ParsedForm;
    // The platform list runs parallel to the three lists below: entry i of each describes the
    // block of platforms[i]. The blocks must therefore be appended in this order, which
    // WriteShaderSeeds does.
    std::vector<uint32_t> platforms{9, 14};
    std::vector<uint32_t> offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressedBlob;
    std::vector<ShaderDependencyReference> m_Dependencies;
    bool m_ShaderIsBaked = true;

    // This becomes the type name at the root of the tree that GenerateTypeTree makes from the
    // struct, so the file shows a Shader and not a SeedShader.
    static const char* GetTypeString() { return "Shader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same function yields both the tree and the bytes, so the two agree by construction.
        // The order of the calls is the stored layout; moving one changes both.
        transfer.Transfer(m_ParsedForm, "m_ParsedForm");
        TransferAligned(transfer, platforms, "platforms");
        TransferAligned(transfer, offsets, "offsets");
        TransferAligned(transfer, compressedLengths, "compressedLengths");
        TransferAligned(transfer, decompressedLengths, "decompressedLengths");
        TransferAligned(transfer, compressedBlob, "compressedBlob");
        TransferAligned(transfer, m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        // The flag takes one byte, so the padding brings the end of the object back to a multiple
        // of four.
        transfer.Align();
    }
};

// A parsed form with a property, a pass whose vertex stage has a sub-program with
// parameters and a keyword, and tags.
void FillParsedForm(SerializedShader& form)
{
    // Shared by three seeds: the engine's asset data, SeedShader and a real Shader object. The tag
    // and keyword lookups below need their registries, so WriteShaderSeeds initializes those
    // before the first call.
    form.m_Name = "Sprites/Seed";
    form.m_FallbackName = "Diffuse";
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_DefValue[0] = 1.0f;
    form.m_PropInfo.m_Props.push_back(color);
    SerializedPass pass;
    pass.m_Name = "FORWARD";
    pass.m_ProgramMask = 2;
    pass.m_State.rtBlend[0].srcBlend.val = 5.0f;
    pass.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    SerializedSubProgram sub;
    sub.m_BlobIndex = 0;
    VectorParameter vector;
    vector.m_Name = "_Color";
    vector.m_Dim = 4;
    sub.m_VectorParams.push_back(vector);
    ConstantBuffer buffer;
    buffer.m_Name = "Globals";
    buffer.m_Size = 64;
    // The parameter has to exist before it can be named, so the list is sized first.
    buffer.m_MatrixParams.resize(1);
    buffer.m_MatrixParams[0].m_Name = "_Matrix";
    sub.m_ConstantBuffers.push_back(buffer);
    // The seed material in WriteShaderSeeds enables the same keyword.
    sub.m_KeywordSet.Enable(ShaderKeywordMap::GetOrCreateKeyword("SEED_ON"));
    // The form is built from the inside out: push_back stores a copy, so the sub-program must be
    // complete here, the pass before it joins the sub-shader, and the sub-shader before it joins
    // the form. A later change to the local would not reach the form.
    pass.programs[1].m_SubPrograms.push_back(sub);
    SerializedSubShader subShader;
    subShader.m_Tags.tags[GetShaderTagID("Queue")] = GetShaderTagID("Transparent");
    subShader.m_Passes.push_back(pass);
    form.m_SubShaders.push_back(subShader);
}

// A version-17 file of one object (path ID 1) of the class, with its own tree; big-endian files
// take data already in that byte order.
bool WriteSingleObjectSeed(const std::string& path, int32_t classID, const std::vector<uint8_t>& data, const TypeTree& tree,
                           bool bigEndian = false)
{
    // Wraps finished object bytes into a file and does no conversion itself. The bigEndian flag
    // describes the file, so a caller that sets it must have swapped the data beforehand, as
    // WriteSpriteMaskSeeds does with SwapByTree.
    SerializedFileDescription d;
    d.formatVersion = 17;
    d.bigEndian = bigEndian;
    SerializedFileWriterType type;
    type.classID = classID;
    // The description keeps a pointer to the tree, not a copy, so the caller's tree must live
    // until the file has been written.
    type.typeTree = &tree;
    d.types.push_back(type);
    SerializedFileWriterObject object;
    object.pathID = 1;
    // An index into d.types, not a class ID; 0 is the single type pushed above.
    object.typeID = 0;
    object.data = data;
    d.objects.push_back(object);
    return WriteSerializedFileToPath(d, path.c_str());
}

// The object as a file of one object with its own tree; the object is destroyed.
bool WriteObjectSeed(const std::string& path, int32_t classID, Object* object)
{
    // Takes over the object: it is destroyed on success and on failure, so callers must not touch
    // it afterwards. The tree and the bytes are both made with flags 0, so that the tree describes
    // the bytes that were written.
    TypeTree tree;
    GenerateObjectTypeTree(*object, tree, 0);
    std::vector<uint8_t> data;
    const bool written = WriteObjectToMemory(*object, data, 0);
    // This comes before the result is looked at, so a failed write does not leave the object
    // behind. The tree and the bytes no longer need it.
    DestroySingleObject(object);
    return written && WriteSingleObjectSeed(path, classID, data, tree);
}

// Reverses the byte order of every value of the data as the tree lays it out; the position
// after the node, or ~0 when the data does not fit.
uint64_t SwapByTree(const TypeTreeIterator& node, std::vector<uint8_t>& data, uint64_t p)
{
    // A value that would run past the end is left as it is. The position still moves on, and the
    // check at the top of the next call turns the overrun into the failure value.
    auto swapAt = [&](uint64_t at, size_t size) {
        if (at + size <= data.size())
            std::reverse(data.begin() + long(at), data.begin() + long(at + size));
    };
    // The failure value passes straight through, so one misfit ends the whole walk. A position
    // equal to the size is accepted: it is where the walk stands after the last value.
    if (p == ~uint64_t(0) || p > data.size())
        return ~uint64_t(0);
    const TypeTreeNode& n = node.GetNode();
    if (n.IsArray())
    {
        // The count is read before its bytes are swapped. Read afterwards, a count of 2 would come
        // back as 0x02000000 on a little-endian host.
        int32_t count = 0;
        if (p + 4 <= data.size())
            std::memcpy(&count, data.data() + p, 4);
        swapAt(p, 4);
        p += 4;
        // A negative count, or one above the number of bytes in the data, cannot be real for
        // elements of at least one byte. Refusing it keeps a wrong tree from driving a huge loop.
        if (count < 0 || uint64_t(count) > data.size())
            return ~uint64_t(0);
        // An array node has two children, the size and then the element. The one element node
        // serves as the pattern for every entry, each starting where the one before it ended.
        TypeTreeIterator element = node.Children().Next();
        for (int32_t i = 0; i < count && p != ~uint64_t(0); ++i)
            p = SwapByTree(element, data, p);
    }
    else if (!node.Children().IsNull())
    {
        // A structure has no bytes of its own. Its children are walked in order, each from the
        // position the previous one returned.
        for (TypeTreeIterator c = node.Children(); !c.IsNull() && p != ~uint64_t(0); c = c.Next())
            p = SwapByTree(c, data, p);
    }
    else
    {
        // Leaves of one byte have no order to reverse, and leaves of other sizes are passed over
        // unchanged. The position advances by the leaf's size either way.
        if (n.m_ByteSize == 2 || n.m_ByteSize == 4 || n.m_ByteSize == 8)
            swapAt(p, size_t(n.m_ByteSize));
        p += uint64_t(n.m_ByteSize);
    }
    // Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8. The failure value has to be
    // kept out, because ~0 plus 3 wraps to 2 and rounds down to 0, which would look like a valid
    // position.
    if (p != ~uint64_t(0) && (n.m_MetaFlag & kMetaAlignAfter))
        p = (p + 3) & ~uint64_t(3);
    return p;
}

// One object of class 48 with its own tree.
bool WriteShaderSeed(const std::string& path, std::vector<uint8_t>& data, const TypeTree& tree)
{
    return WriteSingleObjectSeed(path, 48, data, tree);
}

// Writes four files: the parsed form from the engine's asset data, the same form with compressed
// blocks, a Shader object and a Material object. The first two return at once on failure, while
// the last two share an exit at the end because they own objects that must be destroyed.
bool WriteShaderSeeds(const std::string& folder)
{
    // Both registries must be ready before FillParsedForm asks for tag IDs and before the
    // material's property IDs are looked up further down.
    InitializePropertyNameRegistry();
    InitializeShaderTags();
    ShaderAssetData written;
    FillParsedForm(written.m_ParsedForm);
    std::vector<uint8_t> bytes;
    TypeTree tree;
    GenerateTypeTree(written, tree);
    if (!WriteToBytes(written, bytes) || !WriteShaderSeed(folder + "/v17_trees_shader.bin", bytes, tree))
        return false;

    SeedShader stored;
    FillParsedForm(stored.m_ParsedForm);
    Lz4Compressor lz4;
    // The lengths are given because the blocks contain zero bytes; built from the bare literal,
    // each string would end after its first byte. The first has 12 bytes before a name of four
    // letters, 16 in all, and the second 12 and five, 17 in all.
    const std::string blocks[] = {std::string("\x01\0\0\0\x0c\0\0\0\x04\0\0\0gles", 16), std::string("\x01\0\0\0\x0c\0\0\0\x05\0\0\0metal", 17)};
    for (const std::string& block : blocks)
    {
        // The buffer gets the worst-case size, since packing so short a block may make it longer.
        std::vector<uint8_t> packed(lz4.GetCompressBound(block.size()));
        // Goes in as the capacity of the buffer and comes back as the number of bytes used. Only
        // that many are appended to the blob below.
        size_t packedLength = packed.size();
        if (!lz4.Compress(block.data(), block.size(), packed.data(), &packedLength))
            return false;
        // The offset is the blob's length before this block is appended: 0 for the first block,
        // and the first block's packed length for the second. Taking it after the insert would
        // point past the block.
        stored.offsets.push_back(uint32_t(stored.compressedBlob.size()));
        stored.compressedLengths.push_back(uint32_t(packedLength));
        stored.decompressedLengths.push_back(uint32_t(block.size()));
        stored.compressedBlob.insert(stored.compressedBlob.end(), packed.begin(), packed.begin() + long(packedLength));
    }
    TypeTree storedTree;
    GenerateTypeTree(stored, storedTree);
    if (!WriteToBytes(stored, bytes) || !WriteShaderSeed(folder + "/v17_trees_shader_blocks.bin", bytes, storedTree))
        return false;

    // The shader and material objects as the engine writes them.
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The object gets the same name as the form's own m_Name.
    shader->SetName("Sprites/Seed");
    FillParsedForm(shader->GetParsedFormForWriting());
    TypeTree shaderTree;
    GenerateObjectTypeTree(*shader, shaderTree, 0);
    // The result is kept instead of returned, so that the material seed is still tried and both
    // objects reach their destruction below.
    const bool shaderWritten = WriteObjectToMemory(*shader, bytes, 0) && WriteShaderSeed(folder + "/v17_trees_shader_object.bin", bytes, shaderTree);
    Material* material = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->SetName("Seed");
    material->SetShaderKeywords(core::string("SEED_ON FOG"));
    material->SetCustomRenderQueue(3000);
    material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Transparent"));
    // Properties are keyed by ID, so each name goes through the property registry first. The three
    // maps get one entry each: a float, a colour and a texture slot with default contents.
    material->GetSavedPropertiesForWriting().m_Floats[GetPropertyID("_Glossiness")] = 0.5f;
    material->GetSavedPropertiesForWriting().m_Colors[GetPropertyID("_Color")] = ColorRGBAf{1, 0.5f, 0.25f, 1};
    material->GetSavedPropertiesForWriting().m_TexEnvs[GetPropertyID("_MainTex")] = TolvaTexEnv();
    TypeTree materialTree;
    GenerateObjectTypeTree(*material, materialTree, 0);
    std::vector<uint8_t> materialBytes;
    bool materialWritten = WriteObjectToMemory(*material, materialBytes, 0);
    // The description is filled in the same way as in WriteSingleObjectSeed: one type, one object
    // with path ID 1, and a tree held by pointer. That is why materialTree is declared outside
    // this block.
    if (materialWritten)
    {
        SerializedFileDescription d;
        d.formatVersion = 17;
        SerializedFileWriterType type;
        type.classID = kMaterialClassID;
        type.typeTree = &materialTree;
        d.types.push_back(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        object.typeID = 0;
        object.data = materialBytes;
        d.objects.push_back(object);
        materialWritten = WriteSerializedFileToPath(d, (folder + "/v17_trees_material.bin").c_str());
    }
    DestroySingleObject(material);
    DestroySingleObject(shader);
    return shaderWritten && materialWritten;
}
} // namespace

namespace
{
// Lowest byte first, whatever the host's order: 16384, which is 0x4000, becomes the bytes 00 40 00
// 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// A controller with the two-layer constant: its stream is assembled around the constant's
// own bytes (name "Hero", the constant laid out in one reserved block), read back, and then
// given its strings, clips and behaviours.
AnimatorController* MakeController(int32_t clipA, int32_t clipB, int32_t behaviour)
{
    // The two-layer constant is built in this allocator, which therefore has to outlive the write
    // below. After that the controller depends only on the copied bytes.
    kinetor::memory::ChainedAllocator allocator(4096, kMemTempAlloc);
    std::vector<uint8_t> constant;
    if (!WriteToBytes(*controller_test::BuildTwoLayerConstant(allocator), constant, 0,
                      static_cast<kinetor::memory::Allocator*>(&allocator)))
        return nullptr;
    std::vector<uint8_t> stream;
    // A string is stored as its length followed by its characters. "Hero" fills exactly four
    // bytes, so no padding is needed before the next value; a name of another length would have to
    // be padded here by hand.
    PutU32(stream, 4);
    stream.insert(stream.end(), {'H', 'e', 'r', 'o'});
    PutU32(stream, 16384);
    stream.insert(stream.end(), constant.begin(), constant.end());
    for (int i = 0; i < 5; ++i)
        PutU32(stream, 0);
    PutU32(stream, 1);
    AnimatorController* controller =
        static_cast<AnimatorController*>(Object::Produce(TypeOf<AnimatorController>(), TypeOf<AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A successful read is not enough. Without the constant the seed would carry a controller with
    // no state machine, so that case also returns null, and main then stops with an error.
    if (!ReadObjectFromMemory(*controller, stream, 0) || controller->GetControllerConstant() == nullptr)
        return nullptr;
    // This number is the state's ID. The same value keys the behaviour range below, which ties
    // that range to the state called "Base Layer.Idle".
    controller->AddString(0x12345678u, core::string("Base Layer.Idle"));
    controller->AddString(7u, core::string("Speed"));
    AnimationClipVector clips(kMemTempAlloc);
    clips.resize_initialized(2);
    // References are set by instance ID, so nothing here needs a real animation clip. The main
    // function passes the IDs of two plain fuzz objects.
    clips[0].SetInstanceID(clipA);
    clips[1].SetInstanceID(clipB);
    controller->SetAnimationClips(clips);
    StateMachineBehaviourVectorDescription description;
    // The lookup takes three steps: the key of the state leads to the range {0, 1}, that range
    // covers the first entry of the index list, and that entry holds 0, which selects
    // behaviours[0]. All three have to be changed together, or a range or index would point
    // outside its list.
    description.m_StateMachineBehaviourRanges = {{StateKey{0x12345678u, 0}, StateRange{0, 1}}};
    description.m_StateMachineBehaviourIndices.push_back(0);
    StateMachineBehaviourVector behaviours(kMemTempAlloc);
    behaviours.resize_initialized(1);
    behaviours[0].SetInstanceID(behaviour);
    controller->SetStateMachineBehaviours(behaviours, description);
    controller->SetMultiThreadedStateMachine(false);
    return controller;
}
} // namespace

namespace
{
// The stored form of a 2D texture or cubemap, field by field, so a seed can hold data the
// engine's own writer makes only from a load (crunched blobs).
struct SeedTexture
{
    std::string name;
    // completeImageSize is the size of one image with its levels, not of all the data. For the
    // cubemap seed it is one face, while data holds six.
    int32_t width = 0, height = 0, completeImageSize = 0, format = 0, mipCount = 1;
    bool readable = true;
    int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    int32_t usage = 0, colorSpace = 1;
    std::vector<uint8_t> data;
    StreamingInfo stream;
    // The cubemap seed uses this name too. It does not reach the file, because WriteTextureSeed
    // takes the tree from the loaded object and not from this struct.
    static const char* GetTypeString() { return "Texture2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stream made from these calls is read back by the real texture class without a tree
        // to guide it, so the order, the widths and the padding must match what that class reads.
        transfer.Transfer(name, "m_Name");
        int32_t fallback = 4;
        bool downscale = false;
        transfer.Transfer(fallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        // The preceding flag is one byte; without the padding the width would start at an odd
        // position, three bytes too early.
        transfer.Align();
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(completeImageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        transfer.Transfer(mipCount, "m_MipCount");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(usage, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The length is taken from data, so the struct is meant for writing: nothing here would
        // resize data to a length that was read. The length goes first and the raw bytes follow
        // it.
        int32_t size = int32_t(data.size());
        transfer.TransferTypelessSize(size, "image data");
        transfer.TransferTypelessBytes(size, data.data());
        // Left at its defaults by the seeds, whose pixels are inside the object.
        transfer.Transfer(stream, "m_StreamData");
    }
};

// A texture object read from the seed's bytes (the engine checks them), written as a file
// of one object with its own tree.
template<class T>
bool WriteTextureSeed(const std::string& path, int32_t classID, SeedTexture& seed, bool cube)
{
    // The seed takes a detour through the engine: the struct's bytes are loaded into a real T,
    // which is then written out again. The file thus has the class's own layout and tree, and a
    // seed the loader refuses is reported as a failure instead of being stored.
    std::vector<uint8_t> bytes;
    if (!WriteToBytes(seed, bytes))
        return false;
    // A cubemap stream continues with a list of source textures that SeedTexture does not
    // transfer. Each null reference takes 12 bytes, a four-byte file index and an eight-byte path
    // ID, so six of them take 72.
    if (cube)
        for (int i = 0; i < 6; ++i)
        {
            // Six null source textures.
            PutU32(bytes, 0);
            // Two zero words make up the eight-byte path ID.
            for (int k = 0; k < 2; ++k)
                PutU32(bytes, 0);
        }
    // Puts the list's count of 6 in front of the 72 bytes just appended. This works only after the
    // loop; run earlier, the same offset would land inside the texture's own fields.
    if (cube)
        bytes.insert(bytes.end() - 72, {6, 0, 0, 0});
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Both conditions matter: the object must be readable, and it must end up holding texture
    // data. Otherwise the seed would not exercise the image at all.
    if (!ReadObjectFromMemory(*texture, bytes, 0) || texture->GetTextureData() == nullptr)
        return false;
    TypeTree tree;
    GenerateObjectTypeTree(*texture, tree, 0);
    std::vector<uint8_t> data;
    if (!WriteObjectToMemory(*texture, data, 0))
        return false;
    DestroySingleObject(texture);
    return WriteSingleObjectSeed(path, classID, data, tree);
}

// A 64 x 32 render texture with its colour format code as stored (40 lies outside the codes
// a render texture can be created with).
bool WriteRenderTextureSeed(const std::string& path, int32_t colorFormat)
{
    // The size and sample count go through the setters, while the colour format is patched into
    // the written bytes. That way the seed can hold a code that the object itself would not be
    // created with.
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->SetAntiAliasing(2);
    TypeTree tree;
    GenerateObjectTypeTree(*texture, tree, 0);
    std::vector<uint8_t> data;
    const bool written = WriteObjectToMemory(*texture, data, 0);
    DestroySingleObject(texture);
    if (!written)
        return false;
    // width, height, antiAliasing, depthFormat, colorFormat follow one another.
    const int32_t stored[5] = {64, 32, 2, 2, 0};
    // Searching for the 20-byte run avoids a fixed offset, which would shift with any field stored
    // before it. If the run is missing the function fails instead of patching some other place.
    auto at = std::search(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(stored),
                          reinterpret_cast<const uint8_t*>(stored) + sizeof(stored));
    if (at == data.end())
        return false;
    // Four values of four bytes come before the colour format, so it starts 16 bytes into the run.
    // With 40 the bytes become 28 00 00 00; with 0 the patch leaves them as they were.
    std::memcpy(&*at + 16, &colorFormat, 4);
    return WriteSingleObjectSeed(path, kRenderTextureClassID, data, tree);
}

// A canvas of the current version and the same bytes declared as version 2 (whose reader
// sets the extra shader channels), and a canvas group.
bool WriteCanvasSeeds(const std::string& folder)
{
    auto produce = [](const RuntimeTypeInfo* type) { return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault); };
    UI::Canvas* canvas = static_cast<UI::Canvas*>(produce(TypeOf<UI::Canvas>()));
    canvas->SetRenderMode(UI::CameraMode);
    canvas->SetPlaneDistance(12.5f);
    canvas->SetSortingBucketNormalizedSize(0.25f);
    canvas->SetTargetDisplay(1);
    UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(produce(TypeOf<UI::CanvasGroup>()));
    group->SetAlpha(0.5f);
    group->SetIgnoreParentGroups(true);
    TypeTree canvasTree, groupTree;
    GenerateObjectTypeTree(*canvas, canvasTree, 0);
    GenerateObjectTypeTree(*group, groupTree, 0);
    std::vector<uint8_t> canvasData, groupData;
    // Both objects are destroyed right after this, whatever the result. The two trees and byte
    // vectors are all that the three files need.
    const bool written = WriteObjectToMemory(*canvas, canvasData, 0) && WriteObjectToMemory(*group, groupData, 0);
    DestroySingleObject(canvas);
    DestroySingleObject(group);
    if (!written || !WriteSingleObjectSeed(folder + "/v17_trees_canvas.bin", UI::kCanvasClassID, canvasData, canvasTree) ||
        !WriteSingleObjectSeed(folder + "/v17_trees_canvasgroup.bin", UI::kCanvasGroupClassID, groupData, groupTree))
        return false;
    // The tree is changed in place, so this must come after the file of the current version has
    // been written. Node names live in the tree's string storage and are compared as text; the
    // object's bytes stay the same, and only the declared version differs.
    for (TypeTreeNode& node : canvasTree.m_Nodes)
        if (std::string(canvasTree.GetString(node.m_TypeStrOffset)) == "Canvas")
            node.m_Version = 2;
    return WriteSingleObjectSeed(folder + "/v17_trees_canvas_v2.bin", UI::kCanvasClassID, canvasData, canvasTree);
}

// A GUIText and a TextMesh with every field away from its default.
bool WriteLegacyTextSeeds(const std::string& folder)
{
    auto produce = [](const RuntimeTypeInfo* type) { return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault); };
    auto* guiText = static_cast<TextRenderingPrivate::GUIText*>(produce(TypeOf<TextRenderingPrivate::GUIText>()));
    // Reset must come before the setters, since it would put the defaults back over the values.
    guiText->Reset();
    // The markup and the tab give the rich text and tab size fields something to act on.
    guiText->SetText("Score: <b>12</b>\tpoints");
    guiText->m_Anchor = 4;
    guiText->m_Alignment = 3;
    guiText->m_PixelOffset = Vector2f(2.0f, -3.0f);
    guiText->m_LineSpacing = 1.5f;
    guiText->m_TabSize = 8.0f;
    guiText->m_FontSize = 24;
    guiText->m_FontStyle = 1;
    guiText->m_Color = ColorRGBA32(10, 20, 30, 40);
    guiText->m_PixelCorrect = false;
    auto* textMesh = static_cast<TextRenderingPrivate::TextMesh*>(produce(TypeOf<TextRenderingPrivate::TextMesh>()));
    textMesh->Reset();
    textMesh->SetText("Hi\nthere");
    textMesh->m_OffsetZ = -0.5f;
    textMesh->m_CharacterSize = 0.25f;
    textMesh->m_Anchor = 8;
    textMesh->m_Alignment = 2;
    textMesh->m_FontSize = 32;
    textMesh->m_FontStyle = 2;
    textMesh->m_RichText = false;
    TypeTree guiTree, meshTree;
    GenerateObjectTypeTree(*guiText, guiTree, 0);
    GenerateObjectTypeTree(*textMesh, meshTree, 0);
    std::vector<uint8_t> guiData, meshData;
    const bool written = WriteObjectToMemory(*guiText, guiData, 0) && WriteObjectToMemory(*textMesh, meshData, 0);
    DestroySingleObject(guiText);
    DestroySingleObject(textMesh);
    return written && WriteSingleObjectSeed(folder + "/v17_trees_guitext.bin", kGUITextClassID, guiData, guiTree) &&
           WriteSingleObjectSeed(folder + "/v17_trees_textmesh.bin", kTextMeshClassID, meshData, meshTree);
}

// Three images that differ in how their size is worked out: a full level chain, a compressed blob
// and six faces. Each goes through WriteTextureSeed, so the engine's loader has to accept it
// first.
bool WriteTextureSeeds(const std::string& folder)
{
    // A 4 x 4 RGBA32 texture with its three levels.
    SeedTexture plain;
    plain.name = "tile";
    plain.width = plain.height = 4;
    plain.format = kTexFormatRGBA32;
    plain.mipCount = 3;
    // The levels are 4 x 4, 2 x 2 and 1 x 1, that is 16 + 4 + 1 pixels of four bytes, or 84 bytes.
    // The fill below wraps at 256: byte 20 gets 260, stored as 4.
    plain.completeImageSize = int32_t(CalculateMipChainSize(4, 4, kTexFormatRGBA32, 3));
    for (int32_t i = 0; i < plain.completeImageSize; ++i)
        plain.data.push_back(uint8_t(i * 13));
    if (!WriteTextureSeed<Texture2D>(folder + "/v17_trees_texture2d.bin", 28, plain, false))
        return false;
    // An 8 x 8 crunched DXT1 texture: one blob.
    crn_writer::Blob blob;
    blob.format = 0;
    blob.width = blob.height = 8;
    // DXT1 stores each 4 x 4 block in 8 bytes, and an 8 x 8 image has four such blocks, hence 32
    // bytes.
    std::vector<uint8_t> blocks(32);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i * 29 + 5);
    blob.levels.push_back({blocks});
    SeedTexture crunched;
    crunched.name = "crunched";
    crunched.width = crunched.height = 8;
    crunched.format = kTexFormatDXT1Crunched;
    crunched.data = crn_writer::Write(blob);
    // For a crunched format the image size is the length of the blob, not the 32 bytes it unpacks
    // to.
    crunched.completeImageSize = int32_t(crunched.data.size());
    if (!WriteTextureSeed<Texture2D>(folder + "/v17_trees_texture2d_crunched.bin", 28, crunched, false))
        return false;
    // A 2 x 2 RGB24 cubemap.
    SeedTexture cube;
    cube.name = "sky";
    cube.width = cube.height = 2;
    cube.format = kTexFormatRGB24;
    cube.imageCount = 6;
    cube.dimension = 4;
    // One face is 2 x 2 pixels of three bytes, 12 in all, so the loop below supplies 72 bytes for
    // the six faces. The image count set above must agree with that factor.
    cube.completeImageSize = int32_t(CalculateImageSize(2, 2, kTexFormatRGB24));
    for (int32_t i = 0; i < 6 * cube.completeImageSize; ++i)
        cube.data.push_back(uint8_t(i * 3));
    return WriteTextureSeed<Cubemap>(folder + "/v17_trees_cubemap.bin", 89, cube, true);
}
// A two-slice array and a small volume as the engine writes them.
bool WriteTextureContainerSeeds(const std::string& folder)
{
    // This is a reference to the shared capabilities, so the change stays in force for the rest of
    // the run. It is made before the array gets its storage, and the limit of 16 leaves room for
    // the two slices used here.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 16;
    Texture2DArray* array = static_cast<Texture2DArray*>(
        Object::Produce(TypeOf<Texture2DArray>(), TypeOf<Texture2DArray>(), 0, kMemTexture, kCreateObjectDefault));
    array->Reset();
    array->SetName("slices");
    if (!array->InitStorage(4, 4, 2, kTexFormatRGBA32, true))
        return false;
    // The storage exists only after InitStorage, so the pattern is written afterwards. Its values
    // wrap at 256: byte 24 gets 264, stored as 8.
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i * 11);
    // The array is destroyed inside this call, whether or not the file is written, so it must not
    // be used below.
    if (!WriteObjectSeed(folder + "/v17_trees_texture2darray.bin", kTexture2DArrayClassID, array))
        return false;
    Texture3D* volume = static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), TypeOf<Texture3D>(), 0, kMemTexture, kCreateObjectDefault));
    volume->Reset();
    volume->SetName("volume");
    if (!volume->InitStorage(4, 4, 4, kTexFormatRGBA32, true))
        return false;
    for (uint64_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetData()[i] = uint8_t(i * 5);
    return WriteObjectSeed(folder + "/v17_trees_texture3d.bin", kTexture3DClassID, volume);
}

// A procedural material of every input kind (enumeration items, affected outputs, a string
// and an image input), a hash and a loading behaviour.
bool WriteProceduralMaterialSeed(const std::string& path)
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
        Object::Produce(TypeOf<ProceduralMaterial>(), TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    material->SetName("Bricks");
    material->SetPackageID(-4);
    ProceduralMaterialData& data = material->GetDataForWriting();
    data.prototypeName = "Bricks";
    data.flags = kSubstanceLinkTimeInputs | kSubstanceReadable | 0x1;
    data.loadingBehavior = kProceduralLoadingCache;
    data.hash.u64[0] = 0x01FF00;
    data.hash.u64[1] = 42;
    // Three lists read by the same index, one input per position. Index 2, for example, is the
    // input "mode" with internal type 4 and type 7. A new input needs an entry in all three and a
    // higher loop limit.
    const char* names[] = {"color", "$outputsize", "mode", "label", "image"};
    const int32_t kitTypes[] = {3, 8, 4, 6, 5};
    const int32_t types[] = {0, 0, 7, 9, 8};
    for (int i = 0; i < 5; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.label = std::string("L") + names[i];
        input.group = "G";
        input.type = types[i];
        input.internalType = kitTypes[i];
        // The index and the identifier are kept apart so that a mix-up shows: input 3 has index 3
        // and identifier 13, with a scalar value of 1.5.
        input.internalIndex = uint32_t(i);
        input.internalIdentifier = uint32_t(10 + i);
        input.value.scalar[0] = 0.5f * float(i);
        input.value.stringValue = i == 3 ? "text" : "";
        input.componentLabels = {"R", "G"};
        input.maximum = 4;
        input.flags = kSubstanceInputClamp;
        input.alteredTexturesUID = {100, 101};
        // The enumeration items belong to "mode" alone; the other inputs keep an empty list.
        if (i == 2)
            input.enumValues = {{1, "one"}, {2, "two"}};
        data.inputs.push_back(input);
    }
    return WriteObjectSeed(path, kProceduralMaterialClassID, material);
}

// A sprite with its quad mesh, atlas tag and physics outline, as a file of one object.
bool WriteSpriteSeed(const std::string& path)
{
    Sprite* sprite = Sprite::CreateSprite();
    sprite->SetName("hero");
    sprite->SetRect(Rectf(0, 0, 32, 16));
    sprite->SetPivot(Vector2f(0.5f, 0.25f));
    sprite->GetAtlasTags().push_back(core::string("level"));
    // The outline has to be created, with its memory label, before its points can be added through
    // index 0.
    sprite->GetPhysicsShape().emplace_back(kMemDynamicArray);
    sprite->GetPhysicsShape()[0].push_back(Vector2f(-0.1f, 0.1f));
    sprite->GetPhysicsShape()[0].push_back(Vector2f(0.1f, -0.1f));
    // The quad is computed from the rectangle and the offset, so this must follow SetRect and
    // SetPivot. Called earlier, it would build the mesh from the values the sprite had before
    // them.
    sprite->GetRenderData().GenerateQuadMesh(sprite->GetRect(), sprite->GetOffset(), 100.0f);
    return WriteObjectSeed(path, kSpriteClassID, sprite);
}
// A renderer with two material slots, a static-batch range and sorting values, as a file of
// one object.
bool WriteRendererSeed(const std::string& path)
{
    FuzzRenderer* renderer =
        static_cast<FuzzRenderer*>(Object::Produce(TypeOf<FuzzRenderer>(), TypeOf<FuzzRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Sets the number of slots without naming any material, so the references in the file are
    // empty.
    renderer->SetMaterialCount(2);
    renderer->SetStaticBatchInfo(1, 2);
    renderer->SetLightmapIndices(3, 0xFFFF);
    renderer->SetSortingOrder(-12);
    renderer->SetCastShadows(2);
    return WriteObjectSeed(path, kFuzzRendererClassID, renderer);
}
// The shader name map with two shaders, one listed under a legacy name, and preloading on.
bool WriteScriptMapperSeed(const std::string& path)
{
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The numbers 7 and 9 stand for shaders by ID alone; this function makes no shader objects.
    mapper->AddShader(7, "Sprites/Default");
    mapper->AddShader(9, "Diffuse");
    mapper->SetPreloadShaders(true);
    return WriteObjectSeed(path, kScriptMapperClassID, mapper);
}
// A shader variant collection with two variants (keyword sets and pass types) of one shader
// entry, as a file of one object.
bool WriteShaderVariantCollectionSeed(const std::string& path)
{
    ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(Object::Produce(
        TypeOf<ShaderVariantCollection>(), TypeOf<ShaderVariantCollection>(), 0, kMemBaseObject, kCreateObjectDefault));
    collection->Reset();
    collection->SetName("Warm");
    // Both calls pass the same null shader, so the two variants gather under one entry. The second
    // shows a set of two keywords, separated by a space.
    collection->AddVariant(nullptr, "INSTANCING_ON", 0);
    collection->AddVariant(nullptr, "FOG_LINEAR SHADOWS_SCREEN", 4);
    return WriteObjectSeed(path, kShaderVariantCollectionClassID, collection);
}
// A sprite renderer naming a sprite, tinted, flipped, masked and sliced, as a file of one
// object.
bool WriteSpriteRendererSeed(const std::string& path)
{
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
        Object::Produce(TypeOf<SpriteRenderer>(), TypeOf<SpriteRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    renderer->SetMaterialCount(1);
    renderer->SetSprite(7);
    // The four components differ from one another, so a swapped pair would be visible in the file.
    renderer->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f));
    renderer->SetFlipX(true);
    renderer->SetMaskInteraction(1);
    renderer->SetSize(Vector2f(3.0f, 2.0f));
    renderer->SetDrawMode(1);
    return WriteObjectSeed(path, kSpriteRendererClassID, renderer);
}
// An animator naming an avatar and a controller, culling completely, on unscaled time, with
// every flag set off its default, as a file of one object.
bool WriteAnimatorSeed(const std::string& path)
{
    Animator* animator = static_cast<Animator*>(Object::Produce(TypeOf<Animator>(), TypeOf<Animator>(), 0, kMemBaseObject, kCreateObjectDefault));
    animator->SetAvatar(11);
    animator->SetCullingMode(2);
    animator->SetUpdateMode(2);
    animator->SetApplyRootMotion(true);
    animator->SetLinearVelocityBlending(true);
    animator->SetHasTransformHierarchy(false);
    animator->SetAllowConstantClipSamplingOptimization(false);
    return WriteObjectSeed(path, kAnimatorClassID, animator);
}
// A sprite mask naming a sprite with its own range (every 16-bit field set apart), as a file
// of one object, and the same in a big-endian file.
bool WriteSpriteMaskSeeds(const std::string& folder)
{
    SpriteMask* mask = static_cast<SpriteMask*>(
        Object::Produce(TypeOf<SpriteMask>(), TypeOf<SpriteMask>(), 0, kMemBaseObject, kCreateObjectDefault));
    mask->SetMaterialCount(1);
    mask->SetSpriteReference(7);
    mask->SetAlphaCutoff(0.35f);
    mask->SetCustomRangeActive(true);
    // The values are chosen with two different bytes each: 300 is 0x012C and -2 is 0xFFFE. A field
    // that misses its swap, or is swapped twice, therefore reads as another number.
    mask->SetRangeOrder(true, 300);
    mask->SetRangeOrder(false, -2);
    TypeTree tree;
    GenerateObjectTypeTree(*mask, tree, 0);
    std::vector<uint8_t> data;
    const bool written = WriteObjectToMemory(*mask, data, 0);
    DestroySingleObject(mask);
    // The little-endian file has to be written first, because the swap below works in place on the
    // same vector.
    if (!written || !WriteSingleObjectSeed(folder + "/v17_trees_spritemask.bin", kSpriteMaskClassID, data, tree))
        return false;
    // Ending exactly at the size of the data shows that the tree accounts for every byte. A
    // failure value or a shorter walk means that some fields kept their old order, and no file is
    // written then.
    if (SwapByTree(RootOf(tree), data, 0) != data.size())
        return false;
    return WriteSingleObjectSeed(folder + "/v17_trees_spritemask_be.bin", kSpriteMaskClassID, data, tree, true);
}
// A legacy animation component with a default clip, two clips, a wrap mode, physics
// stepping and renderer culling, as a file of one object.
bool WriteLegacyAnimationSeed(const std::string& path)
{
    Animation* animation =
        static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetLegacy(true);
    // The same clip goes in twice, which gives the list its two entries without a second object.
    animation->AddClip(*clip);
    animation->AddClip(*clip);
    animation->SetDefaultClip(clip);
    animation->SetWrapMode(2);
    animation->SetAnimatePhysics(true);
    animation->SetCullingType(1);
    // The component is destroyed inside this call, but the clip it names is not, so the clip is
    // released separately afterwards. It has to exist until the component has been written.
    const bool written = WriteObjectSeed(path, kAnimationClassID, animation);
    DestroySingleObject(clip);
    return written;
}
// A scene's render settings with linear fog and trilight ambient, and its lightmap settings
// with two lightmaps and a GI scene mapping of one system, each as a file of one object.
bool WriteLightingSeeds(const std::string& folder)
{
    RenderSettings* render =
        static_cast<RenderSettings*>(Object::Produce(TypeOf<RenderSettings>(), TypeOf<RenderSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    render->SetFog(true, kFogLinear, 5.0f, 40.0f, 0.02f);
    render->SetAmbientMode(kAmbientTrilight);
    if (!WriteObjectSeed(folder + "/v17_trees_rendersettings.bin", kRenderSettingsClassID, render))
        return false;
    LightmapSettings* lightmaps = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    lightmaps->SetLightmaps(dynamic_array<LightmapData>(2, kMemDefault));
    EnlightenSceneMapping& mapping = lightmaps->GetEnlightenSceneMapping();
    EnlightenSystemInformation system;
    // Must equal the number of renderers added below with systemId 0. The system and its atlas
    // entry are pushed as a pair, so both lists have the same length.
    system.rendererSize = 2;
    mapping.m_Systems.push_back(system);
    mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation());
    for (int32_t r = 0; r < 2; ++r)
    {
        EnlightenRendererInformation renderer;
        renderer.systemId = 0;
        mapping.m_Renderers.push_back(renderer);
    }
    return WriteObjectSeed(folder + "/v17_trees_lightmapsettings.bin", kLightmapSettingsClassID, lightmaps);
}
} // namespace

// Takes the output folder and returns 1 at the first failure, leaving the files already written in
// place. Objects are built first and linked by instance ID; the same set then goes into one file
// per table row, and the more specialised seeds follow.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    // Must come first: everything below is created through the object model this sets up.
    StartFuzzObjectModel();
    // A script component holding every row, nested structs and classes, arrays and lists;
    // made while the world's script manager is the current one (a second one is made below).
    MonoBehaviour* enemy = NewScriptComponent("Enemy");
    MonoBehaviour* everything = NewScriptComponent("Everything");
    FillEverything(*everything, *enemy);
    FuzzObject* a = static_cast<FuzzObject*>(Object::Produce(TypeOf<FuzzObject>(), TypeOf<FuzzObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    FuzzObject* b = static_cast<FuzzObject*>(Object::Produce(TypeOf<FuzzObject>(), TypeOf<FuzzObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    a->m_Value = 7;
    a->m_Name = "first";
    a->m_Values = {1, 2, 3};
    // Both objects exist before the link is made, because the reference holds b's instance ID.
    a->m_Other.m_InstanceID = b->GetInstanceID();
    b->m_Name = "second";
    PreloadData* preload = static_cast<PreloadData*>(Object::Produce(TypeOf<PreloadData>(), TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    preload->GetAssets().push_back(b->GetInstanceID());
    preload->GetAssets().push_back(a->GetInstanceID());
    preload->GetDependencies().push_back(core::string("sharedassets0.assets"));
    TagManager* tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    tags->RegisterTag(20000, "Enemy");
    tags->RegisterTag(20001, "Pickup");
    // Layers 8 and 31 return in the physics settings further down, where collisions between the
    // two are ignored. Layer 31 is the last that a 32-bit mask can hold.
    tags->RegisterLayer(8, "Ground");
    tags->RegisterLayer(31, "Sky");
    // A small scene: a game object with a Transform, a child with a RectTransform.
    auto produce = [](const RuntimeTypeInfo* type) { return Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault); };
    GameObject* root = static_cast<GameObject*>(produce(TypeOf<GameObject>()));
    root->SetName("Root");
    Transform* rootTransform = static_cast<Transform*>(produce(TypeOf<Transform>()));
    root->AddComponentNoNotify(*rootTransform);
    rootTransform->m_LocalPosition = Vector3f(1, 2, 3);
    GameObject* panel = static_cast<GameObject*>(produce(TypeOf<GameObject>()));
    panel->SetName("Panel");
    RectTransform* panelRect = static_cast<RectTransform*>(produce(TypeOf<RectTransform>()));
    panel->AddComponentNoNotify(*panelRect);
    panelRect->SetAnchoredPositionRaw(Vector2f(5, -5));
    // A camera on the root: orthographic, drawing a part of the screen, with an old-style
    // layer mask value.
    Camera* camera = static_cast<Camera*>(produce(TypeOf<Camera>()));
    root->AddComponentNoNotify(*camera);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.5f);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    // Bits 0 and 5 are set (1 + 32 = 33), so the camera draws those two layers.
    camera->SetCullingMask(0x21u);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetRenderingPath(kRenderingPathForward);
    camera->SetDepth(-1.0f);
    // The camera draws the GUI layer and the lens flares; a bordered GUI texture.
    root->AddComponentNoNotify(*static_cast<GUILayer*>(produce(TypeOf<GUILayer>())));
    root->AddComponentNoNotify(*static_cast<FlareLayer*>(produce(TypeOf<FlareLayer>())));
    GUITexture* fade = static_cast<GUITexture*>(produce(TypeOf<GUITexture>()));
    panel->AddComponentNoNotify(*fade);
    fade->SetColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.25f));
    fade->SetPixelInset(Rectf(-32.0f, -32.0f, 64.0f, 64.0f));
    fade->SetBorders(1, 2, 3, 4);
    // The project's clocks and input axes, with values away from the defaults.
    TimeManager* time = static_cast<TimeManager*>(produce(TypeOf<TimeManager>()));
    time->SetFixedDeltaTime(0.025f);
    time->SetTimeScale(0.5f);
    InputManager* input = static_cast<InputManager*>(produce(TypeOf<InputManager>()));
    input->GetAxes()[0].descriptiveName = "Move";
    // Resizing keeps the first axis with its new name and brings the list to four entries. The
    // line above relies on the manager starting with at least one axis.
    input->GetAxes().resize(4);
    // The script assemblies and a text asset holding a zero byte.
    MonoManager* scripts = static_cast<MonoManager*>(produce(TypeOf<MonoManager>()));
    scripts->AddScript(a->GetInstanceID());
    // Runs parallel to the assembly names passed below: one kind for each of the two.
    dynamic_array<int32_t> kinds(kMemScriptManager);
    kinds.push_back(2);
    kinds.push_back(16);
    scripts->SetAssemblyNames({core::string("TolvaEngine.dll"), core::string("TestScripts.dll")}, kinds);
    TextAsset* text = static_cast<TextAsset*>(produce(TypeOf<TextAsset>()));
    text->SetName("notes");
    // The length is given explicitly, 4 + 1 + 3 = 8. Without it the text would end at the zero
    // byte, after "line".
    text->SetScript(core::string("line\0two", 8, kMemString));
    // A script asset and a script component of the panel that names it.
    MonoScript* script = static_cast<MonoScript*>(produce(TypeOf<MonoScript>()));
    script->SetName("Mover");
    script->Init(core::string(kMemString), "Mover", "Game", "TestScripts.dll", false);
    script->SetExecutionOrder(-2);
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(produce(TypeOf<MonoBehaviour>()));
    panel->AddComponentNoNotify(*behaviour);
    behaviour->m_Script = script->GetInstanceID();
    behaviour->m_Name = "mover";
    // The settings managers: the player's options with a splash logo, the build's scenes and
    // hashes, resources with a dependency and an on-load plan.
    PlayerSettings* player = static_cast<PlayerSettings*>(produce(TypeOf<PlayerSettings>()));
    player->Reset();
    player->productName = "Sample";
    // The entry is created before its fields are set through index 0.
    player->GetSplashScreenSettings().m_Logos.resize_initialized(1);
    player->GetSplashScreenSettings().m_Logos[0].logo.SetInstanceID(b->GetInstanceID());
    player->GetSplashScreenSettings().m_Logos[0].duration = 2.0f;
    player->preloadedAssets.resize(1);
    player->preloadedAssets[0].SetInstanceID(a->GetInstanceID());
    BuildSettings* build = static_cast<BuildSettings*>(produce(TypeOf<BuildSettings>()));
    build->SetVersion("2017.3.1f1");
    build->SetScenes({core::string("Assets/Scenes/Menu.tolva"), core::string("Assets/Scenes/Level1.tolva")});
    Hash128 hash;
    hash.u64[0] = 77;
    build->GetRuntimeClassHashes().push_back(BuildSettings::ClassHash{TypeOf<TimeManager>(), hash});
    build->GetScriptHashes().push_back({hash, hash});
    build->GetGraphicsAPIs().push_back(11);
    ResourceManager* resources = static_cast<ResourceManager*>(produce(TypeOf<ResourceManager>()));
    resources->AddResource(core::string("textures/hero"), a->GetInstanceID());
    ResourceManager::Dependency dependency;
    dependency.m_Object.SetInstanceID(a->GetInstanceID());
    // The first object is recorded as depending on the second. It is also the one listed under the
    // resource path above, so the path and the dependency meet in the same object.
    dependency.m_Dependencies.resize(1);
    dependency.m_Dependencies[0].SetInstanceID(b->GetInstanceID());
    resources->SetDependentAssets({dependency});
    RuntimeInitializeOnLoadManager* onLoad = static_cast<RuntimeInitializeOnLoadManager*>(produce(TypeOf<RuntimeInitializeOnLoadManager>()));
    // The assembly, namespace, class and method lists get one entry each, so an index of 0 is in
    // range in every one of them.
    onLoad->GetAssemblyNames().push_back(core::string("TestScripts.dll"));
    onLoad->GetNamespaceNames().push_back(core::string(""));
    RuntimeInitializeOnLoadManager::ClassInfo classInfo;
    classInfo.m_ClassName = "Boot";
    onLoad->GetClassInfos().push_back(classInfo);
    RuntimeInitializeOnLoadManager::ClassMethodInfo methodInfo;
    methodInfo.m_MethodName = "Start";
    onLoad->GetClassMethodInfos().push_back(methodInfo);
    onLoad->GetBeforeMethodExecutionOrders().push_back(0);
    // The 2D physics settings naming a material as their default.
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(produce(TypeOf<PhysicsMaterial2D>()));
    material->Reset();
    material->SetName("Rubber");
    material->SetBounciness(0.6f);
    Physics2DSettings* physics2D = static_cast<Physics2DSettings*>(produce(TypeOf<Physics2DSettings>()));
    physics2D->Reset();
    physics2D->SetGravity(Vector2f(0.0f, -4.0f));
    // The reference needs the material's instance ID, which is why the material is made first.
    physics2D->SetDefaultMaterial(material->GetInstanceID());
    // The 3D physics settings, a box collider and a rigid body.
    PhysicsManager* physics = static_cast<PhysicsManager*>(produce(TypeOf<PhysicsManager>()));
    physics->Reset();
    physics->SetGravity(Vector3f(0.0f, -3.0f, 0.0f));
    physics->IgnoreCollision(8, 31, true);
    BoxCollider* box = static_cast<BoxCollider*>(produce(TypeOf<BoxCollider>()));
    box->Reset();
    box->SetSize(Vector3f(2.0f, 1.0f, 2.0f));
    Rigidbody* body = static_cast<Rigidbody*>(produce(TypeOf<Rigidbody>()));
    body->Reset();
    body->SetMass(2.0f);
    CharacterController* walker = static_cast<CharacterController*>(produce(TypeOf<CharacterController>()));
    walker->Reset();
    walker->SetStepOffset(0.4f);
    MeshCollider* meshCollider = static_cast<MeshCollider*>(produce(TypeOf<MeshCollider>()));
    meshCollider->Reset();
    meshCollider->SetCookingOptions(15);
    AudioManager* audio = static_cast<AudioManager*>(produce(TypeOf<AudioManager>()));
    audio->Reset();
    audio->SetVolume(0.8f);
    audio->SetRealVoiceCount(24);
    audio->SetSpatializerPlugin("Spatial");
    AudioClip* clip = static_cast<AudioClip*>(produce(TypeOf<AudioClip>()));
    clip->SetName("Jump");
    clip->SetFormat(22050, 1, 16, 0.4f);
    clip->SetLoading(kLoadTypeCompressedInMemory, true, false);
    // The clip stores just a file name, an offset and a size. The named resource is not written by
    // this program, so the seed carries no samples.
    StreamedResource clipResource;
    clipResource.m_Source = "sharedassets0.resource";
    clipResource.m_Offset = 128;
    clipResource.m_Size = 4096;
    clip->SetResource(clipResource);
    // A mixer with its constant, its master group and its snapshot.
    AudioMixer* mixer = static_cast<AudioMixer*>(produce(TypeOf<AudioMixer>()));
    mixer->Reset();
    mixer->SetName("Music");
    AudioMixerConstantDescription mixerData;
    // Groups name their parent by position: -1 for Master at the top, 0 for Drums below it. The
    // effect sits in group 1. The snapshot lists four values, so the value indices used by the
    // groups, the effect and the exposed name have to stay within 0 to 3.
    mixerData.groups = {{"Master", -1, 0, 2, false, false, false, GUID(1, 2, 3, 4)},
                        {"Drums", 0, 1, 2, false, true, false, GUID(5, 6, 7, 8)}};
    mixerData.effects = {{audiomixer::kEffectDuckVolume, 1, audiomixer::kNoIndex, 3, audiomixer::kNoIndex, false, {3}, GUID(9, 0, 0, 0)}};
    mixerData.snapshots = {{"Snapshot", {0.0f, -6.0f, 1.0f, 0.0f}, {1}, {1}, GUID(10, 0, 0, 0)}};
    mixerData.exposed = {{"MusicVolume", 0}};
    mixerData.numSideChainBuffers = 1;
    // Turns the description into the constant the mixer stores. This has to succeed before the
    // mixer is written, so a refusal ends the program.
    if (!mixer->BuildConstant(mixerData))
        return 1;
    AudioMixerGroup* mixerGroup = static_cast<AudioMixerGroup*>(produce(TypeOf<AudioMixerGroup>()));
    mixerGroup->SetName("Master");
    mixerGroup->SetAudioMixer(mixer);
    // The same ID as the Master entry of the description, which ties this object to that group.
    mixerGroup->SetGroupID(GUID(1, 2, 3, 4));
    AudioMixerSnapshot* mixerSnapshot = static_cast<AudioMixerSnapshot*>(produce(TypeOf<AudioMixerSnapshot>()));
    mixerSnapshot->SetName("Snapshot");
    mixerSnapshot->SetAudioMixer(mixer);
    // The links run both ways: the group and the snapshot already name the mixer, and here the
    // mixer names them. The single snapshot is both the only list entry and the start snapshot.
    mixer->GetMasterGroupReference().m_InstanceID = mixerGroup->GetInstanceID();
    mixer->GetSnapshots().push_back(ObjectReferenceField<AudioMixerSnapshot>());
    mixer->GetSnapshots().back().m_InstanceID = mixerSnapshot->GetInstanceID();
    mixer->GetStartSnapshotReference().m_InstanceID = mixerSnapshot->GetInstanceID();
    // Two meshes: one in the uncompressed shape, one compressed at level 2.
    Mesh* meshes[2];
    for (int k = 0; k < 2; ++k)
    {
        Mesh* mesh = meshes[k] = static_cast<Mesh*>(produce(TypeOf<Mesh>()));
        mesh->SetName(k == 0 ? "Plain" : "Packed");
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        mesh->SetNormals(normals, 4);
        // Two coordinates for each of the four corners, so the last two arguments, 2 and 4, must
        // multiply to the length of this array.
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh->SetUV(0, uv, 2, 4);
        // Two triangles that share the diagonal from corner 0 to corner 2. The indices refer to
        // the four vertices set above, so none may exceed 3.
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        MeshScripting::SetIndices(*mesh, -1, 0, indices, 6, true, 0);
        // Gives level 0 for the first mesh and 2 for the second. The geometry is the same, so the
        // two seeds differ in name and in how the streams are stored.
        mesh->SetMeshCompression(uint8_t(k * 2));
    }
    // A controller asset whose clips are the two plain objects and whose behaviour is the
    // script component.
    AnimatorController* controller = MakeController(a->GetInstanceID(), b->GetInstanceID(), behaviour->GetInstanceID());
    if (controller == nullptr)
        return 1;
    // Each row makes one file whose name comes from its three values: {17, false, false} becomes
    // v17_notrees.bin and {17, true, true} becomes v17_trees_be.bin. A new row must differ from
    // the others, or it overwrites an earlier file.
    const struct
    {
        uint32_t version;
        bool trees;
        bool bigEndian;
    } seeds[] = {{17, true, false}, {17, false, false}, {17, true, true}, {16, true, false}, {15, true, false},
                 {14, false, false}, {11, true, false}, {9, true, false}, {8, true, false}, {5, true, false}};
    for (const auto& seed : seeds)
    {
        // A fresh builder for every row, over the same live objects, so none of them may be
        // destroyed inside the loop. The path IDs 1 to 34 are the same in each file and must be
        // unique within it.
        SerializedFileBuilder builder(seed.trees);
        builder.AddObject(a, 1);
        builder.AddObject(b, 2);
        builder.AddObject(preload, 3);
        builder.AddObject(tags, 4);
        builder.AddObject(root, 5);
        builder.AddObject(rootTransform, 6);
        builder.AddObject(panel, 7);
        builder.AddObject(panelRect, 8);
        builder.AddObject(time, 9);
        builder.AddObject(input, 10);
        builder.AddObject(scripts, 11);
        builder.AddObject(text, 12);
        builder.AddObject(script, 13);
        builder.AddObject(behaviour, 14);
        builder.AddObject(player, 15);
        builder.AddObject(build, 16);
        builder.AddObject(resources, 17);
        builder.AddObject(onLoad, 18);
        builder.AddObject(material, 19);
        builder.AddObject(physics2D, 20);
        builder.AddObject(physics, 21);
        builder.AddObject(box, 22);
        builder.AddObject(body, 23);
        builder.AddObject(audio, 24);
        builder.AddObject(clip, 25);
        builder.AddObject(controller, 26);
        builder.AddObject(walker, 27);
        builder.AddObject(meshCollider, 28);
        builder.AddObject(camera, 29);
        builder.AddObject(mixer, 30);
        builder.AddObject(mixerGroup, 31);
        builder.AddObject(mixerSnapshot, 32);
        builder.AddObject(meshes[0], 33);
        builder.AddObject(meshes[1], 34);
        // The same name that the preload data lists as its dependency.
        builder.AddExternal("sharedassets0.assets");
        SerializedFileDescription d;
        d.formatVersion = seed.version;
        if (!builder.Build(d))
            return 1;
        // The bytes from the builder are not swapped here, unlike those of the sprite mask seed,
        // so they would be read wrongly under a big-endian header. Object and type records remain,
        // and it is these that the file tests.
        if (seed.bigEndian)
        {
            d.bigEndian = true;
            for (auto& o : d.objects)
                o.data.clear();  // empty data: every field reads as absent or zero
        }
        const std::string path = std::string(argv[1]) + "/v" + std::to_string(seed.version) + (seed.trees ? "_trees" : "_notrees") +
                                 (seed.bigEndian ? "_be" : "") + ".bin";
        if (!WriteSerializedFileToPath(d, path.c_str()))
            return 1;
    }
    // A mesh filter naming the first mesh and a mesh renderer with an additional-streams mesh,
    // in a file of their own.
    {
        MeshFilter* filter = static_cast<MeshFilter*>(produce(TypeOf<MeshFilter>()));
        filter->SetSharedMesh(meshes[0]->GetInstanceID());
        MeshRenderer* meshRenderer = static_cast<MeshRenderer*>(produce(TypeOf<MeshRenderer>()));
        meshRenderer->SetMaterialCount(1);
        meshRenderer->SetMaterialAt(0, material->GetInstanceID());
        meshRenderer->SetAdditionalVertexStreams(meshes[1]->GetInstanceID());
        // Path IDs count per file: the meshes that were 33 and 34 above are 1 and 2 here.
        // Everything the filter and the renderer refer to is added as well, so their references
        // stay within the file.
        SerializedFileBuilder meshBuilder(true);
        meshBuilder.AddObject(meshes[0], 1);
        meshBuilder.AddObject(meshes[1], 2);
        meshBuilder.AddObject(filter, 3);
        meshBuilder.AddObject(meshRenderer, 4);
        meshBuilder.AddObject(material, 5);
        SerializedFileDescription meshFile;
        meshFile.formatVersion = 17;
        if (!meshBuilder.Build(meshFile) ||
            !WriteSerializedFileToPath(meshFile, (std::string(argv[1]) + "/v17_trees_meshfilter.bin").c_str()))
            return 1;
    }
    // The script component alone, so its type tree (one per class in a file) holds its fields.
    SerializedFileBuilder scriptBuilder(true);
    scriptBuilder.AddObject(everything, 1);
    SerializedFileDescription scriptFile;
    scriptFile.formatVersion = 17;
    if (!scriptBuilder.Build(scriptFile) ||
        !WriteSerializedFileToPath(scriptFile, (std::string(argv[1]) + "/v17_trees_script.bin").c_str()))
        return 1;
    // The chain stops at the first failure, so the seeds after it are not written. Helpers that
    // make several files take the folder, and the others take a full path.
    if (!WriteShaderSeeds(argv[1]) || !WriteTextureSeeds(argv[1]) || !WriteTextureContainerSeeds(argv[1]) ||
        !WriteSpriteSeed(std::string(argv[1]) + "/v17_trees_sprite.bin") ||
        !WriteProceduralMaterialSeed(std::string(argv[1]) + "/v17_trees_proceduralmaterial.bin") ||
        !WriteRendererSeed(std::string(argv[1]) + "/v17_trees_renderer.bin") || !WriteCanvasSeeds(argv[1]) ||
        !WriteScriptMapperSeed(std::string(argv[1]) + "/v17_trees_scriptmapper.bin") ||
        !WriteShaderVariantCollectionSeed(std::string(argv[1]) + "/v17_trees_shadervariants.bin") ||
        !WriteSpriteRendererSeed(std::string(argv[1]) + "/v17_trees_spriterenderer.bin") ||
        !WriteAnimatorSeed(std::string(argv[1]) + "/v17_trees_animator.bin") ||
        !WriteSpriteMaskSeeds(argv[1]) || !WriteLightingSeeds(argv[1]) ||
        !WriteLegacyTextSeeds(argv[1]) || !WriteLegacyAnimationSeed(std::string(argv[1]) + "/v17_trees_animation.bin") ||
        !WriteRenderTextureSeed(std::string(argv[1]) + "/v17_trees_rendertexture.bin", 0) ||
        !WriteRenderTextureSeed(std::string(argv[1]) + "/v17_trees_rendertexture_format40.bin", 40))
        return 1;
    // Kept until now because the script file is written from the live component.
    DestroySingleObject(everything);
    DestroySingleObject(enemy);
    return 0;
}
