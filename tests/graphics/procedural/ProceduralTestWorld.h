/*
 * Builds the small scene the procedural tests run in: one package with a single graph, materials
 * of that graph, and a texture for each requested output. The package is registered under a fixed
 * archive ID, and each material finds it through that ID and the graph's name. A material and its
 * textures are linked in both directions before the material awakes, and the awake is what sets
 * generation going. Tests then wait for the system to become idle and read the result from the
 * uploads that the recording device kept.
 */
#pragma once
// A small world of procedural materials over the recording texture device: one package of
// our own kit registered under an archive ID, materials and their textures made in code, and
// the system pumped on the test's main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/procedural/ProceduralMaterial.h"
#include "graphics/procedural/SubstancePackage.h"
#include "graphics/procedural/SubstanceSystem.h"
#include "graphics/textures/TextureTestDevice.h"
#include "proctex/PackageBuilder.h"

inline constexpr int32_t kTestArchiveID = 90001;

// UIDs and identifiers of the test package's "Flat" graph.
enum : uint32_t
{
    // The package and the materials must use the same numbers: inputs are matched by identifier,
    // and each texture carries the UID of the output it shows.
    kColorInput = 10,
    kSizeInput = 11,
    kSeedInput = 12,
    kTimeInput = 13,
    kImageInput = 14,
    kLevelInput = 15,
    kColorOutput = 100,
    kImageOutput = 101,
    kCheckerOutput = 102,
};

inline std::vector<uint8_t> ProceduralTestPackage()
{
    using namespace proctex;
    Prototype flat;
    flat.name = "Flat";
    // Identifiers, type numbers and order have to agree with the list in MakeMaterial, which
    // passes the positions 0 to 5 as indices. The output size is given as powers of two, so {2, 2}
    // makes 4 x 4 outputs.
    flat.inputs = {MakeInput(kColorInput, 3, "color", {1, 0, 0, 1}), MakeInput(kSizeInput, 8, "$outputsize", {2, 2}),
                   MakeInput(kSeedInput, 4, "$randomseed"), MakeInput(kTimeInput, 0, "$time"), MakeInput(kImageInput, 5, "image"),
                   MakeInput(kLevelInput, 4, "level")};
    // The colour and image outputs each follow one input. The checker has fixed colours, so
    // changing the colour input does not affect it.
    flat.outputs = {MakeConstantOutput(kColorOutput, kColorInput), MakeImageOutput(kImageOutput, kImageInput),
                    MakePatternOutput(kCheckerOutput, kGeneratorChecker, {0, 0, 0, 1}, {1, 1, 1, 1})};
    Package package;
    package.prototypes = {flat};
    return WritePackage(package);
}

