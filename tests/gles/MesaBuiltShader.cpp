/*
 * Turns GLSL source into an awakened shader by way of the builder's compressed program blocks. An
 * instance ID other than 0 first moves the result into a new shader object with that ID; then one
 * platform's block is unpacked into the asset data, the blocks are dropped and the awake calls
 * run.
 */
#include "gles/MesaBuiltShader.h"

#include <memory>

#include "files/archive/Decompressor.h"
#include "objects/base/ObjectModel.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"

Shader* LoadBuiltShader(const GlslShaderSource& source, int32_t instanceID)
{
    Shader* shader = MakeGlslShader(source);
    if (instanceID != 0)
    {
        Shader* built = shader;
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), instanceID, kMemBaseObject, kCreateObjectDefault));
        shader->SetName(built->GetName());
        shader->GetParsedFormForWriting() = *built->GetParsedForm();
        shader->GetAssetData().m_BlocksToWrite = built->GetAssetData().m_BlocksToWrite;
        DestroySingleObject(built);
    }
    ShaderAssetData& asset = shader->GetAssetData();
    const ShaderProgramBlocks& blocks = asset.m_BlocksToWrite;
    const uint32_t index = FindShaderPlatformIndex(blocks.platforms);
    // The codec comes from the engine allocator and goes back through it.
    std::unique_ptr<IDecompressor, void (*)(IDecompressor*)> decompressor(
        CreateDecompressor(kShaderBlobCompression, kMemTempAlloc), [](IDecompressor* codec) { DestroyDecompressor(codec, kMemTempAlloc); });
    // An index past the end of the platform list means there is no block to unpack.
    if (decompressor == nullptr || index >= blocks.platforms.size())
    {
        DestroySingleObject(shader);
        return nullptr;
    }
    DecompressShaderPlatformData(*decompressor, blocks.compressedBlob, asset.m_ProgramData, blocks.decompressedLengths[index],
                                 blocks.compressedLengths[index], blocks.offsets[index]);
    // blocks refers to this same member, so it can be cleared only after its offsets and lengths
    // have been read.
    asset.m_BlocksToWrite = ShaderProgramBlocks();
    shader->AwakeAfterRead();
    shader->AwakeAfterLoad(kDidLoadFromDisk);
    return shader;
}
