// The scripts' utility library, one row per behaviour: each row runs its operation and
// gives its result as text ("raises <class>" when it raised a managed exception).
#include "GameTestWorld.h"

#include <functional>
#include <set>

#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/Registration.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Delegate.h"
#include "cilnat/System/Reflection.h"
#include "game/util/DictionaryUtility.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/LiveObjectSequence.h"
#include "game/util/MathUtility.h"
#include "game/util/StringUtility.h"
#include "game/util/ThreadRandom.h"
#include "game/util/TypeScan.h"
#include "game/util/VectorUtility.h"

namespace GameTests
{
// A small class tree for the type scan: two abstract classes and three concrete ones, one
// of which (ScanSprig) the image lists before the classes it derives from.
class ScanBase : public System::Object
{
    CIL_CLASS(ScanBase, System::Object)
public:
    ScanBase() {}
    // Left without a body, this keeps every class that doesn't override it abstract. ScanBase and
    // ScanMiddle therefore never appear in the expected scan results.
    CIL_ABSTRACT_METHOD(public, int32_t, Kind, ());
};
class ScanLeaf : public ScanBase
{
    CIL_CLASS(ScanLeaf, ScanBase)
public:
    ScanLeaf() {}
    // This override is what makes ScanLeaf concrete. ScanSprig inherits it and is concrete without
    // declaring Kind itself.
    CIL_OVERRIDE_METHOD(public, int32_t, Kind, ()) { return 1; }
};
class ScanSprig : public ScanLeaf
{
    CIL_CLASS(ScanSprig, ScanLeaf)
public:
    ScanSprig() {}
};
class ScanMiddle : public ScanBase
{
    CIL_CLASS(ScanMiddle, ScanBase)
public:
    // Kind stays unimplemented here, so ScanMiddle is an abstract class between two others: a scan
    // for it has to give ScanDeepLeaf and leave out ScanMiddle itself.
    ScanMiddle() {}
};
class ScanDeepLeaf : public ScanMiddle
{
    CIL_CLASS(ScanDeepLeaf, ScanMiddle)
public:
    ScanDeepLeaf() {}
    CIL_OVERRIDE_METHOD(public, int32_t, Kind, ()) { return 2; }
};

enum class ScanColor : int32_t
{
    Red = 0,
    Green = 1,
};

namespace
{
using Game::EnumerableUtility;
using StringList = System::Collections::Generic::List<Ref<System::String>>;
using IntList = System::Collections::Generic::List<int32_t>;
using IntArray = cilnat::Array<int32_t>;

// The order of these registrations matters: the scan rows expect their names in this order, with
// ScanSprig ahead of ScanLeaf. Moving a line changes the expected text of those rows, and a new
// concrete class under ScanBase has to be added to it.
const EngineTests::TestScripts gScanClasses([](cilnat::ImageBuilder& image) {
    image.Class<ScanSprig>("GameTests", "ScanSprig");
    image.Class<ScanBase>("GameTests", "ScanBase");
    image.Class<ScanLeaf>("GameTests", "ScanLeaf");
    image.Class<ScanMiddle>("GameTests", "ScanMiddle");
    image.Class<ScanDeepLeaf>("GameTests", "ScanDeepLeaf");
    // The enum's names and values are entered by hand and must stay in step with ScanColor. The
    // ToEnum rows look up "green" here: ignoring case it matches "Green" and gives 1, while the
    // case-sensitive call raises.
    cilnat::ClassInfo* color = image.Enum<ScanColor>("GameTests", "ScanColor");
    cilnat::AddEnumValue(color, "Red", 0);
    cilnat::AddEnumValue(color, "Green", 1);
});

class UtilityTest : public GameTest
{
};

// The comma is decided by whether any text has been gathered yet, not by position. No parts give
// "", and empty parts at the front leave no comma: {"", "a"} gives "a".
std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

// Works on any managed sequence of numbers that a range-for can walk, so lists and arrays share
// it. An empty sequence gives "", which is what the Tail rows that start at the length expect.
template<class T>
std::string Numbers(Ref<T> sequence)
{
    std::vector<std::string> parts;
    for (auto value : *sequence)
        parts.push_back(std::to_string(value));
    return Join(parts);
}

Ref<IntList> ListOf(std::initializer_list<int32_t> values)
{
    Ref<IntList> list = IntList::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}

// A managed array has a fixed length, so it is created at full size and then filled by index,
// unlike the lists, which grow through Add.
Ref<IntArray> ArrayOf(std::initializer_list<int32_t> values)
{
    Ref<IntArray> array = IntArray::New(int32_t(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        (*array)[i++] = v;
    return array;
}

// A std::set holds each value once and walks in ascending order. Random picks therefore turn into
// the same text whatever order they were drawn in: 2, 1, 2 becomes "1,2".
Ref<IntList> SetToList(const std::set<int32_t>& values)
{
    Ref<IntList> list = IntList::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}

Ref<Game::ThreadRandom::WeightList> Weights(std::initializer_list<float> values)
{
    Ref<Game::ThreadRandom::WeightList> list = Game::ThreadRandom::WeightList::New();
    for (float v : values)
        list->Add(v);
    return list;
}

// With %g a whole number prints without decimals, 150.0f as "150", where std::to_string would give
// "150.000000". It keeps six significant digits, so tiny rounding differences don't reach the
// compared text.
std::string Number(float value)
{
    char text[32];
    snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Keeps the order in which the scan returned the types, so rows built on it check the order as
// well as the membership.
std::string TypeNames(Ref<Game::TypeScan::TypeArray> types)
{
    std::vector<std::string> names;
    // Types from other namespaces are dropped, so only this file's small class tree can affect the
    // expected text.
    for (const Ref<System::Type>& type : *types)
        if (type->m_Impl->namespaze == "GameTests")
            names.push_back(type->m_Impl->name);
    return Join(names);
}
} // namespace

TEST_F(UtilityTest, EachOperationGivesItsResult)
{
    // An operation that raises has no text of its own; its row puts "raises " and the class name
    // in expected, and the loop at the end of the test builds the same form.
    struct Row
    {
        const char* name;
        std::function<std::string()> run;
        const char* expected;
    };
    // The Remap rows share one sum: 5 lies halfway through 0 to 10 and gives 150, while 15 lies at
    // 1.5 and gives 250 unclamped. Clamping stops it at the output end, which is 200, or 100 when
    // the output range runs from 200 down to 100.
    const Row rows[] = {
        {"Remap inside", [] { return Number(Game::MathUtility::Remap(5, 0, 10, 100, 200, false)); }, "150"},
        {"Remap clamped", [] { return Number(Game::MathUtility::Remap(15, 0, 10, 100, 200, true)); }, "200"},
        {"Remap clamped to a reversed range", [] { return Number(Game::MathUtility::Remap(15, 0, 10, 200, 100, true)); }, "100"},
        {"Remap unclamped beyond the range", [] { return Number(Game::MathUtility::Remap(15, 0, 10, 100, 200, false)); }, "250"},
        {"ForRange upward from above the end", [] {
             // Both ends of the range are inclusive, as the delegate row shows with 1 to 3. A
             // start above the end is an empty range: no call is made and nothing counts down.
             std::vector<std::string> calls;
             EnumerableUtility::ForRange(3, 1, [&](int32_t i) { calls.push_back(std::to_string(i)); });
             return Join(calls);
         }, ""},
        {"ForRangeDown", [] {
             // Here the start is the larger number, and the end, 1, is still visited.
             std::vector<std::string> calls;
             EnumerableUtility::ForRangeDown(3, 1, [&](int32_t i) { calls.push_back(std::to_string(i)); });
             return Join(calls);
         }, "3,2,1"},
        {"ForRange with a delegate", [] {
             std::vector<std::string> calls;
             EnumerableUtility::ForRange(1, 3, System::Action<int32_t>::New([&](int32_t i) { calls.push_back(std::to_string(i)); }));
             return Join(calls);
         }, "1,2,3"},
        {"Times", [] {
             // The counter is shared by both calls, so the total of 4 also shows that a negative
             // count makes no calls and raises nothing.
             int count = 0;
             EnumerableUtility::Times(4, [&] { ++count; });
             EnumerableUtility::Times(-2, [&] { ++count; });
             return std::to_string(count);
         }, "4"},
        {"SplitWords", [] { return Text(Game::StringUtility::SplitWords(Str("playerHealthBar"))); }, "player health bar"},
        {"SplitWords with a leading capital", [] { return Text(Game::StringUtility::SplitWords(Str("PlayerHealth"))); }, "player health"},
        {"Right", [] { return Text(Game::StringUtility::Right(Str("abc"), 2)); }, "bc"},
        {"Right longer than the text", [] { return Text(Game::StringUtility::Right(Str("abc"), 4)); }, "raises System.ArgumentOutOfRangeException"},
        {"Capitalize", [] { return Text(Game::StringUtility::Capitalize(Str("hero"))); }, "Hero"},
        {"Capitalize the empty text", [] { return Text(Game::StringUtility::Capitalize(Str(""))); }, "raises System.ArgumentOutOfRangeException"},
        {"Capitalize null", [] { return Text(Game::StringUtility::Capitalize(nullptr)); }, "raises System.NullReferenceException"},
        {"ToEnum", [] { return std::to_string(int32_t(Game::StringUtility::ToEnum<ScanColor>(Str("green"), true))); }, "1"},
        {"ToEnum case-sensitive", [] { return std::to_string(int32_t(Game::StringUtility::ToEnum<ScanColor>(Str("green")))); },
         "raises System.ArgumentException"},
        {"Tail of a list from 1", [] { return Numbers(EnumerableUtility::Tail(ListOf({1, 2, 3, 4}), 1)); }, "2,3,4"},
        {"Tail of a list from 0 is a copy", [] {
             // Equal contents can't tell a copy from the original, so the object pointers are
             // compared too. Callers may change the tail without touching the list they passed in.
             Ref<IntList> list = ListOf({1, 2, 3, 4});
             Ref<IntList> tail = EnumerableUtility::Tail(list, 0);
             return Numbers(tail) + (tail.Get() != list.Get() ? " new" : " same");
         }, "1,2,3,4 new"},
        {"Tail of a list from its length", [] { return Numbers(EnumerableUtility::Tail(ListOf({1, 2, 3, 4}), 4)); }, ""},
        {"Tail of an array from 1", [] { return Numbers(EnumerableUtility::Tail(ArrayOf({1, 2, 3, 4}), 1)); }, "2,3,4"},
        {"Tail of an array from its length", [] { return Numbers(EnumerableUtility::Tail(ArrayOf({1, 2, 3, 4}), 4)); }, ""},
        {"ForEachPair", [] {
             // The two sequences are of different kinds, a list and an array, and are walked in
             // step: 1 + 10, then 2 + 20.
             std::vector<std::string> calls;
             EnumerableUtility::ForEachPair(ListOf({1, 2}), ArrayOf({10, 20}),
                                            [&](int32_t a, int32_t b) { calls.push_back(std::to_string(a + b)); });
             return Join(calls);
         }, "11,22"},
        {"ForEachPair of 2 and 3 raises before any call", [] {
             // The raise is caught inside the row so that the call counter can still be read
             // afterwards. A count of 0 means the lengths were compared before the first pair was
             // handed over.
             int calls = 0;
             const EngineTests::Raised raised = EngineTests::Catch(
                 [&] { EnumerableUtility::ForEachPair(ListOf({1, 2}), ListOf({1, 2, 3}), [&](int32_t, int32_t) { ++calls; }); });
             return raised.className + " " + std::to_string(calls);
         }, "System.ArgumentException 0"},
        {"ForEach with indices", [] {
             // The callback receives the value first and the index second; the text turns them
             // round, so value 7 at index 0 reads "0:7".
             std::vector<std::string> calls;
             EnumerableUtility::ForEach(ListOf({7, 8}), [&](int32_t v, int32_t i) { calls.push_back(std::to_string(i) + ":" + std::to_string(v)); });
             return Join(calls);
         }, "0:7,1:8"},
        {"IsEmpty", [] {
             return std::string(EnumerableUtility::IsEmpty(ListOf({})) ? "empty" : "not") + " " +
                    (EnumerableUtility::IsEmpty(ArrayOf({1})) ? "empty" : "not");
         }, "empty not"},
        {"IsEmpty of a stack, as the follow camera tests its targets", [] {
             // One stack is tested new, after a push and after the pop, so emptiness has to follow
             // the current contents and not whether the stack was ever used.
             auto stack = System::Collections::Generic::Stack<int32_t>::New();
             std::string seen = EnumerableUtility::IsEmpty(stack) ? "empty" : "not";
             stack->Push(4);
             seen += EnumerableUtility::IsEmpty(stack) ? " empty" : " not";
             stack->Pop();
             return seen + (EnumerableUtility::IsEmpty(stack) ? " empty" : " not");
         }, "empty not empty"},
        {"IndexOf", [] {
             // A value that isn't found gives -1 and raises nothing. Strings and plain integers,
             // lists and arrays, go through the same operation.
             Ref<StringList> words = StringList::New();
             words->Add(Str("a"));
             words->Add(Str("b"));
             return std::to_string(EnumerableUtility::IndexOf(words, Str("b"))) + " " + std::to_string(EnumerableUtility::IndexOf(words, Str("z"))) +
                    " " + std::to_string(EnumerableUtility::IndexOf(ArrayOf({4, 5}), 5));
         }, "1 -1 1"},
        {"IndexOf past a null element", [] {
             // A null element met before a match raises; it is neither skipped nor treated as
             // unequal, which would have given -1.
             Ref<StringList> words = StringList::New();
             words->Add(nullptr);
             return std::to_string(EnumerableUtility::IndexOf(words, Str("b")));
         }, "raises System.NullReferenceException"},
        {"MapToCollection", [] {
             // The result's element type is given explicitly, and the elements keep their order: 1
             // and 2 become 3 and 6.
             return Numbers(EnumerableUtility::MapToCollection<int32_t>(ListOf({1, 2}), [](int32_t v) { return v * 3; }));
         }, "3,6"},
        {"RemoveWhere of every entry", [] {
             using Map = System::Collections::Generic::Dictionary<int32_t, int32_t>;
             // Removing all five entries is the hardest case for a walk that deletes as it goes:
             // none may be skipped, and the removals mustn't upset the walk.
             Ref<Map> map = Map::New();
             for (int32_t i = 0; i < 5; ++i)
                 map->Add(i, i * i);
             Game::DictionaryUtility::RemoveWhere(map, [](int32_t, int32_t) { return true; });
             return std::to_string(map->Count());
         }, "0"},
        {"RemoveWhere of some and ForEach", [] {
             using Map = System::Collections::Generic::Dictionary<int32_t, int32_t>;
             Ref<Map> map = Map::New();
             for (int32_t i = 0; i < 5; ++i)
                 map->Add(i, i * i);
             // Keys 1 and 3 go. The entries left are 0, 2 and 4 with their squares, and the text
             // also relies on the walk giving them in that order.
             Game::DictionaryUtility::RemoveWhere(map, [](int32_t key, int32_t) { return key % 2 == 1; });
             std::vector<std::string> left;
             Game::DictionaryUtility::ForEach(map, [&](int32_t k, int32_t v) { left.push_back(std::to_string(k) + "=" + std::to_string(v)); });
             return Join(left);
         }, "0=0,2=4,4=16"},
        {"PickWeighted (0, 1, 0) from an array", [] {
             // Fifty draws gathered in a set must leave just 20, since an element of weight 0 may
             // not be picked even once.
             std::set<int32_t> picks;
             for (int i = 0; i < 50; ++i)
                 picks.insert(Game::ThreadRandom::PickWeighted(ArrayOf({10, 20, 30}), Weights({0, 1, 0})));
             return Numbers(SetToList(picks));
         }, "20"},
        {"PickWeighted (0, 1, 0) from a list", [] {
             std::set<int32_t> picks;
             for (int i = 0; i < 50; ++i)
                 picks.insert(Game::ThreadRandom::PickWeighted(ListOf({10, 20, 30}), Weights({0, 1, 0})));
             return Numbers(SetToList(picks));
         }, "20"},
        {"PickWeighted (1, 1) picks both", [] {
             // With equal weights, the chance that 200 draws miss one of the two values is 2 ×
             // (1/2)^200, so this random row is stable in practice.
             std::set<int32_t> picks;
             for (int i = 0; i < 200; ++i)
                 picks.insert(Game::ThreadRandom::PickWeighted(ListOf({1, 2}), Weights({1, 1})));
             return Numbers(SetToList(picks));
         }, "1,2"},
        {"PickWeighted (-1, 0) raises the index error every time", [] {
             // Each draw is caught on its own, so the loop carries on to the next one. Because the
             // row does the catching, its expected text is the bare class name without "raises".
             std::set<std::string> raised;
             for (int i = 0; i < 20; ++i)
                 raised.insert(EngineTests::Catch([] { Game::ThreadRandom::PickWeighted(ArrayOf({1, 2}), Weights({-1, 0})); }).className);
             return Join(std::vector<std::string>(raised.begin(), raised.end()));
         }, "System.IndexOutOfRangeException"},
        {"Pick weighted by any float sequence", [] {
             // The weights come as a plain float array here, not as the WeightList of the other
             // rows. The first weight is 0, so the pick must be 6.
             Ref<cilnat::Array<float>> weights = cilnat::Array<float>::New(2);
             (*weights)[0] = 0.0f;
             (*weights)[1] = 2.0f;
             return std::to_string(Game::ThreadRandom::Pick(ArrayOf({5, 6}), weights));
         }, "6"},
        {"PickWeighted with a weight count of its own", [] {
             // Two elements with a single weight: the mismatch ends in the index error and not in
             // a pick.
             return std::to_string(Game::ThreadRandom::PickWeighted(ListOf({1, 2}), Weights({1})));
         }, "raises System.IndexOutOfRangeException"},
        {"Pick from an empty array", [] { return std::to_string(Game::ThreadRandom::Pick(ArrayOf({}))); }, "raises System.IndexOutOfRangeException"},
        {"Pick from a one-element list", [] { return std::to_string(Game::ThreadRandom::Pick(ListOf({9}))); }, "9"},
        {"NextInt", [] {
             // The flag stays false once any of the 100 draws is negative, so a later good draw
             // can't hide it.
             bool ok = true;
             for (int i = 0; i < 100; ++i)
                 ok = ok && Game::ThreadRandom::NextInt() >= 0;
             return std::string(ok ? "never negative" : "negative");
         }, "never negative"},
        {"ConcreteSubclassesOf", [] { return TypeNames(Game::TypeScan::ConcreteSubclassesOf(System::TypeOps::Of<ScanBase>())); }, "ScanSprig,ScanLeaf,ScanDeepLeaf"},
        {"ConcreteTypesOf an abstract class", [] { return TypeNames(Game::TypeScan::ConcreteTypesOf(System::TypeOps::Of<ScanMiddle>())); }, "ScanDeepLeaf"},
        {"ConcreteTypesOf a concrete class the scan meets after its subclass", [] {
             // ScanLeaf is both the class asked for and a result, because a concrete class counts
             // among its own concrete types. It comes second since the result follows the image's
             // order, not the inheritance.
             return TypeNames(Game::TypeScan::ConcreteTypesOf(System::TypeOps::Of<ScanLeaf>()));
         }, "ScanSprig,ScanLeaf"},
        {"ConcreteTypesOf a concrete class without subclasses", [] {
             return TypeNames(Game::TypeScan::ConcreteTypesOf(System::TypeOps::Of<ScanDeepLeaf>()));
         }, "ScanDeepLeaf"},
        {"Swizzles", [] {
             // Three different components show which two each swizzle takes and in what order.
             // Single digits can be run together without a separator: 12, 13 and 23 give "121323".
             const Vector3 v(1, 2, 3);
             const Vector2 xy = Game::VectorUtility::XY(v), xz = Game::VectorUtility::XZ(v), yz = Game::VectorUtility::YZ(v);
             return Number(xy.x) + Number(xy.y) + Number(xz.x) + Number(xz.y) + Number(yz.x) + Number(yz.y);
         }, "121323"},
    };
    TraceEachCase(rows, [&](const Row& row) {
        std::string got;
        // A managed exception ends the operation before got is assigned, so the text is still
        // empty at that point and is replaced below by the class that was raised.
        const EngineTests::Raised raised = EngineTests::Catch([&] { got = row.run(); });
        if (!raised.className.empty())
            got = "raises " + raised.className;
        // Success and failure are compared in the same way, so a row that expects a raise fails if
        // the operation returns normally, and the other way round.
        EXPECT_EQ(got, row.expected);
    });
}

// A view of engine objects shows the live ones only, typed and untyped, over a list of any
// engine-object type (the follow camera's is of transforms); it cannot start over.
TEST_F(UtilityTest, LiveObjectSequenceSkipsDestroyedObjects)
{
    using Objects = System::Collections::Generic::List<Ref<TolvaEngine::GameObject>>;
    using Transforms = System::Collections::Generic::List<Ref<TolvaEngine::Transform>>;
    // Both lists go on holding their entries after the objects are destroyed, which is what gives
    // the views something to skip.
    Ref<Objects> objects = Objects::New();
    Ref<Transforms> transforms = Transforms::New();
    for (const char* name : {"A", "B", "C"})
    {
        objects->Add(NewGameObject(name));
        // Takes the transform of the object just added, so that the same index in both lists
        // belongs to the same game object.
        transforms->Add((*objects)[objects->Count() - 1]->get_transform());
    }
    // The views are made once, before anything is destroyed, and reused for every check. They must
    // judge liveness on each walk; a snapshot taken here would still show B after its destruction.
    Ref<Game::LiveObjectSequence<TolvaEngine::GameObject>> live = Game::LiveObjectSequence<TolvaEngine::GameObject>::New(objects);
    Ref<Game::LiveObjectSequence<TolvaEngine::Transform>> liveTransforms = Game::LiveObjectSequence<TolvaEngine::Transform>::New(transforms);
    // Walks both views typed and untyped and returns the object view's two name lists with "|"
    // between them. Each call starts new walks, so it can be repeated after every destruction.
    auto names = [&] {
        std::vector<std::string> seen;
        EnumerableUtility::ForEach(live, [&](Ref<TolvaEngine::GameObject> go) { seen.push_back(Text(go->get_name())); });
        std::vector<std::string> untyped;
        // The untyped interface carries no element type, so the type is named explicitly and each
        // element reaches the callback as a game object.
        EnumerableUtility::ForEach<TolvaEngine::GameObject>(Ref<System::Collections::IEnumerable>::FromObject(live.Object()),
                                                              [&](Ref<TolvaEngine::GameObject> go) { untyped.push_back(Text(go->get_name())); });
        std::vector<std::string> indexed;
        EnumerableUtility::ForEach<TolvaEngine::GameObject>(Ref<System::Collections::IEnumerable>::FromObject(live.Object()),
                                                              [&](Ref<TolvaEngine::GameObject> go, int32_t i) {
                                                                  indexed.push_back(std::to_string(i) + Text(go->get_name()));
                                                              });
        // Builds the expected numbering from the typed walk: "0A,1B,2C" at first, then "0A,1C"
        // once B is gone. Indices count the live elements, not the positions in the underlying
        // list.
        std::string numbered;
        for (size_t i = 0; i < seen.size(); ++i)
            numbered += (i == 0 ? "" : ",") + std::to_string(i) + seen[i];
        EXPECT_EQ(Join(indexed), numbered) << "the untyped walk numbers the live elements from 0";
        std::vector<std::string> ofTransforms;
        for (Ref<TolvaEngine::Transform> t : *liveTransforms)
            ofTransforms.push_back(Text(t->get_gameObject()->get_name()));
        std::vector<std::string> untypedTransforms;
        EnumerableUtility::ForEach<TolvaEngine::Transform>(Ref<System::Collections::IEnumerable>::FromObject(liveTransforms.Object()),
                                                             [&](Ref<TolvaEngine::Transform> t) { untypedTransforms.push_back(Text(t->get_gameObject()->get_name())); });
        const std::string viaObjects = Join(seen) + "|" + Join(untyped);
        // A transform goes with its game object, so the two views must name the same objects at
        // every stage, although they look at different lists.
        EXPECT_EQ(Join(ofTransforms) + "|" + Join(untypedTransforms), viaObjects) << "the transforms' view";
        return viaObjects;
    };
    EXPECT_EQ(names(), "A,B,C|A,B,C");
    // Destroys the middle object first, so the views have to step over a gap and go on to C
    // instead of stopping at it.
    TolvaEngine::Object::DestroyImmediate((*objects)[1]);
    EXPECT_EQ(names(), "A,C|A,C");
    TolvaEngine::Object::DestroyImmediate((*objects)[0]);
    TolvaEngine::Object::DestroyImmediate((*objects)[2]);
    // With nothing alive both name lists are empty, and just the separator between them remains.
    EXPECT_EQ(names(), "|");
    EXPECT_TRUE(EnumerableUtility::IsEmpty(live));
    // The view filters without removing anything: the list still has its three entries, all of
    // them destroyed objects.
    EXPECT_EQ(objects->Count(), 3);
    // A new enumerator over a view with no live element ends at its first MoveNext, and Reset
    // raises instead of rewinding. Another pass needs another GetEnumerator call.
    Ref<System::Collections::IEnumerator> e = live->GetEnumerator();
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(EngineTests::Catch([&] { e->Reset(); }).className, "System.NotSupportedException");
}
} // namespace GameTests
