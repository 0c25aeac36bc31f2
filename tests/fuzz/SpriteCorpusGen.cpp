// Writes the seed corpus of the sprite fuzz target: one input per mode, each the mode byte
// and a valid record written by the engine's own writer.
#include <cstdio>
#include <string>

#include "core/init/RuntimeStaticInitialize.h"
#include "fuzz/SpriteFuzz.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "objects/base/ObjectModel.h"

using namespace sprite_fuzz;

namespace
{
// Writes five seeds from three values: a sprite, that sprite's render data, and a hand-made
// triangle in the old render data form. Each value is serialized by WriteToBytes, and WriteSeed
// puts the mode byte in front, which tells the fuzz target how to read the rest. Any failure ends
// main with status 1.
bool WriteSeed(const std::string& path, Mode mode, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const uint8_t m = mode;
    const bool ok = fwrite(&m, 1, 1, file) == 1 && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so the file is closed even after a failed write, and an
    // error while flushing still counts as failure.
    return fclose(file) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    RuntimeStaticInitialize();
    // The object classes are registered before SpriteValue, whose constructor creates a Sprite.
    InitializeObjectModel(&RegisterGraphicsClasses);

    SpriteValue value;
    Sprite& sprite = *value.sprite;
    sprite.SetName("seed");
    sprite.SetRect(Rectf(0, 0, 32, 16));
    sprite.SetPivot(Vector2f(0.5f, 0.25f));
    sprite.SetBorder(Vector4f(2, 2, 2, 2));
    sprite.GetAtlasTags().push_back(core::string("level"));
    sprite.GetPhysicsShape().emplace_back(kMemDynamicArray);
    sprite.GetPhysicsShape()[0].push_back(Vector2f(-0.1f, 0.1f));
    sprite.GetPhysicsShape()[0].push_back(Vector2f(0.1f, 0.1f));
    sprite.GetPhysicsShape()[0].push_back(Vector2f(0.0f, -0.1f));
    // The quad is made from the rect and offset, so this follows the calls that set up the rect
    // and pivot.
    sprite.GetRenderData().GenerateQuadMesh(sprite.GetRect(), sprite.GetOffset(), 100.0f);
    std::vector<uint8_t> bytes;
    // One serialized sprite seeds both modes; the two files differ only in their first byte, 0 or
    // 1.
    if (!WriteToBytes(value, bytes) || !WriteSeed(folder + "/sprite_stream.bin", kSpriteStream, bytes) ||
        !WriteSeed(folder + "/sprite_converting.bin", kSpriteConverting, bytes))
        return 1;
    if (!WriteToBytes(sprite.GetRenderData(), bytes) || !WriteSeed(folder + "/renderdata_stream.bin", kRenderDataStream, bytes) ||
        !WriteSeed(folder + "/renderdata_converting.bin", kRenderDataConverting, bytes))
        return 1;
    OldRenderData old;
    old.vertices = {OldVertex{Vector3f(0, 0, 0), Vector2f(0, 0)}, OldVertex{Vector3f(1, 0, 0), Vector2f(1, 0)},
                    OldVertex{Vector3f(0, 1, 0), Vector2f(0, 1)}};
    // One triangle; the indices 0 to 2 stay within the three vertices.
    old.indices = {0, 1, 2};
    old.textureRect = Rectf(0, 0, 8, 8);
    if (!WriteToBytes(old, bytes) || !WriteSeed(folder + "/renderdata_old_form.bin", kRenderDataOldForm, bytes))
        return 1;
    return 0;
}
