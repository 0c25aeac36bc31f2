// The class-library core: collections and their orders, number formatting and parsing,
// strings, Random, reflection, encodings and values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ModelTestClasses.h"
#include "TestClasses.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/Console.h"
#include "cilnat/System/Convert.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/Guid.h"
#include "cilnat/System/Linq.h"
#include "cilnat/System/Math.h"
#include "cilnat/System/Number.h"
#include "cilnat/System/Random.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/Text/Encoding.h"
#include "cilnat/System/Text/StringBuilder.h"

using cilnat::Ref;
using TestNs::Raised;
using System::String;
using namespace System::Collections::Generic;

namespace
{
// Lists the keys in the order the dictionary's own enumeration yields them; the values play no
// part.
std::string Keys(Ref<Dictionary<int32_t, int32_t>> d)
{
    std::string out;
    for (auto kv : *d)
        out += std::to_string(kv.Key) + ",";
    return out;
}
} // namespace

// The reference order: entries in index order, removed entries reused last-freed first.
TEST(ClassLibraryDictionary, EnumerationOrderAfterRemovesAndReAdds)
{
    struct Case
    {
        const char* ops;   // +n add n, -n remove n
        const char* order;
    };
    // In the third case 1, 2 and 3 fill entries 0, 1 and 2. Removing 1 and then 3 frees entry 0
    // and then entry 2, so 4 takes entry 2 and 5 takes entry 0, giving 5,2,4. Swapping the two
    // removals, as the fourth case does, swaps where 4 and 5 go. In the sixth case only one of two
    // freed entries is refilled, and the walk skips the other.
    const Case cases[] = {
        {"+1 +2 +3", "1,2,3,"},
        {"+1 +2 +3 -2 +4", "1,4,3,"},
        {"+1 +2 +3 -1 -3 +4 +5", "5,2,4,"},
        {"+1 +2 +3 -3 -1 +4 +5", "4,2,5,"},
        {"+1 +2 +3 +4 -2 -4 +5 +6 +7", "1,6,3,5,7,"},
        {"+10 +20 +30 +40 +50 -10 -50 +60", "20,30,40,60,"},
        {"+1 -1 +2", "2,"},
        {"+1 +2 +3 +4 +5 +6 +7 +8 -3 +9", "1,2,9,4,5,6,7,8,"},   // a resize keeps the entries' order
    };
    for (const Case& c : cases)
    {
        auto d = Dictionary<int32_t, int32_t>::New();
        const char* p = c.ops;
        while (*p)
        {
            // The sign is taken as the operation before the number is parsed, so "-2" means remove
            // 2 and v stays positive.
            char op = *p++;
            // strtol moves p past the digits through its end pointer, which is what carries the
            // loop to the next operation.
            int v = int(std::strtol(p, const_cast<char**>(&p), 10));
            if (op == '+')
                d->Add(v, v * 10);
            else
                d->Remove(v);
            while (*p == ' ')
                ++p;
        }
        EXPECT_EQ(Keys(d), c.order) << c.ops;
    }
}

TEST(ClassLibraryDictionary, LookupsErrorsAndStringKeys)
{
    auto d = Dictionary<Ref<String>, int32_t>::New();
    d->Add(String::New("b"), 2);
    d->Add(String::New("a"), 1);
    // Set replaces the value of a key that is present, where Add raises as checked below.
    d->Set(String::New("b"), 3);
    EXPECT_EQ((*d)[String::New("b")], 3);   // keys compare by value
    // Starting at -1 shows that a failed lookup overwrites the result with 0 and does not leave it
    // alone.
    int32_t v = -1;
    EXPECT_FALSE(d->TryGetValue(String::New("zz"), v));
    EXPECT_EQ(v, 0);
    std::string cls;
    // Raised returns the exception's message and stores its class name in cls, so both can be
    // compared.
    EXPECT_EQ(Raised([&] { (*d)[String::New("zz")]; }, &cls), "The given key was not present in the dictionary.");
    EXPECT_EQ(cls, "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(Raised([&] { d->Add(String::New("a"), 5); }, &cls), "An item with the same key has already been added.");
    EXPECT_EQ(cls, "System.ArgumentException");
    EXPECT_EQ(Raised([&] { d->Add(nullptr, 5); }, &cls), "Value cannot be null.\nParameter name: key");
    // The loop body adds a key that is not there yet, which counts as a change and makes the
    // enumeration raise.
    EXPECT_EQ(Raised([&] {
                  for (auto kv : *d)
                      d->Set(String::New("c"), kv.Value);
              }),
              "Collection was modified; enumeration operation may not execute.");
    // The name carries the number of type arguments after the backtick, then the arguments in
    // brackets; a Ref to String appears as plain System.String.
    EXPECT_EQ(cilnat::TypeName(&d->GetClass()->byvalType), "System.Collections.Generic.Dictionary`2[System.String,System.Int32]");
}

TEST(ClassLibraryHashSet, OrderReusesFreedSlotsAndRestartsWhenEmptied)
{
    auto s = HashSet<int32_t>::New();
    for (int32_t v : {5, 6, 7})
        s->Add(v);
    // 5, 6 and 7 sit in slots 0, 1 and 2. Removing 5 frees slot 0 and 8 takes it, so 8 is
    // enumerated first although it was added last.
    s->Remove(5);
    s->Add(8);
    std::string order;
    for (int32_t v : *s)
        order += std::to_string(v) + ",";
    EXPECT_EQ(order, "8,6,7,");
    // Adding a value that is already present returns false and raises nothing, unlike Add on a
    // dictionary.
    EXPECT_FALSE(s->Add(6));
    // These removals leave the set empty, and the two values added next come out in the order they
    // went in.
    for (int32_t v : {6, 7, 8})
        s->Remove(v);
    s->Add(9);
    s->Add(1);
    order.clear();
    for (int32_t v : *s)
        order += std::to_string(v) + ",";
    EXPECT_EQ(order, "9,1,");
}

TEST(ClassLibraryList, VersionCountsChangesAndClearNullsTheTail)
{
    auto list = List<Ref<String>>::New();
    // Later checks count from this value, so the test does not depend on where the version starts.
    // Three adds, one RemoveAt and one Clear make 5, and the second Clear makes 6.
    int32_t v0 = list->Version();
    list->Add(String::New("a"));
    list->Add(String::New("b"));
    list->Add(String::New("c"));
    EXPECT_EQ(list->Version(), v0 + 3);
    // Holding the backing array itself lets the test look at slots beyond the list's count, which
    // the list's own indexer refuses.
    Ref<System::Array> items = list->_items;
    // Removing the first item moves b and c down one place, which leaves slot 2 unused. If it were
    // not nulled, the array would go on referring to a string through a slot that is no longer
    // part of the list.
    list->RemoveAt(0);
    EXPECT_EQ(items->At<String*>(2), nullptr) << "the vacated slot is cleared";
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Version(), v0 + 5);
    // The array's length is the list's capacity, which can exceed the three items added, so the
    // unused slots are checked too.
    for (int32_t i = 0; i < items->Length(); ++i)
        EXPECT_EQ(items->At<String*>(i), nullptr) << i;
    list->Clear();
    EXPECT_EQ(list->Version(), v0 + 6) << "clearing an empty list still counts";
    std::string cls;
    EXPECT_EQ(Raised([&] { (*list)[0]; }, &cls),
              "Index was out of range. Must be non-negative and less than the size of the collection.\nParameter name: index");
    EXPECT_EQ(cls, "System.ArgumentOutOfRangeException");
}

