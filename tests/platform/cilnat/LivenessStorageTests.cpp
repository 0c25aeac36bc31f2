// The reachability walk through storage the registered fields do not describe: collection
// entry buffers, delegate closures and iterator frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestClasses.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Collections/NonGeneric.h"
#include "cilnat/System/Delegate.h"

using namespace TestNs;
using cilnat::Ref;
using System::Object;
namespace Generic = System::Collections::Generic;

namespace
{
// Appends, because one walk may deliver its objects in several batches. Duplicates are kept on
// purpose: the tests count occurrences, and a set would hide an object reported twice.
void Collect(RuntimeObject** objects, int count, void* userData)
{
    auto* found = static_cast<std::vector<RuntimeObject*>*>(userData);
    found->insert(found->end(), objects, objects + count);
}

// Every object of the filter class the walk reports from one root, in report order.
std::vector<RuntimeObject*> Walk(Ref<Object> root, cilnat::ClassInfo* filter)
{
    std::vector<RuntimeObject*> found;
    // The batch limit of 3 is smaller than some results, so those walks need more than one call of
    // Collect. The HashSet holder, for instance, has six nodes to report. A null filter lets
    // objects of any class through.
    RuntimeLivenessState* state = RuntimeApiLivenessBegin(filter, 3, &Collect, &found, nullptr, nullptr);
    RuntimeApiLivenessFromRoot(root.Get(), state);
    RuntimeApiLivenessEnd(state);
    return found;
}

// Gives the address as a plain number, for collections whose element type is an integer and must
// not be followed.
int64_t AddressOf(Ref<Node> node)
{
    return int64_t(reinterpret_cast<intptr_t>(node.Get()));
}

// The first MoveNext stops at the first co_yield with the node stored in the coroutine frame, both
// as the parameter copy and as local, which is used again after the resume. The walk must still
// report the node once. Running the iterator to its end leaves the body and lets go of it.
Ref<System::Collections::IEnumerator> HoldAcrossYields(Ref<Node> held)
{
    Ref<Node> local = held;
    co_yield nullptr;
    local->Touch();
    co_yield nullptr;
}

// Taking the base type by value lets callers pass Action references, which convert on the way in.
Ref<System::Delegate> Combine(Ref<System::Delegate> a, Ref<System::Delegate> b)
{
    return System::Delegate::Combine(a, b);
}

// One row of the parameterized test. hold builds a container around the node and returns the root
// to walk. Both members are plain function pointers, so the lambdas in the table cannot capture
// anything; whatever they need comes in as the argument.
struct Holder
{
    // Shown in failure messages and turned into the test's name, so it must stay unique after its
    // punctuation has been replaced by underscores.
    const char* name;
    Ref<Object> (*hold)(Ref<Node> node);
    // Takes the node out again and gives the root to walk afterwards; null when the holder
    // cannot let go of it.
    Ref<Object> (*drop)(Ref<Object> holder);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Holder's namespace.
// Without it a failing parameter is printed as raw bytes.
void PrintTo(const Holder& holder, std::ostream* out)
{
    *out << holder.name;
}

// Gets the concrete container back from the plain Object reference that drop receives. T must
// match the type that the same row's hold created, including its type arguments.
template<class T>
Ref<T> As(Ref<Object> o)
{
    return cilnat::Cast<T>(o);
}

const Holder kHolders[] = {
    {"Dictionary<int, Node> value",
     [](Ref<Node> n) -> Ref<Object> {
         auto d = Generic::Dictionary<int32_t, Ref<Node>>::New();
         for (int32_t i = 0; i < 20; ++i)   // several resizes before the node goes in
             d->Add(i, nullptr);
         // Two removals put two entries on the free list, and the two Adds after them bring the
         // count back from 18 to 20. The node therefore sits in the middle of the entry buffer,
         // not at its end.
         d->Remove(3);
         d->Remove(7);
         d->Add(100, n);   // reuses a free-list entry
         d->Add(101, nullptr);
         return d;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::Dictionary<int32_t, Ref<Node>>>(h)->Remove(100);
         return h;
     }},
    {"Dictionary<Node, int> key",
     [](Ref<Node> n) -> Ref<Object> {
         auto d = Generic::Dictionary<Ref<Node>, int32_t>::New();
         d->Add(n, 5);
         return d;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::Dictionary<Ref<Node>, int32_t>>(h)->Clear();
         return h;
     }},
    {"HashSet<Node>",
     [](Ref<Node> n) -> Ref<Object> {
         auto s = Generic::HashSet<Ref<Node>>::New();
         // These other nodes pass the Node filter too and are reported along with n. That is why
         // the test counts occurrences of the node instead of comparing the size of the result.
         for (int32_t i = 0; i < 5; ++i)
             s->Add(cilnat::NewObject<Node>());
         s->Add(n);
         return s;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::HashSet<Ref<Node>>>(h)->Clear();
         return h;
     }},
    {"Queue<Node> across the ring's end",
     [](Ref<Node> n) -> Ref<Object> {
         auto q = Generic::Queue<Ref<Node>>::New();
         // Three in and three out leave the queue empty with its head at 3. The next null takes
         // slot 3, the last one, and the node wraps round to slot 0. A walk that read slots from
         // the head upwards without wrapping would miss it.
         for (int32_t i = 0; i < 3; ++i)
             q->Enqueue(nullptr);
         for (int32_t i = 0; i < 3; ++i)
             q->Dequeue();
         q->Enqueue(nullptr);
         q->Enqueue(n);   // sits in slot 0 of a 4-slot ring, head at 3
         return q;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::Queue<Ref<Node>>>(h)->Clear();
         return h;
     }},
    {"Stack<Node>",
     [](Ref<Node> n) -> Ref<Object> {
         auto s = Generic::Stack<Ref<Node>>::New();
         // The null below the node stays in the stack after the Pop, so the second walk still
         // meets an entry, one that refers to nothing.
         s->Push(nullptr);
         s->Push(n);
         return s;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::Stack<Ref<Node>>>(h)->Pop();
         return h;
     }},
    {"Stack",
     [](Ref<Node> n) -> Ref<Object> {
         auto s = System::Collections::Stack::New();
         s->Push(n);
         return s;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<System::Collections::Stack>(h)->Clear();
         return h;
     }},
    {"ArrayList",
     [](Ref<Node> n) -> Ref<Object> {
         auto l = System::Collections::ArrayList::New();
         // The string is dropped by the Node filter. It puts the node at index 1, which is the
         // index the drop function removes.
         l->Add(System::String::New("first"));
         l->Add(n);
         return l;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<System::Collections::ArrayList>(h)->RemoveAt(1);
         return h;
     }},
    {"Hashtable value",
     [](Ref<Node> n) -> Ref<Object> {
         auto t = System::Collections::Hashtable::New();
         // Ten entries with null values surround the one that matters, so the walk has to pass
         // over empty values in the table's storage.
         for (int32_t i = 0; i < 10; ++i)
             t->Set(cilnat::Box<int32_t>(i), nullptr);
         t->Set(cilnat::Box<int32_t>(42), n);
         return t;
     },
     [](Ref<Object> h) -> Ref<Object> {
         // This box is a new object, not the one used as the key when the node was stored. The
         // removal works because keys are compared by value.
         As<System::Collections::Hashtable>(h)->Remove(cilnat::Box<int32_t>(42));
         return h;
     }},
    {"Hashtable key",
     [](Ref<Node> n) -> Ref<Object> {
         auto t = System::Collections::Hashtable::New();
         t->Set(n, System::String::New("value"));
         return t;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<System::Collections::Hashtable>(h)->Clear();
         return h;
     }},
    {"List<Node>",
     [](Ref<Node> n) -> Ref<Object> {
         auto l = Generic::List<Ref<Node>>::New();
         l->Add(n);
         return l;
     },
     [](Ref<Object> h) -> Ref<Object> {
         As<Generic::List<Ref<Node>>>(h)->Clear();
         return h;
     }},
    {"delegate whose target is the node",
     [](Ref<Node> n) -> Ref<Object> { return System::Action<>::New(n, &Node::Touch); }, nullptr},
    {"lambda capturing the node",
     [](Ref<Node> n) -> Ref<Object> {
         // Captured next to the node, so the closure mixes a plain number with a reference and the
         // walk must pick out the reference.
         int32_t bias = 7;
         return System::Action<int32_t>::New([bias, n](int32_t x) { n->value = x + bias; });
     },
     nullptr},
    {"multicast delegate whose second entry captures the node",
     [](Ref<Node> n) -> Ref<Object> {
         // The first entry captures nothing, so the node can be found only by going on to the
         // second entry of the invocation list.
         auto first = System::Action<>::New([] {});
         auto second = System::Action<>::New([n] { n->Touch(); });
         return Combine(first, second);
     },
     [](Ref<Object> h) -> Ref<Object> {
         Ref<System::Delegate> d(As<System::Delegate>(h));
         Ref<System::Delegate> second(d->InvocationAt(1));
         // The delegate returned by Remove becomes the root of the second walk. Walking h again
         // would test the combined delegate, not the result of the removal.
         return System::Delegate::Remove(d, second);
     }},
    {"suspended iterator whose frame holds the node",
     [](Ref<Node> n) -> Ref<Object> {
         Ref<System::Collections::IEnumerator> it = HoldAcrossYields(n);
         it->MoveNext();
         return it;
     },
     [](Ref<Object> h) -> Ref<Object> {
         auto it = As<System::Collections::IEnumerator>(h);
         // Resumes the body until it finishes. A single further MoveNext would stop at the second
         // co_yield, with the frame still alive.
         while (it->MoveNext())
         {
         }
         return h;
     }},
};

// Needs no set-up or state of its own; it ties the test body to the Holder table.
class HolderWalk : public ::testing::TestWithParam<Holder>
{
};
} // namespace

TEST_P(HolderWalk, ReportsTheHeldNodeOnceAndNotAfterItIsTakenOut)
{
    const Holder& holder = GetParam();
    Ref<Node> node = cilnat::NewObject<Node>();
    Ref<Object> root = holder.hold(node);

    std::vector<RuntimeObject*> found = Walk(root, Node::StaticClass());
    // Exactly one: 0 means that the walk missed the storage, 2 that it reached the node by two
    // paths without noticing.
    EXPECT_EQ(std::count(found.begin(), found.end(), node.Get()), 1) << holder.name;
    // Apart from the node only other Node objects the holder keeps itself may appear.
    for (RuntimeObject* o : found)
        EXPECT_EQ(o->GetClass(), Node::StaticClass()) << holder.name;

    if (holder.drop == nullptr)
        return;
    // The local node still refers to the object here, so its absence from the second walk means
    // that the holder no longer leads to it.
    Ref<Object> after = holder.drop(root);
    found = Walk(after, Node::StaticClass());
    EXPECT_EQ(std::count(found.begin(), found.end(), node.Get()), 0) << holder.name;
}

INSTANTIATE_TEST_SUITE_P(CilnatLiveness, HolderWalk, ::testing::ValuesIn(kHolders),
                         [](const ::testing::TestParamInfo<Holder>& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names. "Hashtable key" becomes "Hashtable_key", and
                             // "Queue<Node> across the ring's end" becomes
                             // "Queue_Node__across_the_ring_s_end".
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(CilnatLiveness, ValuesThatLookLikeAddressesAreNotReferences)
{
    // Typed collections of numbers and pointers are walked by their element type, never by
    // what the bits happen to look like.
    Ref<Node> node = cilnat::NewObject<Node>();
    auto byAddress = Generic::Dictionary<int64_t, int64_t>::New();
    byAddress->Add(AddressOf(node), AddressOf(node));
    auto set = Generic::HashSet<int64_t>::New();
    set->Add(AddressOf(node));
    auto queue = Generic::Queue<int64_t>::New();
    queue->Enqueue(AddressOf(node));
    // The strictest of the four: the element is a true pointer to a live Node, but its declared
    // type is void*, so it does not count as a managed reference.
    auto pointers = Generic::Stack<void*>::New();
    pointers->Push(node.Get());

    const Ref<Object> roots[] = {byAddress, set, queue, pointers};
    for (const Ref<Object>& root : roots)
        EXPECT_TRUE(Walk(root, Node::StaticClass()).empty()) << root->GetClass()->fullName;
}

TEST(CilnatLiveness, ReferencesInsideValueTypeEntriesAreFound)
{
    auto d = Generic::Dictionary<int32_t, Pair>::New();
    Pair kept{1, System::String::New("kept")};
    Pair removed{2, System::String::New("removed")};
    d->Add(1, kept);
    d->Add(2, removed);
    d->Remove(2);   // its entry goes on the free list
    std::vector<RuntimeObject*> strings = Walk(d, System::String::StaticClass());
    // Comparing the whole vector checks two things at once: the label inside the live entry is
    // found, and the one in the freed entry is not, although the local still keeps that string
    // alive.
    EXPECT_EQ(strings, (std::vector<RuntimeObject*>{kept.label.Get()}));
}

TEST(CilnatLiveness, StorageIsWalkedBehindFieldsAndNesting)
{
    // Node -> field -> Dictionary -> value List -> HashSet -> the node: each level only
    // reachable through the storage of the one before.
    Ref<Node> root = cilnat::NewObject<Node>();
    Ref<Node> deep = cilnat::NewObject<Node>();
    auto set = Generic::HashSet<Ref<Node>>::New();
    set->Add(deep);
    // Declared with Object elements, so the walk must go by each element's actual class to learn
    // that it is a HashSet with storage of its own.
    auto list = Generic::List<Ref<Object>>::New();
    list->Add(set);
    auto byName = Generic::Dictionary<Ref<System::String>, Ref<Object>>::New();
    byName->Add(System::String::New("list"), list);
    auto items = System::Array::NewOf<Ref<Object>>(1);
    items->At<Ref<Object>>(0) = byName;
    root->items = items;

    std::vector<RuntimeObject*> found = Walk(root, Node::StaticClass());
    EXPECT_EQ(std::count(found.begin(), found.end(), deep.Get()), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), root.Get()), 1);
    // The array, dictionary, list, set and key string are walked through but filtered out, leaving
    // the root and the deepest node.
    EXPECT_EQ(found.size(), 2u);
}

TEST(CilnatLiveness, CapturedInteriorPointersAndRawBuffersAreNotObjects)
{
    // Only a word that is the start of a managed object counts in a callable's captures.
    Ref<Node> node = cilnat::NewObject<Node>();
    // Points 16 bytes past the start of the node, so the captured word lies within a managed
    // object without being a reference to it.
    char* inside = reinterpret_cast<char*>(node.Get()) + 16;
    void* buffer = cilnat::AllocateScanned(64);
    auto d = System::Action<>::New([inside, buffer] { (void)inside; (void)buffer; });
    EXPECT_TRUE(Walk(d, Node::StaticClass()).empty());
    // Without a filter any extra object would show up here, so a size of 1 excludes the buffer and
    // the node under any class.
    EXPECT_EQ(Walk(d, nullptr).size(), 1u) << "the delegate itself only";
    (void)node->value;
}

TEST(CilnatLiveness, ARawBufferHoldingAClassRecordIsNoObject)
{
    // A buffer's words may hold anything, a class record at word 8 among them: only the whole
    // header an allocation writes (its class's vtable, then the class) makes an object of it.
    void* buffer = cilnat::AllocateScanned(64);
    cilnat::ClassInfo* nodeClass = Node::StaticClass();
    // Places the class pointer in the second word, where a real object has it. The first word is
    // then filled with a value that is not Node's vtable, so half of the header matches and the
    // walk must still refuse it.
    std::memcpy(static_cast<char*>(buffer) + sizeof(void*), &nodeClass, sizeof(nodeClass));
    const uintptr_t notAVTable = 0x5a5a5a5a5a5a5a50u;
    std::memcpy(buffer, &notAVTable, sizeof(notAVTable));
    auto d = System::Action<>::New([buffer] { (void)buffer; });
    EXPECT_TRUE(Walk(d, Node::StaticClass()).empty());
    // The same words in front of a real Node's class are an object again.
    Ref<Node> node = cilnat::NewObject<Node>();
    // Copies both header words of a real Node over the buffer. The one object then reported is the
    // buffer itself; the node is not reachable from the delegate.
    std::memcpy(buffer, reinterpret_cast<const void*>(node.Get()), 2 * sizeof(void*));
    EXPECT_EQ(Walk(d, Node::StaticClass()).size(), 1u) << "a header as the allocation writes it";
}
