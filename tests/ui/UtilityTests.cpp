// The shared utilities: property assignment by its three equalities, pools that hand out
// reset objects and refuse a double release, the indexed list's swap removal, and the base
// component's two tests.
#include "UITestWorld.h"

#include <cmath>
#include <limits>

#include "ui/core/IndexedList.h"
#include "ui/core/ObjectPool.h"
#include "ui/core/PropertySetter.h"

namespace UITests
{
namespace
{
using UtilityTest = UITest;
using Names = std::vector<std::string>;

Names Order(Ref<IndexedList<RecordingElement>> list)
{
    Names names;
    for (int32_t i = 0; i < list->Count(); ++i)
        names.push_back(Text((*list)[i]->name));
    return names;
}

TEST_F(UtilityTest, PropertyAssignmentsChangeOnlyOnRealChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Color field(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FALSE(PropertySetter::AssignColor(field, Color(0.25f, 0.5f, 0.75f, 1.0f)));
    field = Color(nan, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(PropertySetter::AssignColor(field, Color(nan, 0.0f, 0.0f, 1.0f)));

    float value = nan;
    EXPECT_FALSE(PropertySetter::AssignValue(value, nan));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_TRUE(PropertySetter::AssignValue(value, 2.0f));
    EXPECT_FALSE(PropertySetter::AssignValue(value, 2.0f));
    int32_t number = 3;
    EXPECT_FALSE(PropertySetter::AssignValue(number, 3));

    // Vectors compare their components exactly: a step below the == operator's tolerance is a
    // change, and NaN components equal NaN.
    const float justAbove = std::nextafter(100.0f, 200.0f);
    const struct
    {
        Vector2 stored, assigned;
        bool changes;
    } vectors[] = {
        {Vector2(100.0f, 100.0f), Vector2(100.0f, 100.0f), false},
        {Vector2(100.0f, 100.0f), Vector2(justAbove, 100.0f), true},
        {Vector2(100.0f, 100.0f), Vector2(100.0f, justAbove), true},
        {Vector2(nan, 1.0f), Vector2(nan, 1.0f), false},
    };
    for (const auto& c : vectors)
    {
        Vector2 vector = c.stored;
        EXPECT_EQ(PropertySetter::AssignValue(vector, c.assigned), c.changes);
        EXPECT_TRUE(vector.x == c.assigned.x || (std::isnan(vector.x) && std::isnan(c.assigned.x)));
        EXPECT_EQ(vector.y, c.assigned.y);
    }

    // A stale reference to a destroyed object equals null: it is kept.
    Ref<RectTransform> rect = NewRect("Stale");
    Ref<TolvaEngine::Object> stale = rect->get_gameObject();
    TolvaEngine::Object::DestroyImmediate(stale);
    Ref<TolvaEngine::Object> field2 = stale;
    EXPECT_FALSE(PropertySetter::AssignReference(field2, Ref<TolvaEngine::Object>()));
    EXPECT_EQ(field2.Object(), stale.Object());
    Ref<TolvaEngine::Object> empty;
    EXPECT_FALSE(PropertySetter::AssignReference(empty, Ref<TolvaEngine::Object>()));
    Ref<TolvaEngine::Object> fresh = NewRect("Fresh")->get_gameObject();
    EXPECT_TRUE(PropertySetter::AssignReference(empty, fresh));
    EXPECT_EQ(empty.Object(), fresh.Object());
}

TEST_F(UtilityTest, PoolsHandOutResetObjectsAndRefuseADoubleRelease)
{
    using IntList = System::Collections::Generic::List<int32_t>;
    Ref<IntList> list = ListPool<int32_t>::Get();
    list->Add(1);
    list->Add(2);
    ListPool<int32_t>::Release(list);
    Ref<IntList> again = ListPool<int32_t>::Get();
    EXPECT_EQ(again.Get(), list.Get());
    EXPECT_EQ(again->Count(), 0);
    ListPool<int32_t>::Release(again);

    Ref<ObjectPool<RecordingElement>> pool = ObjectPool<RecordingElement>::New();
    Ref<RecordingElement> first = pool->Get();
    EXPECT_EQ(pool->createdCount(), 1);
    EXPECT_EQ(pool->activeCount(), 1);
    Ref<RecordingElement> second = pool->Get();
    EXPECT_EQ(pool->createdCount(), 2);
    pool->Release(first);
    EXPECT_EQ(pool->activeCount(), 1);
    EXPECT_EQ(pool->inactiveCount(), 1);

    // The second release of the same object logs once and is refused: the next two takers get
    // two different objects.
    pool->Release(first);
    ASSERT_EQ(ErrorLogs().size(), 1u);
    EXPECT_NE(ErrorLogs()[0].find("already in the pool"), std::string::npos);
    Ref<RecordingElement> third = pool->Get();
    Ref<RecordingElement> fourth = pool->Get();
    EXPECT_EQ(third.Get(), first.Get());
    EXPECT_NE(third.Get(), fourth.Get());
    EXPECT_EQ(pool->createdCount(), 3);
    (void)second;
}

// Active: enabled, on an object active in the hierarchy; destroyed: its native object gone.
TEST_F(UtilityTest, TheBaseComponentTestsActiveAndDestroyed)
{
    Ref<RectTransform> root = NewRect("Root");
    Ref<TestGraphic> graphic = NewGraphic("Graphic", root);
    EXPECT_TRUE(graphic->IsActive());
    graphic->set_enabled(false);
    EXPECT_FALSE(graphic->IsActive());
    graphic->set_enabled(true);
    root->get_gameObject()->SetActive(false);
    EXPECT_FALSE(graphic->IsActive());
    root->get_gameObject()->SetActive(true);
    EXPECT_TRUE(graphic->IsActive());
    EXPECT_FALSE(graphic->IsDestroyed());
    TolvaEngine::Object::DestroyImmediate(graphic);
    EXPECT_TRUE(graphic->IsDestroyed());
}

// The get and release actions run on every object handed out and given back.
TEST_F(UtilityTest, PoolActionsRunOnEveryGetAndRelease)
{
    int gets = 0, releases = 0;
    Ref<ObjectPool<RecordingElement>> pool =
        ObjectPool<RecordingElement>::New(ObjectPoolBase::Action::New([&gets](ObjectPoolBase::Item) { ++gets; }),
                                          ObjectPoolBase::Action::New([&releases](ObjectPoolBase::Item) { ++releases; }));
    Ref<RecordingElement> first = pool->Get();
    pool->Release(first);
    Ref<RecordingElement> again = pool->Get();
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(gets, 2);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(pool->createdCount(), 1);
}

TEST_F(UtilityTest, IndexedListsRemoveBySwappingAndRemapAfterSorting)
{
    Ref<RecordingElement> a = RecordingElement::Make("a"), b = RecordingElement::Make("b"), c = RecordingElement::Make("c"),
                          d = RecordingElement::Make("d");
    Ref<IndexedList<RecordingElement>> list = IndexedList<RecordingElement>::New();
    EXPECT_TRUE(list->AddIfAbsent(a));
    list->Add(b);
    list->Add(c);
    EXPECT_FALSE(list->AddIfAbsent(b));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->IndexOf(d), -1);

    // a, b, c less a: c moves into a's place.
    EXPECT_TRUE(list->Remove(a));
    EXPECT_EQ(Order(list), (Names{"c", "b"}));
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(b), 1);
    // The last one goes without moving the others.
    EXPECT_TRUE(list->Remove(b));
    EXPECT_EQ(Order(list), (Names{"c"}));
    EXPECT_FALSE(list->Remove(b));

    // Two adjacent removals: the item moved into the freed index is tested too.
    list->Clear();
    for (auto item : {a, b, c, d})
        list->Add(item);
    list->RemoveAll([&](Ref<RecordingElement> e) { return e.Get() == a.Get() || e.Get() == d.Get(); });
    EXPECT_EQ(Order(list), (Names{"c", "b"}));

    list->Add(a);
    list->Add(d);
    list->Sort([](Ref<RecordingElement> x, Ref<RecordingElement> y) { return Text(x->name).compare(Text(y->name)); });
    EXPECT_EQ(Order(list), (Names{"a", "b", "c", "d"}));
    for (int32_t i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->IndexOf((*list)[i]), i);

    // Swapping in through the indexer maps the new item and forgets the old.
    list->Set(1, RecordingElement::Make("e"));
    EXPECT_FALSE(list->Contains(b));
    EXPECT_EQ(Text((*list)[1]->name), "e");

    EXPECT_EQ(EngineTests::Catch([&] { list->Insert(0, b); }).className, "System.NotSupportedException");
    EXPECT_EQ(EngineTests::Catch([&] { list->GetEnumerator(); }).className, "System.NotImplementedException");
    EXPECT_EQ(EngineTests::Catch([&] { list->Add(a); }).className, "System.ArgumentException");
    EXPECT_EQ(list->Count(), 4);
    // A present item through the indexer is refused, and the item there stays mapped.
    EXPECT_EQ(EngineTests::Catch([&] { list->Set(1, a); }).className, "System.ArgumentException");
    EXPECT_EQ(Text((*list)[1]->name), "e");
    EXPECT_EQ(list->IndexOf((*list)[1]), 1);
    EXPECT_EQ(list->IndexOf(a), 0);
    EXPECT_EQ(EngineTests::Catch([&] { list->RemoveAt(4); }).className, "System.ArgumentOutOfRangeException");
    EXPECT_EQ(EngineTests::Catch([&] { (void)(*list)[-1]; }).className, "System.ArgumentOutOfRangeException");
}
} // namespace
} // namespace UITests
