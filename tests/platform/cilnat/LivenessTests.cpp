// The reachability walk over field metadata.
#include <gtest/gtest.h>

#include <set>

#include "TestClasses.h"

using namespace TestNs;
using cilnat::Ref;

namespace
{
struct Found
{
    std::set<RuntimeObject*> objects;
    int reports = 0;
    int largestBatch = 0;
};

void Report(RuntimeObject** objects, int count, void* userData)
{
    Found* found = static_cast<Found*>(userData);
    found->reports++;
    found->largestBatch = std::max(found->largestBatch, count);
    for (int i = 0; i < count; ++i)
        found->objects.insert(objects[i]);
}

int gWorldStops = 0;
int gWorldStarts = 0;
void OnStop() { ++gWorldStops; }
void OnStart() { ++gWorldStarts; }
} // namespace

TEST(CilnatLiveness, WalksFieldsArraysValueTypesAndStatics)
{
    // root -> a (field) -> b (field); a.items holds c; a.pair.label holds a string.
    Ref<Node> root = cilnat::NewObject<Node>();
    Ref<Node> a = cilnat::NewObject<Node>();
    Ref<Node> b = cilnat::NewObject<Node>();
    Ref<Node> c = cilnat::NewObject<Node>();
    Ref<Node> unreachable = cilnat::NewObject<Node>();
    root->next = a;
    a->next = b;
    b->next = root;   // a cycle ends the walk
    a->items = System::Array::NewOf<Ref<Node>>(2);
    a->items->At<Ref<Node>>(1) = c;
    a->pair.label = System::String::New("label");

    Found found;
    gWorldStops = gWorldStarts = 0;
    RuntimeLivenessState* state = RuntimeApiLivenessBegin(Node::StaticClass(), 2, &Report, &found, &OnStop, &OnStart);
    EXPECT_EQ(gWorldStops, 1);
    RuntimeApiLivenessFromRoot(root.Get(), state);
    RuntimeApiLivenessEnd(state);
    EXPECT_EQ(gWorldStarts, 1);
    EXPECT_EQ(found.objects, (std::set<RuntimeObject*>{root.Get(), a.Get(), b.Get(), c.Get()}));
    EXPECT_LE(found.largestBatch, 2) << "reports come in batches of at most the maximum count";
    EXPECT_GE(found.reports, 2);

    // Without a filter the string in the value-type field is found too.
    Found all;
    state = RuntimeApiLivenessBegin(nullptr, 100, &Report, &all, nullptr, nullptr);
    RuntimeApiLivenessFromRoot(a.Get(), state);
    RuntimeApiLivenessEnd(state);
    EXPECT_TRUE(all.objects.count(a->pair.label.Get()));
    EXPECT_TRUE(all.objects.count(a->items.Get()));
    EXPECT_FALSE(all.objects.count(unreachable.Get()));

    // Static fields are roots.
    Statics::root = unreachable;
    Statics::pair.label = System::String::New("static");
    Found statics;
    state = RuntimeApiLivenessBegin(nullptr, 100, &Report, &statics, nullptr, nullptr);
    RuntimeApiLivenessFromStatics(state);
    RuntimeApiLivenessEnd(state);
    EXPECT_TRUE(statics.objects.count(unreachable.Get()));
    EXPECT_TRUE(statics.objects.count(Statics::pair.label.Get()));
    Statics::root = nullptr;
    Statics::pair.label = nullptr;
}