TEST(ClassLibraryList, SortRemoveAllAndQueries)
{
    auto list = List<int32_t>::New();
    for (int32_t v : {5, 3, 9, 1, 7, 3, 8, 2, 6, 4, 0, 11, 15, 13, 12, 14, 10, 16, 19, 18})
        list->Add(v);
    list->Sort();
    std::string sorted;
    for (int32_t v : *list)
        sorted += std::to_string(v) + " ";
    EXPECT_EQ(sorted, "0 1 2 3 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 19 ");
    // Subtracting gives a descending order and is fine for these small numbers; values far apart
    // could overflow an int32 and sort wrongly.
    list->Sort(System::Comparison<int32_t>::New([](int32_t a, int32_t b) { return b - a; }));
    EXPECT_EQ((*list)[0], 19);
    // The list holds 0 to 19 without 17 and with 3 twice, so ten values are even and ten odd ones
    // stay, still in descending order.
    int32_t removed = list->RemoveAll([](int32_t v) { return v % 2 == 0; });
    EXPECT_EQ(removed, 10);
    EXPECT_EQ(list->Count(), 10);
    // This reads storage just past the new count. Before the removal index 10 held 8, which would
    // still be there had the tail not been cleared.
    EXPECT_EQ(list->Data()[10], 0) << "the freed tail is cleared";
    EXPECT_EQ(System::Linq::Count(list), 10);
    // The odd values above 10 are 19, 15, 13 and 11.
    EXPECT_EQ(System::Linq::Count(list, [](int32_t v) { return v > 10; }), 4);
    EXPECT_TRUE(System::Linq::Any(list, [](int32_t v) { return v == 7; }));
    // First takes the item at the front, which is the largest because of the descending sort. The
    // smallest is 1 because 0 went with the even values.
    EXPECT_EQ(System::Linq::First(list), 19);
    EXPECT_EQ(System::Linq::Min(list), 1);
    EXPECT_EQ(System::Linq::Max(list), 19);
    auto doubled = System::Linq::Select(list, [](int32_t v) { return v * 2.0f; });
    EXPECT_FLOAT_EQ((*doubled)[0], 38.0f);
    EXPECT_EQ(System::Linq::ToArray(list)->Length(), 10);
    auto empty = List<int32_t>::New();
    // An empty list of integers has no value that could stand for no result, so First and Max
    // raise.
    EXPECT_EQ(Raised([&] { System::Linq::First(empty); }), "Sequence contains no elements");
    EXPECT_EQ(Raised([&] { System::Linq::Max(empty); }), "Sequence contains no elements");
}

TEST(ClassLibraryCollections, QueueStackAndNonGeneric)
{
    auto q = Queue<int32_t>::New();
    // Six items go in, the oldest comes out and one more joins at the back, so the walk must run
    // from 1, now the oldest, to 6.
    for (int32_t i = 0; i < 6; ++i)
        q->Enqueue(i);
    EXPECT_EQ(q->Dequeue(), 0);
    q->Enqueue(6);
    std::string order;
    q->ForEach([&](int32_t v) { order += std::to_string(v); });
    EXPECT_EQ(order, "123456");
    auto s = Stack<int32_t>::New();
    s->Push(1);
    s->Push(2);
    s->Push(3);
    std::string topDown;
    for (int32_t v : *s)
        topDown += std::to_string(v);
    EXPECT_EQ(topDown, "321") << "range-for runs from the top down";
    EXPECT_EQ(s->Pop(), 3);
    EXPECT_EQ(s->Pop(), 2);
    EXPECT_EQ(s->Pop(), 1);
    EXPECT_EQ(Raised([&] { s->Pop(); }), "Stack empty.");
    auto empty = Queue<int32_t>::New();
    EXPECT_EQ(Raised([&] { empty->Dequeue(); }), "Queue empty.");

    // The non-generic collections hold objects, so integers have to be boxed and a string is
    // passed as a plain object pointer.
    auto stack = System::Collections::Stack::New();
    stack->Push(cilnat::Box<int32_t>(1));
    stack->Push(String::New("top").Get());
    // At counts from the top of the stack, so index 0 is the item pushed last.
    EXPECT_EQ(stack->At(0)->ToString()->ToUtf8(), "top");
    auto list = System::Collections::ArrayList::New();
    // Add returns the index at which the item was placed.
    EXPECT_EQ(list->Add(cilnat::Box<int32_t>(3)), 0);
    EXPECT_TRUE(list->Contains(cilnat::Box<int32_t>(3)));   // boxed values compare by value

    // Hashtable: boxed integers hash to themselves, so the bucket order is the reference one.
    auto table = System::Collections::Hashtable::New();
    // The keys go in rising and come out from 5 down to 1 in the walk below, with the removed 2
    // left out. The order belongs to the buckets, not to insertion.
    for (int32_t k : {1, 2, 3, 4, 5})
        table->Add(cilnat::Box<int32_t>(k), String::New(std::to_string(k * 10)).Get());
    table->Remove(cilnat::Box<int32_t>(2));
    std::string keys;
    table->ForEach([&](Ref<System::Object> k, Ref<System::Object>) { keys += k->ToString()->ToUtf8() + ","; });
    EXPECT_EQ(keys, "5,4,3,1,");
    EXPECT_EQ(table->Get(cilnat::Box<int32_t>(4))->ToString()->ToUtf8(), "40");
    // A missing key gives null here, while the generic dictionary's indexer raises for it.
    EXPECT_EQ(table->Get(cilnat::Box<int32_t>(2)).Get(), nullptr);
    EXPECT_EQ(Raised([&] { table->Add(cilnat::Box<int32_t>(1), nullptr); }),
              "Item has already been added. Key in dictionary: '1'  Key being added: '1'");
}

