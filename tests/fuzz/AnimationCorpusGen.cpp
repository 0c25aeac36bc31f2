// Writes the legacy Animation fuzz target's seeds: a tree-choice byte, then the component's
// bytes in the current layout (read under the current tree and stamped as version 2).
#include <cstdio>
#include <string>
#include <vector>

#include "animation/init/RegisterAnimationClasses.h"
#include "animation/legacy/Animation.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

namespace
{
// The fuzz target takes the leading byte modulo 3 to pick its type tree and reads the rest as the
// component, so the byte must come first. If the file cannot be opened, nothing is written.
void WriteSeed(const std::string& path, uint8_t tree, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fputc(tree, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    InitializeObjectModel([] { RegisterAnimationClasses(); });
    Animation* animation =
        static_cast<Animation*>(Object::Produce(TypeOf<Animation>(), TypeOf<Animation>(), 0, kMemBaseObject, kCreateObjectDefault));
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetLegacy(true);
    animation->AddClip(*clip);
    animation->SetDefaultClip(clip);
    animation->SetWrapMode(2);
    // The fuzz target aborts on a component that reports culling type 2 or 3 after reading; 1 is
    // neither.
    animation->SetCullingType(1);
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(*animation, bytes, 0);
    WriteSeed(folder + "/animation_v3.bin", 0, bytes);
    // The same bytes as the first seed; only the tree choice differs.
    WriteSeed(folder + "/animation_v2_stamped.bin", 1, bytes);
    // The component that refers to the clip goes first, then the clip, and the object model last.
    DestroySingleObject(animation);
    DestroySingleObject(clip);
    CleanupObjectModel();
    return 0;
}
