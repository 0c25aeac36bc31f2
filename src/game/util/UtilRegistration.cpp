// The classes of the small behaviours the scenes wire together and the class-wide utilities, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/util/DataCarriers.h"
#include "game/util/DictionaryUtility.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/LiveObjectSequence.h"
#include "game/util/MathUtility.h"
#include "game/util/MusicManager.h"
#include "game/util/PanelToggler.h"
#include "game/util/PersistentSingleton.h"
#include "game/util/StateRelay.h"
#include "game/util/StringUtility.h"
#include "game/util/ThreadRandom.h"
#include "game/util/TypeScan.h"
#include "game/util/VectorUtility.h"

namespace Game
{
// Adds the classes to the image builder the caller passes in. A managed class added to one of
// these headers needs its own line here, as TapMusicTrigger has beside MusicManager.
void RegisterUtilities(cilnat::ImageBuilder& image)
{
    image.Class<MusicManager>();
    image.Class<TapMusicTrigger>();
    image.Class<PanelToggler>();
    image.Class<PersistentSingleton>();
    image.Class<StateRelay>();
    image.Class<EmptyBehaviour>();
    image.Class<EmptyCarrierA>();
    image.Class<EmptyCarrierB>();
    image.Class<ValueTable>();
    // MathUtility offers its managed methods as statics and needs no instance, hence the static
    // class flag.
    image.Class<MathUtility>(kStaticClass);
    image.Class<VectorUtility>(kStaticClass);
    image.Class<StringUtility>(kStaticClass);
    image.Class<TypeScan>(kStaticClass);
    image.Class<EnumerableUtility>(kStaticClass);
    image.Class<DictionaryUtility>(kStaticClass);
    image.Class<ThreadRandom>(kStaticClass);
    // ThreadRandom::WeightedIndex creates one of these for each pick, so it is not registered as
    // static like its neighbours.
    image.Class<WeightedPickStep>(kSerializableClass);
    // The managed name is spelled out because it differs from the C++ one: the suffix `1 is the
    // .NET mark for one type parameter, which must match the single "T" in the list.
    image.Class<LiveObjectSequenceBase>("", "LiveObjectSequence`1", cilnat::kTypeAttrPublic, {"T"});
    image.Class<LiveObjectSequenceBase::Enumerator>(cilnat::kTypeAttrNestedPrivate).NestedIn<LiveObjectSequenceBase>();
}
} // namespace Game