class ProceduralFixture : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        RegisterSubstancePackage(kTestArchiveID, ProceduralTestPackage());
        ASSERT_NE(nullptr, GetSubstanceSystem());
    }
    void TearDown() override
    {
        Wait();
        // Everything procedural goes, clones' textures included.
        for (const RuntimeTypeInfo* type : {TypeOf<ProceduralMaterial>(), TypeOf<ProceduralTexture>()})
        {
            std::vector<Object*> objects;
            Object::FindObjectsOfType(type, objects, true);
            for (Object* object : objects)
            {
                // Takes the pointer while the object still exists, so it has to come before the
                // destruction.
                Forget(object);
                DestroySingleObject(object);
            }
        }
        Wait();
        ClearSubstancePackages();
        SetIsGameWorldRunning(false);
        TextureFixture::TearDown();
        // Runs after every test that uses this fixture, so a kit object left behind by a test
        // fails that same test.
        EXPECT_EQ(1, substanceKitLiveObjects()); // the system's context only
    }
    static void Wait() { GetSubstanceSystem()->WaitForProcessing(); }

    ProceduralTexture* MakeProceduralTexture(uint32_t uid, int32_t format = 1)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->Reset();
        ProceduralTextureDesc& desc = texture->GetDescForWriting();
        // The UID fills both halves: 100 becomes 0x0000006400000064.
        desc.textureUID = (uint64_t(uid) << 32) | uid;
        // Format 1, the default, keeps raw pixels that scripts can read; 0 asks for compressed
        // ones.
        desc.format = format;
        desc.mipmaps = 1;
        desc.alphaSourceIsGrayscale = false; // alpha from the output's own alpha
        texture->SetName(("out" + std::to_string(uid)).c_str());
        // Comes last because it acts on the description set above. There are no pixels yet, so
        // this uploads the placeholder.
        texture->AwakeAfterLoad(kDidLoadFromDisk);
        return texture;
    }

    static SubstanceInput MakeMaterialInput(const char* name, uint32_t identifier, int32_t kitType, uint32_t index,
                                            std::vector<uint32_t> altered, std::initializer_list<float> value = {})
    {
        SubstanceInput input;
        input.name = name;
        input.label = std::string("Label ") + name;
        input.internalType = kitType;
        input.type = kitType == 5 ? 8 : kitType == 6 ? 9 : 0; // texture, string or numeric
        input.internalIdentifier = identifier;
        input.internalIndex = index;
        input.alteredTexturesUID = altered;
        input.flags = kSubstanceInputPush;
        // Values fill the scalars from the first one on, so the list must not be longer than the
        // scalar array; the rest keep their defaults.
        int i = 0;
        for (float v : value)
            input.value.scalar[i++] = v;
        return input;
    }

    // A material of the "Flat" graph with one texture per UID; awake with the behaviour.
    ProceduralMaterial* MakeMaterial(const std::vector<uint32_t>& uids, int32_t behavior = kProceduralLoadingGenerate, uint32_t flags = 0,
                                     const std::vector<float>& color = {0, 1, 0, 1}, int32_t imageTexture = 0)
    {
        // Keeps the order of the UIDs, which is what the index of TextureOf refers to.
        std::vector<ProceduralTexture*> textures;
        for (uint32_t uid : uids)
            textures.push_back(MakeProceduralTexture(uid));
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->Reset();
        material->SetName("Mat");
        material->SetPackageID(kTestArchiveID);
        ProceduralMaterialData& data = material->GetDataForWriting();
        data.prototypeName = "Flat";
        data.flags = flags;
        data.loadingBehavior = behavior;
        // The colour needs at least four components, as they are indexed directly. The UID list of
        // an input names the outputs it affects: the size affects all three, the time and the
        // level none.
        data.inputs = {MakeMaterialInput("color", kColorInput, 3, 0, {kColorOutput}, {color[0], color[1], color[2], color[3]}),
                       MakeMaterialInput("$outputsize", kSizeInput, 8, 1, {kColorOutput, kImageOutput, kCheckerOutput}, {2, 2}),
                       MakeMaterialInput("$randomseed", kSeedInput, 4, 2, {kCheckerOutput}),
                       MakeMaterialInput("$time", kTimeInput, 0, 3, {}),
                       MakeMaterialInput("image", kImageInput, 5, 4, {kImageOutput}),
                       MakeMaterialInput("level", kLevelInput, 4, 5, {})};
        // Index 4 is the "image" entry of the list above, so reordering that list means changing
        // this line too.
        data.inputs[4].value.texture = imageTexture;
        material->SetTextures(textures);
        for (ProceduralTexture* texture : textures)
            texture->SetSubstanceMaterialID(material->GetInstanceID());
        material->AwakeAfterLoad(kDidLoadFromDisk);
        return material;
    }

    static ProceduralTexture* TextureOf(const ProceduralMaterial& material, size_t index = 0)
    {
        return dynamic_instanceID_cast<ProceduralTexture>(material.GetTextures()[index].GetInstanceID());
    }

    // The generated RGBA32 level 0 the device last received for the texture.
    std::vector<uint8_t> LastPixels(const ProceduralTexture& texture)
    {
        // The bytes are returned as a copy, so they stay valid after later uploads or after the
        // device forgets its records. No upload gives an empty vector, so tests assert the size
        // before reading single bytes.
        const TextureTestDevice::Upload* upload = device.LastUploadFor(texture.GetTextureID());
        if (upload == nullptr)
            return {};
        return upload->bytes;
    }
};