TEST(ClassLibraryCollections, ChangingACollectionWhileEnumeratingItRaises)
{
    auto list = List<int32_t>::New();
    auto set = HashSet<int32_t>::New();
    auto queue = Queue<int32_t>::New();
    auto stack = Stack<int32_t>::New();
    auto table = System::Collections::Hashtable::New();
    // Three items in each collection make sure that there is a further step to take after the
    // first change, where the enumeration can notice it.
    for (int32_t i = 0; i < 3; ++i)
    {
        list->Add(i);
        set->Add(i);
        queue->Enqueue(i);
        stack->Push(i);
        table->Add(cilnat::Box<int32_t>(i), nullptr);
    }
    struct Case
    {
        const char* name;
        std::function<void()> enumerateAndChange;
    };
    // Each change has to be a real one. The set gets v + 10, as adding a member again would change
    // nothing. The Hashtable gets key 99, which is new only once: were the walk to continue, the
    // second Add would raise the duplicate key message instead. For the growing collections it is
    // the raise that ends the loop.
    const Case cases[] = {
        {"List", [&] { for (int32_t v : list) list->Add(v); }},
        {"HashSet", [&] { for (int32_t v : *set) set->Add(v + 10); }},
        {"Queue", [&] { queue->ForEach([&](int32_t v) { queue->Enqueue(v); }); }},
        {"Stack", [&] { stack->ForEach([&](int32_t v) { stack->Push(v); }); }},
        {"Stack range-for", [&] { for (int32_t v : *stack) stack->Push(v); }},
        {"Hashtable", [&] { table->ForEach([&](Ref<System::Object>, Ref<System::Object>) { table->Add(cilnat::Box<int32_t>(99), nullptr); }); }},
    };
    for (const Case& c : cases)
    {
        std::string cls;
        EXPECT_EQ(Raised(c.enumerateAndChange, &cls), "Collection was modified; enumeration operation may not execute.") << c.name;
        EXPECT_EQ(cls, "System.InvalidOperationException") << c.name;
    }
    // Enumerating without changing raises nothing.
    int32_t sum = 0;
    // The failed walks above may have left extra items, but a new enumeration starts from the
    // collection as it is now and only minds later changes.
    queue->ForEach([&](int32_t v) { sum += v; });
    // Raised returns "<nothing raised>" when the call completes.
    EXPECT_EQ(Raised([&] { for (int32_t v : *set) sum += v; }), "<nothing raised>");
    EXPECT_GT(sum, 0);
}

