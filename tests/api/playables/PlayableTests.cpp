// Playable values, the asset entry points the engine calls, behaviours and bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AssetTestClasses.h"
#include "api/ApiTestSupport.h"
#include "api/SharedNatives.h"
#include "api/playables/PlayableBinding.h"
#include "cilnat/RuntimeApi.h"

namespace
{
using cilnat::Ref;
using namespace TolvaEngine::Playables;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;
using ApiTests::MessageOf;
using ApiTests::OpenEndedAsset;
using ApiTests::TimedAsset;

// Only the address of this variable matters: it serves as a non-null handle pointer.
int gNode;

PlayableHandle Handle(void* pointer, int32_t version) { return PlayableHandle::Make(pointer, version); }

// The null handle is a null pointer with version 10, not version 0. Both parts count: a null
// pointer with version 11 differs from it, and so does a real pointer with version 10.
TEST(ApiPlayable, NullPlayableIsTheNullHandle)
{
    const Playable null = Playable::get_Null();
    EXPECT_EQ(null.GetHandle().m_Handle, nullptr);
    EXPECT_EQ(null.GetHandle().m_Version, 10);
    EXPECT_TRUE(null.Equals(null));
    EXPECT_TRUE(null.Equals(Playable(PlayableHandle::get_Null())));
    EXPECT_FALSE(null.Equals(Playable(Handle(nullptr, 11))));
    EXPECT_FALSE(Playable(Handle(&gNode, 10)).Equals(null));
}

TEST(ApiPlayable, HandleIdentity)
{
    const PlayableHandle handle = Handle(&gNode, 3);
    EXPECT_TRUE(handle.Equals(cilnat::Box(Handle(&gNode, 3))));
    EXPECT_FALSE(handle.Equals(cilnat::Box(Handle(&gNode, 4))));
    // A boxed value of another type is never equal, whatever its bytes.
    EXPECT_FALSE(handle.Equals(cilnat::Box(Playable(handle))));
    EXPECT_FALSE(handle.Equals(nullptr));
    // The expected hash is the low 32 bits of the pointer, XORed with the version. With low bits
    // 0x1000 and version 3 it would be 0x1003.
    const int32_t pointerHash = int32_t(uint32_t(reinterpret_cast<uintptr_t>(&gNode)));
    EXPECT_EQ(handle.GetHashCode(), pointerHash ^ 3);
}

class PlayableAssetTest : public testing::Test
{
protected:
    // The entry points as the engine reaches them: found by name, invoked with value
    // arguments by address.
    static RuntimeException* Invoke(const char* name, std::vector<void*> args)
    {
        // The loop does not stop at a match, so with several methods of one name the last would be
        // used.
        const cilnat::MethodInfo* method = nullptr;
        for (const cilnat::MethodInfo* m : PlayableAsset::StaticClass()->methods)
            if (m->name == name)
                method = m;
        EXPECT_NE(method, nullptr) << name;
        RuntimeException* exception = nullptr;
        // EXPECT_NE does not leave the function, so a missing method has to be kept from the
        // invoke here.
        if (method != nullptr)
            RuntimeApiInvoke(method, nullptr, args.data(), &exception);
        return exception;
    }
    // Reference arguments are passed as the object pointer itself, and the graph by its address.
    // The result parameter is itself a pointer, so what goes in the array is the address of the
    // variable holding it, one level further out.
    static RuntimeException* CreatePlayable(PlayableAsset* asset, PlayableHandle* result)
    {
        PlayableGraph graph;
        System::Object* owner = nullptr;
        void* resultAddress = result;
        return Invoke("Internal_CreatePlayable", {asset, &graph, owner, &resultAddress});
    }
};

// Covers a live asset, an asset whose cachedPtr is null and a null asset. In the last two the call
// must still succeed and write the null handle, not leave the result alone.
TEST_F(PlayableAssetTest, CreatePlayableWritesTheAssetsPlayableOrTheNullOne)
{
    Ref<OpenEndedAsset> asset = cilnat::NewObject<OpenEndedAsset>();
    asset->made = Playable(Handle(&gNode, 7));
    // The result starts as pointer 1, version 1, which no case expects, so an entry point that
    // wrote nothing would be noticed.
    PlayableHandle result = Handle(reinterpret_cast<void*>(1), 1);
    EXPECT_EQ(CreatePlayable(asset.Get(), &result), nullptr);
    EXPECT_EQ(asset->createCalls, 1);
    EXPECT_EQ(result.m_Handle, &gNode);
    EXPECT_EQ(result.m_Version, 7);

    // A destroyed asset is never called: the null playable.
    asset->cachedPtr = nullptr;
    result = Handle(reinterpret_cast<void*>(1), 1);
    EXPECT_EQ(CreatePlayable(asset.Get(), &result), nullptr);
    // Still 1 from the first call, which shows that CreatePlayable was not entered again.
    EXPECT_EQ(asset->createCalls, 1);
    EXPECT_EQ(result.m_Handle, nullptr);
    EXPECT_EQ(result.m_Version, 10);
    // And so for no asset at all.
    result = Handle(reinterpret_cast<void*>(1), 1);
    EXPECT_EQ(CreatePlayable(nullptr, &result), nullptr);
    EXPECT_EQ(result.m_Version, 10);
}

TEST_F(PlayableAssetTest, DurationIsWrittenAsA64BitFloat)
{
    struct Case
    {
        PlayableAsset* asset;
        double expected;
    };
    Ref<OpenEndedAsset> openEnded = cilnat::NewObject<OpenEndedAsset>();
    Ref<TimedAsset> timed = cilnat::NewObject<TimedAsset>();
    // OpenEndedAsset does not override get_duration, so infinity is the value it inherits;
    // TimedAsset returns 2.5.
    const Case cases[] = {{openEnded.Get(), INFINITY}, {timed.Get(), 2.5}};
    for (const Case& c : cases)
    {
        // Eight bytes for the double and four more as a guard. All are filled with 0xAB, so byte 8
        // changes if the write is too long.
        unsigned char memory[12];
        std::memset(memory, 0xAB, sizeof(memory));
        void* address = memory;
        EXPECT_EQ(Invoke("Internal_GetPlayableAssetDuration", {c.asset, &address}), nullptr);
        double written;
        // Copied out because a byte array need not be aligned for a double.
        std::memcpy(&written, memory, sizeof(written));
        EXPECT_EQ(written, c.expected);
        EXPECT_EQ(memory[8], 0xAB) << "eight bytes written, no more";
    }
    double unused = 0;
    void* address = &unused;
    // Unlike the create entry point, which answers a null asset with the null playable, this one
    // raises for it.
    auto* raised = reinterpret_cast<System::Exception*>(Invoke("Internal_GetPlayableAssetDuration", {nullptr, &address}));
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
}

TEST(ApiPlayableBehaviour, CloneIsAShallowCopy)
{
    Ref<ApiTests::CountingBehaviour> behaviour = cilnat::NewObject<ApiTests::CountingBehaviour>();
    behaviour->count = 4;
    behaviour->label = System::String::New("shared");
    Ref<System::Object> copy = behaviour->Clone();
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), behaviour.Get());
    // The class has to be settled before the static_cast below, which checks nothing at run time;
    // hence an ASSERT, which ends the test on failure.
    ASSERT_EQ(copy->GetClass(), ApiTests::CountingBehaviour::StaticClass());
    auto* typed = static_cast<ApiTests::CountingBehaviour*>(copy.Get());
    EXPECT_EQ(typed->count, 4);
    EXPECT_EQ(typed->label.Get(), behaviour->label.Get()) << "references are shared, not copied";
}

