#include <gtest/gtest.h>

#include "objects/ObjectTestClasses.h"
#include "objects/base/InstanceIDCastCache.h"

namespace
{
// The remembered object must always be what the plain cast gives: after the object is
// destroyed, after its ID goes to another object, for another type, and for objects that only
// enter the map later.
TEST(InstanceIDCastCache, AlwaysAnswersWhatTheCastAnswers)
{
    InstanceIDCastCache<TestObjectA> cache;
    EXPECT_EQ(cache.Get(0), nullptr);

    Object* first = Object::Produce(TypeOf<Object>(), TypeOf<TestObjectA>(), 6100, kMemTest, kCreateObjectDefault);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Get(6100), first);
    EXPECT_EQ(cache.Get(6100), first);
    DestroySingleObject(first);
    EXPECT_EQ(cache.Get(6100), nullptr);

    // The same ID given to an object of a type the cache does not want, then to one it does.
    Object* other = Object::Produce(TypeOf<Object>(), TypeOf<TestNamedAsset>(), 6100, kMemTest, kCreateObjectDefault);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(cache.Get(6100), nullptr);
    EXPECT_EQ(cache.Get(6100), nullptr);
    DestroySingleObject(other);
    Object* second = Object::Produce(TypeOf<Object>(), TypeOf<TestObjectDerived>(), 6100, kMemTest, kCreateObjectDefault);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cache.Get(6100), second);

    // Alternating IDs, and an object made off the main thread that is registered later.
    TestObjectA* plain = ProduceTestObject<TestObjectA>();
    EXPECT_EQ(cache.Get(plain->GetInstanceID()), plain);
    EXPECT_EQ(cache.Get(6100), second);
    Object* loaded = Object::Produce(TypeOf<Object>(), TypeOf<TestObjectA>(), 6102, kMemTest, kCreateObjectFromNonMainThread);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(cache.Get(6102), nullptr);
    Object::RegisterInstanceID(loaded);
    EXPECT_EQ(cache.Get(6102), loaded);
    EXPECT_EQ(cache.Get(6102), loaded);

    // ID 0, and IDs that differ from the remembered one only in their sign or high bits, with
    // the map unchanged since: none of them is the remembered object.
    for (int32_t other : {0, -6102, int32_t(6102u | 0x40000000u), int32_t(6102u ^ 0x80000000u)})
        EXPECT_EQ(cache.Get(other), nullptr) << other;
    EXPECT_EQ(cache.Get(6102), loaded);

    DestroySingleObject(loaded);
    EXPECT_EQ(cache.Get(6102), nullptr);
    DestroySingleObject(plain);
    DestroySingleObject(second);
    EXPECT_EQ(cache.Get(6100), nullptr);
}
} // namespace