// ---- Numbers ---------------------------------------------------------------------------
TEST(ClassLibraryNumbers, FormattingTable)
{
    // Precision after D or X is a minimum number of digits and leaves out the sign: -42 with D5 is
    // -00042. Negative integers in hex show their 32-bit two's complement, and the case of the
    // specifier sets the case of the digits. With a fixed number of decimals, halves round away
    // from zero, so 2.5 gives 3 and 0.125 gives 0.13, and a result that rounds to zero loses its
    // minus sign.
    struct Case
    {
        // The texts are made while the table is built, so a format that raises ends the test
        // before the first comparison.
        Ref<String> text;
        const char* expected;
    };
    // Without a format a float shows up to 7 significant digits and a double up to 15. That is why
    // 16777216 becomes 1.677722E+07 and 0.1 + 0.2 shows as 0.3, while R adds the digits needed to
    // read the same value back. 123456789012345 has 15 digits and stays plain; 1e15 needs 16 and
    // switches to an exponent. General formats write at least two exponent digits, E formats
    // three.
    const Case cases[] = {
        {System::Int32::ToString(-42), "-42"},
        {System::Int32::ToString(42, "D5"), "00042"},
        {System::Int32::ToString(-42, "D5"), "-00042"},
        {System::Int32::ToString(1234567, "N0"), "1,234,567"},
        {System::Int32::ToString(1234, "N2"), "1,234.00"},
        {System::Int32::ToString(7, "F2"), "7.00"},
        {System::Int32::ToString(255, "X"), "FF"},
        {System::Int32::ToString(-1, "x"), "ffffffff"},
        {System::Int32::ToString(255, "X4"), "00FF"},
        {System::Int32::ToString(12345, "G3"), "1.23E+04"},
        {System::Int32::ToString(5, "0.00"), "5.00"},
        {System::Single::ToString(0.1f), "0.1"},
        {System::Single::ToString(1.0f / 3.0f), "0.3333333"},
        {System::Single::ToString(16777216.0f), "1.677722E+07"},
        {System::Single::ToString(1e20f), "1E+20"},
        {System::Single::ToString(-0.0f), "0"},
        {System::Single::ToString(NAN), "NaN"},
        {System::Single::ToString(INFINITY), "Infinity"},
        {System::Single::ToString(-INFINITY), "-Infinity"},
        {System::Single::ToString(0.1f, "R"), "0.1"},
        {System::Single::ToString(1.0f / 3.0f, "R"), "0.333333343"},
        {System::Single::ToString(2.5f, "F0"), "3"},
        {System::Single::ToString(0.125f, "F2"), "0.13"},
        {System::Single::ToString(1234.5f, "N1"), "1,234.5"},
        {System::Single::ToString(0.5f, "P0"), "50 %"},
        {System::Double::ToString(1.0 / 3.0), "0.333333333333333"},
        {System::Double::ToString(0.1 + 0.2), "0.3"},
        {System::Double::ToString(0.1 + 0.2, "R"), "0.30000000000000004"},
        {System::Double::ToString(1e20), "1E+20"},
        {System::Double::ToString(1e15), "1E+15"},
        {System::Double::ToString(123456789012345.0), "123456789012345"},
        {System::Double::ToString(1e-5), "1E-05"},
        {System::Double::ToString(0.0001), "0.0001"},
        {System::Double::ToString(-1.5e-7), "-1.5E-07"},
        {System::Double::ToString(2.675, "F2"), "2.68"},
        {System::Double::ToString(-0.001, "F2"), "0.00"},
        {System::Double::ToString(12345.678, "E2"), "1.23E+004"},
        {System::Double::ToString(12345.678, "e"), "1.234568e+004"},
        {System::Double::ToString(1.0 / 0.0 * 0.0), "NaN"},
        {System::Double::ToString(-1.0 / 0.0), "-Infinity"},
        {System::Double::ToString(3.14159, "0.##"), "3.14"},
        {System::Double::ToString(1234567.891, "#,##0.0"), "1,234,567.9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text->ToUtf8(), c.expected);
    std::string cls;
    // D applies to integers only, so a double refuses it.
    EXPECT_EQ(Raised([] { System::Double::ToString(1.0, "D"); }, &cls), "Format specifier was invalid.");
    EXPECT_EQ(cls, "System.FormatException");
}

TEST(ClassLibraryNumbers, ParsingTable)
{
    struct IntCase
    {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Spaces around the number are accepted, but not between the sign and the digits. The two
    // limits of the type parse, and one past the upper limit fails just as malformed text does.
    const IntCase ints[] = {{"42", true, 42},          {"  -17 ", true, -17},       {"+8", true, 8},
                            {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
                            {"4x", false, 0},          {"", false, 0},              {"- 5", false, 0},
                            {"1.0", false, 0}};
    for (const IntCase& c : ints)
    {
        // v starts at -1, so the comparison after this also proves that a failed parse writes 0.
        int32_t v = -1;
        EXPECT_EQ(System::Int32::TryParse(String::New(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    std::string cls;
    EXPECT_EQ(Raised([] { System::Int32::Parse(String::New("x")); }, &cls), "Input string was not in a correct format.");
    EXPECT_EQ(cls, "System.FormatException");
    // The text is a well-formed number that does not fit, so it raises the overflow exception and
    // not the format one used for "x".
    EXPECT_EQ(Raised([] { System::Int32::Parse(String::New("99999999999")); }, &cls),
              "Value was either too large or too small for an Int32.");
    EXPECT_EQ(cls, "System.OverflowException");
    EXPECT_EQ(Raised([] { System::Int32::Parse(nullptr); }, &cls), "Value cannot be null.\nParameter name: String");

    struct DoubleCase
    {
        const char* text;
        double value;
    };
    // Group commas, a missing leading zero, surrounding spaces and an exponent are all accepted,
    // and so are the names that ToString gives to the infinities.
    const DoubleCase doubles[] = {{"1.5", 1.5},     {" -2.25e3 ", -2250}, {"1,234.5", 1234.5}, {".5", 0.5},
                                  {"1E+20", 1e20},  {"Infinity", INFINITY}, {"-Infinity", -INFINITY}};
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(System::Double::Parse(String::New(c.text)), c.value) << c.text;
    // NaN is not equal to itself, so it cannot go in the table and needs its own test.
    EXPECT_TRUE(std::isnan(System::Double::Parse(String::New("NaN"))));
    double d;
    // An exponent mark must be followed by digits.
    EXPECT_FALSE(System::Double::TryParse(String::New("1e"), d));
    // The name has to match in case: "NaN" parses and "nan" does not.
    EXPECT_FALSE(System::Double::TryParse(String::New("nan"), d));
    EXPECT_EQ(Raised([] { System::Double::Parse(String::New("1e400")); }, &cls),
              "Value was either too large or too small for a Double.");
    // 1e39 is a fine double but lies above the largest float, about 3.4e38, so Single needs a
    // range check of its own and must not return infinity.
    EXPECT_EQ(Raised([] { System::Single::Parse(String::New("1e39")); }, &cls),
              "Value was either too large or too small for a Single.");
    EXPECT_EQ(System::Single::Parse(String::New("0.1")), 0.1f);
    // Round trip of the "R" form.
    for (double v : {0.1, 1.0 / 3.0, 123456.789e-12, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(System::Double::Parse(System::Double::ToString(v, "R")), v);
    bool b;
    // Case and surrounding spaces are ignored here, although ToString writes the value as True.
    EXPECT_TRUE(System::Boolean::TryParse(String::New(" true "), b));
    EXPECT_TRUE(b);
    EXPECT_EQ(Raised([] { System::Boolean::Parse(String::New("yes")); }), "String was not recognized as a valid Boolean.");
}

TEST(ClassLibraryNumbers, RandomFollowsTheSubtractiveGenerator)
{
    auto a = System::Random::New(0);
    EXPECT_EQ(a->Next(), 1559595546);   // the first value of the generator seeded with 0
    // Two generators with one seed must stay in step over many draws, not just agree on the first.
    auto b = System::Random::New(1234);
    auto c = System::Random::New(1234);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b->Next(100), c->Next(100));
    auto r = System::Random::New(-7);
    auto r2 = System::Random::New(7);
    EXPECT_EQ(r->Next(), r2->Next()) << "a negative seed is its absolute value";
    for (int i = 0; i < 50; ++i)
    {
        // The lower bound can be drawn and the upper cannot. Drawing integers and doubles in turn
        // checks both ranges on one running sequence.
        int32_t v = r->Next(-10, 10);
        EXPECT_GE(v, -10);
        EXPECT_LT(v, 10);
        double dv = r->NextDouble();
        EXPECT_GE(dv, 0.0);
        EXPECT_LT(dv, 1.0);
    }
    // Equal bounds leave nothing between them, yet this returns the bound itself; only a lower
    // bound above the upper one raises.
    EXPECT_EQ(r->Next(5, 5), 5);
    std::string cls;
    EXPECT_EQ(Raised([&] { r->Next(-1); }, &cls), "'maxValue' must be greater than zero.\nParameter name: maxValue");
    EXPECT_EQ(Raised([&] { r->Next(3, 2); }, &cls), "'minValue' cannot be greater than maxValue.\nParameter name: minValue");
}

// ---- Strings and text ---------------------------------------------------------------------
TEST(ClassLibraryStrings, CompositeFormattingAndOperations)
{
    // 47.25 lies halfway between two one-decimal values and rounds away from zero, to 47.3.
    EXPECT_EQ(String::Format("{0} has {1} hp ({2:F1}%)", "slime", 12, 47.25f)->ToUtf8(), "slime has 12 hp (47.3%)");
    // A width of 5 pads on the left and -5 pads on the right. Doubled braces stand for literal
    // ones, so {{{1}}} is an opening brace, item 1 and a closing brace.
    EXPECT_EQ(String::Format("[{0,5}|{0,-5}] {{{1}}}", 42, true)->ToUtf8(), "[   42|42   ] {True}");
    EXPECT_EQ(String::Format("{0:N0} {1:D3} {2}", 1234567, 7, 1.5)->ToUtf8(), "1,234,567 007 1.5");
    // A null argument formats as nothing, and an enum value by its name.
    EXPECT_EQ(String::Format("{0}{1}", Ref<String>(), ModelTests::Mode::Jump)->ToUtf8(), "Jump");
    std::string cls;
    // One argument makes 0 the only valid index.
    EXPECT_EQ(Raised([] { String::Format("{1}", 1); }, &cls),
              "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    EXPECT_EQ(cls, "System.FormatException");
    // An item that is never closed is a format error, and so is a single closing brace outside an
    // item.
    EXPECT_EQ(Raised([] { String::Format("{0", 1); }), "Input string was not in a correct format.");
    EXPECT_EQ(Raised([] { String::Format("}", 1); }), "Input string was not in a correct format.");

    Ref<String> s = String::New("  Hello, World  ");
    EXPECT_EQ(s->Trim()->ToUtf8(), "Hello, World");
    EXPECT_EQ(s->Trim()->Substring(7)->ToUpper()->ToUtf8(), "WORLD");
    // The two leading spaces count: 2 + 7 for "Hello, " makes 9. The Trim calls above returned new
    // strings and left s as it was.
    EXPECT_EQ(s->IndexOf(String::New("World")), 9);
    EXPECT_EQ(s->Replace(String::New("l"), String::New("L"))->ToUtf8(), "  HeLLo, WorLd  ");
    EXPECT_TRUE(s->Trim()->StartsWith(String::New("Hell")));
    // Two commas in a row give an empty part between them, which is kept; that is why Join brings
    // back both separators.
    Ref<System::Array> parts = String::New("a,,b")->Split(u',');
    ASSERT_EQ(parts->Length(), 3);
    EXPECT_EQ(parts->At<String*>(1)->Length(), 0);
    EXPECT_EQ(String::Join(String::New("-"), parts)->ToUtf8(), "a--b");
    // The string has 16 characters, so a start of 20 lies past its end.
    EXPECT_EQ(Raised([&] { s->Substring(20); }, &cls),
              "startIndex cannot be larger than length of string.\nParameter name: startIndex");
    // Two separate objects with the same text must hash alike, or a dictionary could not find a
    // string key by its value.
    EXPECT_EQ(String::New("abc")->GetHashCode(), String::New("abc")->GetHashCode());

    auto sb = System::Text::StringBuilder::New();
    // Each call returns the builder, so the calls chain and change the same text in place.
    sb->Append("x=")->Append(3)->Append(u';')->AppendFormat("{0:F2}", 0.5);
    sb->Insert(0, String::New("["))->Append("]");
    EXPECT_EQ(sb->ToString()->ToUtf8(), "[x=3;0.50]");
    // Removing one character at 0 drops the opening bracket, and the replacement then works on
    // what is left.
    sb->Remove(0, 1)->Replace(String::New("x"), String::New("y"));
    EXPECT_EQ(sb->ToString()->ToUtf8(), "y=3;0.50]");

    std::string captured;
    // The sink gets a pointer and a length with each piece of text, and the last argument of
    // SetSink comes back as user. The lambda therefore needs no capture and can be a plain
    // function pointer.
    System::Console::SetSink([](const char* text, size_t n, void* user) { static_cast<std::string*>(user)->append(text, n); },
                             &captured);
    System::Console::WriteLine("{0} + {1}", 1, 2);
    // The sink holds the address of a local string, so it has to be removed before the test
    // returns; later console output would otherwise write to a dead object.
    System::Console::SetSink(nullptr, nullptr);
    EXPECT_EQ(captured, "1 + 2\n");
}

TEST(ClassLibraryText, EncodingsAndBase64)
{
    // Three characters, of which e acute takes two bytes in UTF-8 and so makes the total 4.
    Ref<String> text = String::New("h\xC3\xA9!");   // "hé!"
    Ref<System::Array> utf8 = System::Text::Encoding::UTF8()->GetBytes(text);
    EXPECT_EQ(utf8->Length(), 4);
    EXPECT_EQ(System::Text::Encoding::UTF8()->GetString(utf8)->ToUtf8(), "h\xC3\xA9!");
    Ref<System::Array> ascii = System::Text::Encoding::ASCII()->GetBytes(text);
    // ASCII has no code for e acute and puts a question mark in its place, still one byte per
    // character.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ascii->Data()), 3), "h?!");
    Ref<System::Array> utf16 = System::Text::Encoding::Unicode()->GetBytes(text);
    // Two bytes for each of three characters make 6, with no byte order mark in front. Byte 2 is
    // the low byte of e acute, so the order is little endian.
    EXPECT_EQ(utf16->Length(), 6);
    EXPECT_EQ(utf16->Data()[2], 0xE9);
    EXPECT_EQ(System::Text::Encoding::Unicode()->GetString(utf16)->ToUtf8(), "h\xC3\xA9!");

    struct Case
    {
        const char* bytes;
        const char* base64;
    };
    // Three bytes become four characters. One byte left over gives two characters and "==", two
    // give three characters and "=", so the inputs cover each remainder.
    const Case cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
    {
        Ref<System::Array> bytes = System::Text::Encoding::ASCII()->GetBytes(String::New(c.bytes));
        EXPECT_EQ(System::Convert::ToBase64String(bytes)->ToUtf8(), c.base64);
        Ref<System::Array> back = System::Convert::FromBase64String(String::New(c.base64));
        // The length is passed on because the array's bytes carry no terminator.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->Data()), size_t(back->Length())), c.bytes);
    }
    std::string cls;
    // Three characters fail the length check, which wants a multiple of four. The next case has
    // four, so it gets past that and fails on the exclamation mark.
    EXPECT_EQ(Raised([] { System::Convert::FromBase64String(String::New("abc")); }, &cls),
              "Invalid length for a Base-64 char array or string.");
    EXPECT_EQ(cls, "System.FormatException");
    EXPECT_EQ(Raised([] { System::Convert::FromBase64String(String::New("ab!=")); }),
              "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
              "characters, or an illegal character among the padding characters. ");
    // Halves go to the even neighbour: 2.5 to 2 and 3.5 to 4.
    EXPECT_EQ(System::Convert::ToInt32(2.5), 2);
    EXPECT_EQ(System::Convert::ToInt32(3.5), 4);
    EXPECT_EQ(Raised([] { System::Convert::ToInt32(3e9); }), "Value was either too large or too small for an Int32.");
}

TEST(ClassLibraryValues, MathDateTimeGuidAndExceptionDefaults)
{
    // Round sends halves to the even neighbour by default, unlike number formatting with F0, which
    // turns 2.5 into 3. AwayFromZero has to be asked for.
    EXPECT_EQ(System::Math::Round(2.5), 2.0);
    EXPECT_EQ(System::Math::Round(3.5), 4.0);
    EXPECT_EQ(System::Math::Round(-2.5), -2.0);
    EXPECT_EQ(System::Math::Round(2.5, System::MidpointRounding::AwayFromZero), 3.0);
    EXPECT_DOUBLE_EQ(System::Math::Round(1.2345, 2), 1.23);
    // The positive counterpart, 2147483648, does not fit in an int32, so Abs raises and does not
    // return a negative number.
    EXPECT_EQ(Raised([] { System::Math::Abs(INT32_MIN); }), "Negating the minimum value of a twos complement number is invalid.");
    EXPECT_EQ(Raised([] { System::Math::Sign(NAN); }), "Function does not accept floating point Not-a-Number values.");

    System::DateTime t = System::DateTime::Create(2016, 2, 29, 13, 5, 9, 250);
    EXPECT_EQ(t.Year(), 2016);
    EXPECT_EQ(t.Month(), 2);
    EXPECT_EQ(t.Day(), 29);
    // 31 days of January and 29 of February make 60.
    EXPECT_EQ(t.DayOfYear(), 60);
    EXPECT_EQ(t.GetDayOfWeek(), System::DayOfWeek::Monday);
    EXPECT_EQ(t.ToString()->ToUtf8(), "02/29/2016 13:05:09");
    // hh is the twelve-hour clock, so 13 becomes 01 and tt is needed to tell it from the morning.
    // Upper-case MM is the month and lower-case mm the minute.
    EXPECT_EQ(t.ToString("yyyy-MM-dd hh:mm:ss.fff tt")->ToUtf8(), "2016-02-29 01:05:09.250 PM");
    // The day after 29 February 2016 is 1 March. Single d and M write no leading zero.
    EXPECT_EQ(t.AddDays(1).ToString("d/M/yy")->ToUtf8(), "1/3/16");
    EXPECT_EQ((t.AddSeconds(90) - t).TotalSeconds(), 90.0);
    // 26.5 hours are one day, two hours and thirty minutes; the day count is set off by a point.
    EXPECT_EQ((t.AddHours(26.5) - t).ToString()->ToUtf8(), "1.02:30:00");
    // 2015 is not a leap year, so the same day and month that worked above are refused.
    EXPECT_EQ(Raised([] { System::DateTime::Create(2015, 2, 29); }),
              "Year, Month, and Day parameters describe an un-representable DateTime.");
    // Ticks count from the start of year 1, which is therefore 0.
    EXPECT_EQ(System::DateTime::Create(1, 1, 1).Ticks(), 0);

    System::Guid g = System::Guid::Parse(String::New("00112233-4455-6677-8899-aabbccddeeff"));
    EXPECT_EQ(g.ToString()->ToUtf8(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(g.ToString("N")->ToUtf8(), "00112233445566778899aabbccddeeff");
    uint8_t bytes[16];
    g.ToBytes(bytes);
    // The text begins 00112233, but its bytes are stored as 33 22 11 00. From byte 8 on, the bytes
    // follow the order of the text.
    EXPECT_EQ(bytes[0], 0x33);   // the first field is little endian
    EXPECT_EQ(bytes[8], 0x88);
    System::Guid n1 = System::Guid::NewGuid(), n2 = System::Guid::NewGuid();
    EXPECT_FALSE(n1 == n2);
    // Character 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters. It holds
    // the version, and 4 marks a random Guid.
    EXPECT_EQ(n1.ToString()->ToUtf8()[14], '4');
    EXPECT_EQ(Raised([] { System::Guid::Parse(String::New("nope")); }), "Unrecognized Guid format.");

    struct Case
    {
        cilnat::ClassInfo* klass;
        const char* message;
    };
    // Each class supplies its own text when the exception is made with a null message;
    // System.Exception itself builds one from its class name.
    const Case defaults[] = {
        {cilnat::ClassSlot<System::NullReferenceException>(), "Object reference not set to an instance of an object."},
        {cilnat::ClassSlot<System::InvalidOperationException>(), "Operation is not valid due to the current state of the object."},
        {cilnat::ClassSlot<System::NotSupportedException>(), "Specified method is not supported."},
        {cilnat::ClassSlot<System::ObjectDisposedException>(), "Cannot access a disposed object."},
        {cilnat::ClassSlot<KeyNotFoundException>(), "The given key was not present in the dictionary."},
        {cilnat::ClassSlot<System::Exception>(), "Exception of type 'System.Exception' was thrown."},
        {cilnat::ClassSlot<System::ArgumentNullException>(), "Value cannot be null."},
    };
    for (const Case& c : defaults)
        EXPECT_EQ(cilnat::NewException(c.klass, nullptr)->get_Message()->ToUtf8(), c.message) << c.klass->fullName;
}

// ---- Reflection ----------------------------------------------------------------------------
TEST(ClassLibraryReflection, TypesMembersInvokeAndEnums)
{
    using System::TypeOps;
    using System::Reflection::BindingFlags;
    Ref<System::Type> listType = TypeOps::Of<List<int32_t>>();
    EXPECT_EQ(TypeOps::FullName(listType->m_Impl), "System.Collections.Generic.List`1[System.Int32]");
    // The name without type arguments finds the open definition, which is what MakeGenericType
    // needs; the closed list type is refused below.
    Ref<System::Type> definition = TypeOps::GetType(String::New("System.Collections.Generic.List`1"));
    ASSERT_NE(definition.Get(), nullptr);
    Ref<System::Type> closed = TypeOps::MakeGenericType(definition, {TypeOps::Of<int32_t>()});
    EXPECT_EQ(closed.Get(), listType.Get()) << "one Type object per class";
    EXPECT_EQ(Raised([&] { TypeOps::MakeGenericType(listType, {TypeOps::Of<int32_t>()}); }).substr(0, 80),
              "System.Collections.Generic.List`1[System.Int32] is not a GenericTypeDefinition. ");
    // The part after the comma names the assembly and has to match. A wrong one gives null and
    // does not raise.
    EXPECT_EQ(TypeOps::GetType(String::New("TestNs.Shape, CilnatTests")).Get(), TypeOps::Of<TestNs::Shape>().Get());
    EXPECT_EQ(TypeOps::GetType(String::New("TestNs.Shape, OtherAssembly")).Get(), nullptr);
    // Arrays and closed generic types by their names, assembly-qualified or not.
    struct NamedType
    {
        const char* name;
        System::Type* expected;
    };
    // In the Dictionary name each argument has its own brackets, because the comma before an
    // assembly name would otherwise read as the next argument. The last four names give null: an
    // unknown argument, two arguments for a type that takes one, arguments for a type that is not
    // generic, and an array of an unknown element.
    const NamedType named[] = {
        {"System.Collections.Generic.List`1[System.Int32]", listType.Get()},
        {"System.Collections.Generic.Dictionary`2[[System.String, mscorlib],[System.Int32, mscorlib]]",
         TypeOps::Of<Dictionary<Ref<String>, int32_t>>().Get()},
        {"System.Collections.Generic.HashSet`1[TestNs.Shape]", TypeOps::Of<HashSet<Ref<TestNs::Shape>>>().Get()},
        {"System.Int32[]", TypeOps::Of<cilnat::Array<int32_t>>().Get()},
        {"System.Collections.Generic.List`1[System.Int32][]", TypeOps::Of<cilnat::Array<Ref<List<int32_t>>>>().Get()},
        {"System.Collections.Generic.List`1[NoSuch.Type]", nullptr},
        {"System.Collections.Generic.List`1[System.Int32,System.Int32]", nullptr},
        {"TestNs.Shape[System.Int32]", nullptr},
        {"NoSuch.Type[]", nullptr},
    };
    for (const NamedType& n : named)
        EXPECT_EQ(TypeOps::GetType(String::New(n.name)).Get(), n.expected) << n.name;
    // A name the runtime produced itself must lead back to the same Type object.
    const std::string qualified = TypeOps::AssemblyQualifiedName(TypeOps::Of<Stack<int32_t>>()->m_Impl);
    EXPECT_EQ(TypeOps::GetType(String::New(qualified)).Get(), TypeOps::Of<Stack<int32_t>>().Get()) << qualified;

    Ref<System::Type> shapeType = TypeOps::Of<TestNs::Square>();
    // Inherited instance members are found; statics of the base only with FlattenHierarchy.
    EXPECT_NE(TypeOps::GetMethod(shapeType, String::New("GetSides")).Get(), nullptr);
    EXPECT_EQ(TypeOps::GetMethod(shapeType, String::New("Add")).Get(), nullptr);
    // Explicit flags replace the default ones, so Public and Static have to be named along with
    // FlattenHierarchy.
    EXPECT_NE(TypeOps::GetMethod(shapeType, String::New("Add"), BindingFlags::Static | BindingFlags::Public | BindingFlags::FlattenHierarchy).Get(),
              nullptr);
    // Names match by case unless IgnoreCase is given, as in the lookup after this one.
    EXPECT_EQ(TypeOps::GetMethod(shapeType, String::New("getsides")).Get(), nullptr);
    EXPECT_NE(TypeOps::GetMethod(shapeType, String::New("getsides"), BindingFlags::Instance | BindingFlags::Public | BindingFlags::IgnoreCase).Get(),
              nullptr);
    EXPECT_EQ(TypeOps::GetField(shapeType, String::New("name")).Get(), nullptr) << "private";
    // NonPublic is what makes the private field visible to the lookup, and SetValue can then write
    // it from outside the class.
    Ref<System::Reflection::FieldInfo> nameField =
        TypeOps::GetField(shapeType, String::New("name"), BindingFlags::Instance | BindingFlags::NonPublic);
    ASSERT_NE(nameField.Get(), nullptr);

    Ref<System::Object> square = System::Activator::CreateInstance(shapeType);
    EXPECT_EQ(static_cast<TestNs::Square*>(square.Get())->sides, 4) << "the constructor ran";
    nameField->SetValue(square, String::New("sq").Get());
    EXPECT_EQ(nameField->GetValue(square)->ToString()->ToUtf8(), "sq");
    Ref<System::Reflection::FieldInfo> sides = TypeOps::GetField(shapeType, String::New("sides"));
    // GetValue returns an object, so an int32 field comes back boxed and is unboxed before the
    // comparison.
    EXPECT_EQ(cilnat::Unbox<int32_t>(sides->GetValue(square)), 4);
    Ref<System::Reflection::PropertyInfo> sidesProperty = TypeOps::GetProperty(shapeType, String::New("Sides"));
    ASSERT_NE(sidesProperty.Get(), nullptr);
    EXPECT_EQ(cilnat::Unbox<int32_t>(sidesProperty->GetValue(square)), 4);

    Ref<System::Reflection::MethodInfo> describe = TypeOps::GetMethod(shapeType, String::New("Describe"));
    // Invoke takes its arguments as an array of objects, one element per parameter, with numbers
    // boxed.
    Ref<System::Array> args = System::Array::New(cilnat::ClassSlot<System::Object>(), 2);
    args->At<System::Object*>(0) = String::New("p").Get();
    args->At<System::Object*>(1) = cilnat::Box<int32_t>(3).Get();
    EXPECT_EQ(describe->Invoke(square, args)->ToString()->ToUtf8(), "p:12");
    std::string cls;
    // A null array counts as no arguments, which does not match a method that takes two.
    EXPECT_EQ(Raised([&] { describe->Invoke(square, nullptr); }, &cls), "Parameter count mismatch.");
    Ref<System::Reflection::MethodInfo> boom = TypeOps::GetMethod(shapeType, String::New("Boom"));
    // An exception raised inside the invoked method arrives wrapped, with the original in
    // _innerException. It is caught here by hand because Raised reports only the outer message and
    // class.
    try
    {
        boom->Invoke(square, nullptr);
        // Without this line the test would pass if Boom raised nothing, as the checks sit in the
        // catch block.
        ADD_FAILURE() << "nothing raised";
    }
    catch (const cilnat::CilnatExceptionWrapper& w)
    {
        EXPECT_EQ(w.GetException()->GetClass()->fullName, "System.Reflection.TargetInvocationException");
        EXPECT_EQ(w.GetException()->_innerException->get_Message()->ToUtf8(), "boom 4");
    }
    EXPECT_EQ(Raised([] { System::Activator::CreateInstance(TypeOps::Of<TestNs::AbstractThing>()); }, &cls),
              "Cannot create an abstract class.");
    EXPECT_EQ(cls, "System.MissingMethodException");

    // Enums: names, flags, numbers, parsing.
    using ModelTests::Direction;
    EXPECT_EQ(System::EnumOps::ToString(ModelTests::Mode::Jump)->ToUtf8(), "Jump");
    // A value with no name of its own prints as its number.
    EXPECT_EQ(System::EnumOps::ToString(ModelTests::Mode(7))->ToUtf8(), "7");
    // 5 is 1 + 4, and the flags found in it are listed by rising value. 8 below matches no flag
    // and falls back to the number, while zero has a name of its own.
    EXPECT_EQ(System::EnumOps::ToString(Direction(5))->ToUtf8(), "Left, Up");
    EXPECT_EQ(System::EnumOps::ToString(Direction(8))->ToUtf8(), "8");
    EXPECT_EQ(System::EnumOps::ToString(Direction::None)->ToUtf8(), "None");
    // The box keeps the enum's type, so ToString still finds the name and does not print a number.
    EXPECT_EQ(cilnat::Box(ModelTests::Mode::Run)->ToString()->ToUtf8(), "Run");
    // Parsing takes a comma-separated list and combines the flags: Right is 2 and Up is 4, which
    // makes 6.
    Ref<System::Object> parsed = System::EnumOps::Parse(TypeOps::Of<Direction>(), String::New("Right, Up"));
    EXPECT_EQ(cilnat::Unbox<Direction>(parsed), Direction(6));
    // The final true makes the match ignore case.
    EXPECT_EQ(cilnat::Unbox<ModelTests::Mode>(System::EnumOps::Parse(TypeOps::Of<ModelTests::Mode>(), String::New("jump"), true)),
              ModelTests::Mode::Jump);
    // Text holding a number is taken as the value itself, and 2 is Jump.
    EXPECT_EQ(cilnat::Unbox<ModelTests::Mode>(System::EnumOps::Parse(TypeOps::Of<ModelTests::Mode>(), String::New("2"))),
              ModelTests::Mode::Jump);
    EXPECT_EQ(Raised([] { System::EnumOps::Parse(TypeOps::Of<ModelTests::Mode>(), String::New("Fly")); }, &cls),
              "Requested value 'Fly' was not found.");
    EXPECT_EQ(cls, "System.ArgumentException");
}