// Marshalling a binding is refused in both directions, with the same message naming the field at
// fault. An empty binding and an empty record are enough to trigger it, so the refusal does not
// depend on the field holding a value.
TEST(ApiPlayableBinding, ConstantsAndMarshalling)
{
    EXPECT_EQ(PlayableBindingStatics::DefaultDuration.Get(), INFINITY);
    ASSERT_NE(PlayableBindingStatics::None.Get().Get(), nullptr);
    EXPECT_EQ(PlayableBindingStatics::None.Get()->Length(), 0);

    PlayableBinding binding;
    PlayableBinding::Record record{nullptr};
    const char* const kRefused = "Cannot marshal field '<sourceBindingType>k__BackingField' of type 'PlayableBinding': "
                                 "Reference type field marshaling is not supported.";
    System::Exception* raised = CatchManaged([&] { PlayableBinding::Marshal::ToNative(binding, record); });
    EXPECT_EQ(ClassNameOf(raised), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(raised), kRefused);
    raised = CatchManaged([&] { PlayableBinding::Marshal::FromNative(record, binding); });
    EXPECT_EQ(MessageOf(raised), kRefused);
}
} // namespace

namespace
{
// Reports CountingBehaviour as the type of every handle with a non-null pointer, and no type for
// the null handle.
System::Object* PlayableTypeNative(TolvaEngine::Playables::PlayableHandle* handle)
{
    return handle->m_Handle != nullptr ? System::TypeOps::Of<ApiTests::CountingBehaviour>().Object() : nullptr;
}

// PlayableBehaviour is the base class of CountingBehaviour and is still refused, because type
// objects are compared for identity and inheritance is not considered. The null handle gets a null
// type from the binding, which matches no class.
TEST(ApiPlayable, IsPlayableOfTypeComparesTheTypeObject)
{
    ApiTests::InstallPlayableType(&PlayableTypeNative);
    TolvaEngine::Playables::PlayableHandle live = TolvaEngine::Playables::PlayableHandle::Make(&gNode, 1);
    EXPECT_TRUE(live.IsPlayableOfType<ApiTests::CountingBehaviour>());
    EXPECT_FALSE(live.IsPlayableOfType<TolvaEngine::Playables::PlayableBehaviour>()) << "the exact type only";
    TolvaEngine::Playables::PlayableHandle null = TolvaEngine::Playables::PlayableHandle::get_Null();
    EXPECT_FALSE(null.IsPlayableOfType<ApiTests::CountingBehaviour>());
}
} // namespace
