// Writes the seeds of texture_container_fuzz: a cube-map array, a 2D texture array and a
// volume texture as their own writers store them, and the array one slice short.
#include <cstdio>
#include <string>
#include <vector>

#include "core/init/RuntimeStaticInitialize.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/textures/CubemapArray.h"
#include "graphics/textures/Texture2DArray.h"
#include "graphics/textures/Texture3D.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

namespace
{
// Produces an object of exactly class T and resets it before use, so the object model has to be
// initialized first. The object lives until Save destroys it.
template<class T>
T* NewTexture()
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    return texture;
}

// Serializes to memory, cuts dropTail bytes off the end and writes the rest. Once the file is
// open, the object is destroyed even if the write falls short, so callers must not use it
// afterwards.
bool Save(const std::string& path, Object& object, size_t dropTail = 0)
{
    std::vector<uint8_t> bytes;
    // Refusing a cut as long as the whole record keeps the unsigned subtraction below from
    // wrapping and the file from being empty.
    if (!WriteObjectToMemory(object, bytes, 0) || dropTail >= bytes.size())
        return false;
    bytes.resize(bytes.size() - dropTail);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    DestroySingleObject(&object);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    RuntimeStaticInitialize();
    InitializeObjectModel(&RegisterGraphicsClasses);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Set by hand before the first texture is made; the sizes and slice counts below stay within
    // these limits.
    caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 16;
    caps.maxCubeMapSize = 64;
    const std::string folder = argv[1];

    CubemapArray* cubes = NewTexture<CubemapArray>();
    cubes->InitCubemapArray(2, 2, 1, kTexFormatRGBA32, true);
    Texture2DArray* array = NewTexture<Texture2DArray>();
    array->InitStorage(4, 4, 2, kTexFormatRGBA32, true);
    Texture3D* volume = NewTexture<Texture3D>();
    volume->InitStorage(4, 2, 2, kTexFormatRGB24, true);
    // The first failure skips the remaining files.
    if (!Save(folder + "/cubemap_array.bin", *cubes) || !Save(folder + "/texture2darray.bin", *array) ||
        !Save(folder + "/texture3d.bin", *volume))
        return 1;
    // Cut short inside its image data (the stream record and most of the last slice gone).
    Texture2DArray* shorter = NewTexture<Texture2DArray>();
    // Same size and format as the full array, whose object Save has already destroyed, so the
    // record describes more image data than its file holds.
    shorter->InitStorage(4, 4, 2, kTexFormatRGBA32, true);
    return Save(folder + "/texture2darray_short.bin", *shorter, 84) ? 0 : 1;
}
