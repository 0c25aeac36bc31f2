/*
 * Checks how a shader program picks one of its variants for a requested keyword set. Programs are
 * filled with variants whose code text decides whether the test hook makes a supported GPU
 * program, and the tests then read back the choice, the status and the cache count. A choice goes
 * by score first and creates the GPU program afterwards, so a failure can show up only on a
 * request. Failed keyword sets then shape later choices. The last test runs choosing and failure
 * recording on two threads at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/programs/GpuProgram.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/runtime/ShaderPassState.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{
// The code is stored without its terminating zero, so "reflect" arrives at the creation hook as
// exactly seven bytes, which its length test needs. A variant handed to AddVariant is no longer
// the test's to destroy; one that is never added must go through ProgramVariant::Destroy.
ProgramVariant* MakeVariant(const char* code, const ShaderKeywordSet& keywords)
{
    dynamic_array<uint8_t> bytes(kMemShader);
    bytes.resize(std::strlen(code));
    std::memcpy(bytes.data(), code, bytes.size());
    return TOLVA_NEW(ProgramVariant, kMemShader)(core::string("Test"), kTestProgramType, bytes, nullptr, keywords);
}

class ShaderProgramTest : public ShaderRuntimeTest
{
protected:
    // Variants are added in list order and none has a GPU program yet, so none is refused and a
    // set's position in the list is also its variant index. The expected indices in the tests rely
    // on this.
    ShaderProgram* MakeProgram(std::initializer_list<ShaderKeywordSet> sets, const char* code = "ok")
    {
        ShaderProgram* program = ShaderProgram::Create(kMemShader, sets.size(), 1);
        for (const ShaderKeywordSet& set : sets)
            program->AddVariant(MakeVariant(code, set));
        return program;
    }
    // Compares by pointer, so two variants with equal keywords stay distinct. A null or foreign
    // variant gives -1, the same value FindBestVariant uses for no choice.
    int32_t IndexOf(ShaderProgram& program, ProgramVariant* variant)
    {
        for (int32_t i = 0; i < program.GetVariantCount(); ++i)
        {
            if (program.GetVariantAt(i) == variant)
                return i;
        }
        return -1;
    }
};
}

TEST_F(ShaderProgramTest, TheFirstVariantWithTheBestScoreIsChosen)
{
    const ShaderKeywordSet a = MakeKeywordSet({"VARIANT_A"});
    const ShaderKeywordSet ab = MakeKeywordSet({"VARIANT_A", "VARIANT_B"});
    const ShaderKeywordSet b = MakeKeywordSet({"VARIANT_B"});
    const ShaderKeywordSet c = MakeKeywordSet({"VARIANT_C"});
    const ShaderKeywordSet cd = MakeKeywordSet({"VARIANT_C", "VARIANT_D"});
    struct Case
    {
        ShaderKeywordSet request;
        // An initializer_list only points at its elements. Brace-initializing the cases keeps
        // those arrays alive as long as the cases; a list assigned to this field later would
        // outlive its elements.
        std::initializer_list<ShaderKeywordSet> variants;
        int32_t expected;
    };
    // {A} over {}, {A}, {A, B} (scores 0, 1, -15); {A, B} over {A}, {B} (a tie: the first);
    // {} over {C}, {C, D} (-16, -32).
    const Case cases[] = {
        {a, {ShaderKeywordSet(), a, ab}, 1},
        {ab, {a, b}, 0},
        {ShaderKeywordSet(), {c, cd}, 0},
    };
    for (const Case& test : cases)
    {
        ShaderProgram* program = MakeProgram(test.variants);
        // A keyword shared with the request adds 1 and a variant keyword that was not requested
        // costs 16, so {A, B} for the request {A} gets 1 - 16 = -15. A requested keyword the
        // variant lacks costs nothing, which is why {A} and {B} tie for {A, B}.
        EXPECT_EQ(program->FindBestVariant(test.request), test.expected);
        ShaderKeywordSet failed;
        int32_t status = -1;
        ProgramVariant* chosen = program->GetVariant(test.request, failed, status);
        EXPECT_EQ(status, kShaderVariantOk);
        EXPECT_EQ(IndexOf(*program, chosen), test.expected);
        EXPECT_NE(chosen->GetGpuProgram(), nullptr);
        EXPECT_EQ(program->GetCachedRequestCount(), 1u);
        program->Release();
    }
}

TEST_F(ShaderProgramTest, FailedSetsAreNeverChosenAndAFailingVariantReportsOnce)
{
    const ShaderKeywordSet a = MakeKeywordSet({"VARIANT_A"});
    const ShaderKeywordSet b = MakeKeywordSet({"VARIANT_B"});

    // The only variant's set has failed: nothing is chosen.
    ShaderProgram* only = MakeProgram({a});
    // A failure is recorded by keyword set, not by variant, so it can be added without the variant
    // ever having been tried.
    only->AddFailedKeywordSet(a);
    EXPECT_EQ(only->FindBestVariant(a), -1);
    ShaderKeywordSet failed;
    int32_t status = -1;
    // Having no candidate is not an error: the status is still kShaderVariantOk and only the null
    // result tells, so a caller has to check both.
    EXPECT_EQ(only->GetVariant(a, failed, status), nullptr);
    EXPECT_EQ(status, kShaderVariantOk);
    only->Release();

    // {A} cannot be made: the request gets status 2 once with {A}'s set, then {B}.
    ShaderProgram* program = ShaderProgram::Create(kMemShader, 2, 2);
    program->AddVariant(MakeVariant("bad", a));
    program->AddVariant(MakeVariant("good", b));
    ProgramVariant* first = program->GetVariant(a, failed, status);
    EXPECT_EQ(status, kShaderVariantCreationFailed);
    EXPECT_EQ(failed, a);
    EXPECT_EQ(first, program->GetVariantAt(0));
    // The failing answer must stay out of the cache, or the repeated request below would get the
    // same failed variant again.
    EXPECT_EQ(program->GetCachedRequestCount(), 0u);
    ProgramVariant* second = program->GetVariant(a, failed, status);
    EXPECT_EQ(status, kShaderVariantOk);
    // {B} shares no keyword with the request and scores -16, yet it is taken: there is no lowest
    // acceptable score once {A} is excluded.
    EXPECT_EQ(second, program->GetVariantAt(1));
    // The failed variant goes when the failed sets are removed; the cache starts again.
    ShaderKeywordSetList sets(kMemShader);
    program->CopyFailedKeywordSets(sets);
    EXPECT_TRUE(program->HasVariantWithKeywordsIn(sets));
    program->RemoveFailedVariants(sets);
    EXPECT_EQ(program->GetVariantCount(), 1);
    // {B} has moved from index 1 to index 0, so an index taken before the removal no longer fits.
    EXPECT_EQ(program->GetVariantKeywords(0), b);
    EXPECT_EQ(program->GetCachedRequestCount(), 0u);
    // Two GPU programs were created, one for each variant. Only the failed one has been destroyed;
    // {B} keeps its own.
    EXPECT_EQ(Device().CountCalls("DestroyGpuProgram"), 1u);
    program->Release();
}

TEST_F(ShaderProgramTest, TheCacheAnswersRepeatsAndTheAllKeywordsRequestStaysOutOfIt)
{
    ShaderProgram* program = MakeProgram({ShaderKeywordSet(), MakeKeywordSet({"VARIANT_A"})});
    ShaderKeywordSet all;
    // Every keyword bit is set, so no variant can have an unrequested keyword: {} scores 0 and
    // {VARIANT_A} scores 1, which makes index 1 the answer.
    for (uint64_t& word : all.words)
        word = ~uint64_t(0);
    ShaderKeywordSet failed;
    int32_t status = -1;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(program->GetVariant(all, failed, status), program->GetVariantAt(1));
        EXPECT_EQ(program->GetVariant(ShaderKeywordSet(), failed, status), program->GetVariantAt(0));
    }
    // Six requests leave one entry: the empty set's three requests share it and the all-keywords
    // request adds none.
    EXPECT_EQ(program->GetCachedRequestCount(), 1u);
    // A request without a fitting variant is cached as none.
    ShaderProgram* empty = ShaderProgram::Create(kMemShader, 0, 1);
    EXPECT_EQ(empty->GetVariant(all, failed, status), nullptr);
    EXPECT_EQ(empty->GetCachedRequestCount(), 0u);
    // Without variants and without a program ID the cache is not touched.
    EXPECT_EQ(empty->GetVariant(ShaderKeywordSet(), failed, status), nullptr);
    EXPECT_EQ(empty->GetCachedRequestCount(), 0u);
    // With a program ID the same request no longer ends early. It still finds nothing, but that
    // result now takes up a cache entry.
    empty->SetProgramID(3);
    EXPECT_EQ(empty->GetVariant(ShaderKeywordSet(), failed, status), nullptr);
    EXPECT_EQ(empty->GetCachedRequestCount(), 1u);
    empty->Release();
    program->Release();
}

TEST_F(ShaderProgramTest, UnsupportedProgramsAreRefusedAtAdditionAndShadowKeywordsAreNoted)
{
    ShaderProgram* program = ShaderProgram::Create(kMemShader, 2, 1);
    ProgramVariant* bad = MakeVariant("bad", MakeKeywordSet({"VARIANT_A"}));
    // Creation has to come before AddVariant here. An untried "bad" variant would be accepted, as
    // in the failing-variant test, and fail only when requested.
    bad->CreateGpuProgram(Device());
    program->AddVariant(bad);
    // HasVariants() stays true after the refusal while the count is 0, so the two cannot stand in
    // for each other.
    EXPECT_TRUE(program->HasVariants());
    EXPECT_EQ(program->GetVariantCount(), 0);
    EXPECT_FALSE(program->HasShadowVariants());
    ShaderKeywordSet shadows;
    // The keyword is enabled by index, without a registered name; index 6 is one that AddVariant
    // notes as a shadow keyword.
    shadows.Enable(6);
    program->AddVariant(MakeVariant("ok", shadows));
    EXPECT_EQ(program->GetVariantCount(), 1);
    EXPECT_TRUE(program->HasShadowVariants());
    program->Release();
}

TEST_F(ShaderProgramTest, CreatingTheProgramTakesTheChannelsTheBackEndReportsAndDropsTheCode)
{
    struct Case
    {
        const char* code;
        int32_t expectedMask;
    };
    // The loader's mask (3 here) stays unless the back end reports the program's inputs.
    const Case cases[] = {{"reflect", kTestReflectedChannelMask}, {"ok", 3}};
    for (const Case& test : cases)
    {
        ProgramVariant* variant = MakeVariant(test.code, ShaderKeywordSet());
        // The mask has to be set before creation, because creation may replace it: "reflect" turns
        // 3 into 0x85, while "ok" leaves 3 in place.
        variant->SetChannelMask(3);
        variant->CreateGpuProgram(Device());
        ASSERT_NE(variant->GetGpuProgram(), nullptr) << test.code;
        EXPECT_EQ(variant->GetChannelMask(), test.expectedMask) << test.code;
        // Creation uses up the code bytes, so anything that needs them must read them earlier.
        EXPECT_TRUE(variant->GetCode().empty()) << test.code;
        // No program has taken this variant over, so the test destroys it, passing the device its
        // GPU program was made with.
        ProgramVariant::Destroy(variant, Device());
    }
}

// The renderer has to reach the base constructor, since the recording device is made there.
class NullDeviceProgramTest : public ShaderRuntimeTest
{
protected:
    NullDeviceProgramTest() : ShaderRuntimeTest(kGfxRendererNull) {}
};

TEST_F(NullDeviceProgramTest, EveryVariantIsUsableOnTheNullDevice)
{
    ShaderProgram* program = ShaderProgram::Create(kMemShader, 1, 1);
    program->AddVariant(MakeVariant("bad", ShaderKeywordSet()));
    ShaderKeywordSet failed;
    int32_t status = -1;
    ProgramVariant* variant = program->GetVariant(ShaderKeywordSet(), failed, status);
    EXPECT_EQ(status, kShaderVariantOk);
    ASSERT_NE(variant, nullptr);
    // On this device a status of kShaderVariantOk does not promise a GPU program, so code that
    // uses the variant must allow for null.
    EXPECT_EQ(variant->GetGpuProgram(), nullptr);
    program->Release();
}

TEST_F(ShaderProgramTest, FailedSetsMayBeRecordedAndMergedWhileVariantsAreChosen)
{
    // A loading thread records failures and a pass state merges them while the applying
    // thread chooses variants.
    std::vector<ShaderKeywordSet> sets;
    for (int i = 0; i < 8; ++i)
        sets.push_back(MakeKeywordSet({("CONCURRENT_" + std::to_string(i)).c_str()}));
    // Only sets 0 to 3 get variants. The loader reports sets 4 to 7 as failed, so no recorded
    // failure may change a choice.
    ShaderProgram* program = MakeProgram({sets[0], sets[1], sets[2], sets[3]});
    ShaderPassState state;
    state.AddProgram(1, program);
    // Both threads read sets without a lock, which holds only because nothing changes the vector
    // once the thread has started.
    std::thread loader([&] {
        for (int round = 0; round < 200; ++round)
        {
            program->AddFailedKeywordSet(sets[4 + round % 4]);
            state.MergeFailedSets(*program);
        }
    });
    int32_t chosen = 0;
    // Each request scores 1 on its own variant and -16 on the others, so every round must return
    // round % 4 and adds 1 to the sum.
    for (int round = 0; round < 2000; ++round)
        chosen += program->FindBestVariant(sets[round % 4]) == round % 4 ? 1 : 0;
    // The join must come before the state is read and the program released, as the loader uses
    // both through references.
    loader.join();
    EXPECT_EQ(chosen, 2000);
    // The 200 rounds report each of the four sets 50 times, and merging keeps one of each.
    EXPECT_EQ(state.GetFailedSets().size(), 4u);
    // The merged sets belong to no variant of the program, so failed sets alone do not count as
    // failed variants.
    EXPECT_FALSE(state.HasFailedVariants());
    program->Release();
}
