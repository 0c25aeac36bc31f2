#include "game/GameImage.h"

#include <mutex>

#include "cilnat/Registration.h"
#include "game/actors/CharacterController2D.h"
#include "game/util/DictionaryUtility.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/LiveObjectSequence.h"
#include "game/util/MathUtility.h"
#include "game/util/StringUtility.h"
#include "game/util/ThreadRandom.h"
#include "game/util/TypeScan.h"
#include "game/util/VectorUtility.h"

namespace Game
{
namespace
{
// Classes with class-wide operations only.
constexpr uint32_t kStaticClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract | cilnat::kTypeAttrSealed;
constexpr uint32_t kSerializableClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrSerializable;

void RegisterActors(cilnat::ImageBuilder& image)
{
    image.Class<ControllerCollisionState>("", "ControllerCollisionState");
    image.Class<CharacterController2D>("", "CharacterController2D");
    image.Class<ControllerTriggerRelay>("", "ControllerTriggerRelay");
}

void RegisterUtilities(cilnat::ImageBuilder& image)
{
    image.Class<MathUtility>("", "MathUtility", kStaticClass);
    image.Class<VectorUtility>("", "VectorUtility", kStaticClass);
    image.Class<StringUtility>("", "StringUtility", kStaticClass);
    image.Class<TypeScan>("", "TypeScan", kStaticClass);
    image.Class<EnumerableUtility>("", "EnumerableUtility", kStaticClass);
    image.Class<DictionaryUtility>("", "DictionaryUtility", kStaticClass);
    image.Class<ThreadRandom>("", "ThreadRandom", kStaticClass);
    image.Class<WeightedPickStep>("", "WeightedPickStep", kSerializableClass);
    image.Class<LiveObjectSequenceBase>("", "LiveObjectSequence`1", cilnat::kTypeAttrPublic, {"T"});
    image.Class<LiveObjectSequenceBase::Enumerator>("", "Enumerator", cilnat::kTypeAttrNestedPrivate).NestedIn<LiveObjectSequenceBase>();
}
} // namespace

void RegisterGameClasses(cilnat::ImageBuilder& image)
{
    RegisterActors(image);
    RegisterUtilities(image);
}

void RegisterGameScriptsImage()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cilnat::ImageBuilder image(kGameScriptsImageName);
        RegisterGameClasses(image);
    });
}
} // namespace Game
