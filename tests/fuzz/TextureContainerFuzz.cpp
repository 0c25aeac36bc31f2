// Fuzz target: a cube-map array, a 2D texture array and a volume texture read from arbitrary
// bytes by the stream reader and by the converting reader against their own trees (in both
// byte orders). Whatever a read keeps is then touched to its last byte, its mips are rebuilt
// in place and its first face or slice is extracted, so a record whose sizes disagree with
// its bytes shows up as an overrun.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "core/logging/Log.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/base/ObjectModel.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

template<class T>
struct View
{
    T* object;
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

template<class T>
T* NewTexture()
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

template<class T>
const TypeTree& TreeOf()
{
    static const TypeTree* tree = [] {
        TypeTree* built = new TypeTree();
        View<T> view{NewTexture<T>()};
        GenerateTypeTree(view, *built);
        DestroySingleObject(view.object);
        return built;
    }();
    return *tree;
}

void Touch(const uint8_t* data, uint64_t size)
{
    if (data != nullptr && size > 0)
    {
        volatile uint8_t last = data[size - 1];
        (void)last;
    }
}

void Walk(CubemapArray& cubes)
{
    Touch(cubes.GetData(), cubes.GetDataSize());
    Touch(cubes.GetData(), cubes.GetFaceSize() * uint64_t(cubes.GetImageCount()));
    cubes.RebuildCubemapArrayMips();
    uint8_t pixel[16] = {};
    cubes.ExtractFaceImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, pixel), 0);
}

void Walk(Texture2DArray& array)
{
    Touch(array.GetData(), array.GetDataSize());
    Touch(array.GetData(), array.GetSliceSize() * uint64_t(array.GetImageCount()));
    array.RebuildMipLevels();
    uint8_t pixel[16] = {};
    array.ExtractImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, pixel), 0);
}

void Walk(Texture3D& volume)
{
    Touch(volume.GetData(), volume.GetDataSize());
    volume.RebuildMipLevels();
    uint8_t pixel[16] = {};
    volume.ExtractImage(ImageReference(1, 1, 16, kTexFormatRGBAFloat, pixel), 0);
}

template<class T>
void Read(const std::vector<uint8_t>& bytes)
{
    for (int pass = 0; pass < 3; ++pass)
    {
        View<T> view{NewTexture<T>()};
        if (pass == 0)
            ReadFromBytes(view, bytes, 0);
        else
            ReadFromBytesConverting(view, TreeOf<T>(), bytes, pass == 2 ? uint32_t(kTransferSwapBytes) : 0u);
        Walk(*view.object);
        DestroySingleObject(view.object);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RuntimeStaticInitialize();
    InitializeObjectModel(&RegisterGraphicsClasses);
    TreeOf<CubemapArray>();
    TreeOf<Texture2DArray>();
    TreeOf<Texture3D>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsoleOutputHook(SilentHook);
    const std::vector<uint8_t> bytes(data, data + size);
    Read<CubemapArray>(bytes);
    Read<Texture2DArray>(bytes);
    Read<Texture3D>(bytes);
    SetConsoleOutputHook(nullptr);
    return 0;
}
