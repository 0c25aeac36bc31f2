// The procedural texture kit: its package reader, the linker's renumbering, shuffles and
// link-time inputs, and the engine's computation with its callbacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "proctex/LinkedData.h"
#include "proctex/PackageBuilder.h"
#include "proctex/Substance.h"

using namespace proctex;

namespace
{
// A package of two prototypes: "Flat" (a colour, a size, a constant output and a gradient)
// and "Tiles" (a seed, a size and a checker), plus an image pass-through.
Package TestPackage()
{
    Package package;
    Prototype flat;
    // Input identifiers and output UIDs must be unique across the whole package, not just within a
    // prototype; the reader refuses duplicates. Hence 10 to 13 and 100 to 102 here, and 20, 21 and
    // 200 for the other one.
    flat.name = "Flat";
    // The "$outputsize" values are exponents of two: (2, 1) stands for 4 x 2 pixels. The
    // generators below refer to inputs by identifier, the constant to 10 and the image to 13.
    flat.inputs = {MakeInput(10, 3, "color", {1, 0.5f, 0, 1}), MakeInput(11, 8, "$outputsize", {2, 1}),
                   MakeInput(12, 0, "$time"), MakeInput(13, 5, "image")};
    flat.outputs = {MakeConstantOutput(100, 10), MakePatternOutput(101, kGeneratorGradient, {0, 0, 0, 1}, {1, 1, 1, 1}),
                    MakeImageOutput(102, 13)};
    Prototype tiles;
    tiles.name = "Tiles";
    tiles.inputs = {MakeInput(20, 4, "$randomseed"), MakeInput(21, 8, "$outputsize", {1, 1})};
    // The cells of this checker come out one pixel wide, as a later test sees when it reads
    // opposite colours from neighbouring pixels.
    tiles.outputs = {MakePatternOutput(200, kGeneratorChecker, {0, 0, 0, 1}, {1, 1, 1, 1}, 0)};
    package.prototypes = {flat, tiles};
    return package;
}

// Makes the shuffle that changes nothing: channel c of the result is channel c of the given
// output, with the level range 0 to 1.
SubstanceShuffle PlainShuffle(uint32_t uid)
{
    // The braces zero the rest, so useLevels is off until a test sets it.
    SubstanceShuffle s{};
    for (uint32_t c = 0; c < 4; ++c)
        s.channels[c] = SubstanceShuffleChannel{uid, c, 0, 1};
    return s;
}

// What the engine's callbacks see and do. They are plain functions without captures, so they reach
// this object through the user pointer given to the context.
struct KitRecorder
{
    int allocations = 0;
    int frees = 0;
    int outOfMemory = 0;
    std::vector<uint32_t> completed;
    std::vector<SubstanceTextureInputRequest> imageRequests;
    // Where the image callback writes its result. While it is null the callback only notes the
    // request and the input keeps whatever it had.
    SubstanceTextureData* imageToFill = nullptr;
    // The filled texture points into this buffer, so the pixels live here and not in the callback,
    // and stay valid while the engine reads them.
    std::vector<uint8_t> imagePixels;
    // The resource settings as raw bytes. The tests touch only the eight bytes at offset 72, the
    // memory limit, where 0 means no limit.
    uint8_t settings[112] = {};
};

// One engine context and one linker, with the callbacks wired to the recorder. A test pushes
// packages into the linker, calls Link once and then Compute as often as it likes; buffers from
// Compute go back through Free. The context holds the recorder's address, so a session must stay
// where it was built.
struct KitSession
{
    KitRecorder recorder;
    SubstanceContext* context = nullptr;
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceHandle* handle = nullptr;
    std::vector<uint8_t> package = WritePackage(TestPackage());

    KitSession()
    {
        EXPECT_EQ(0, substanceContextInit(&context, kSubstanceEngineVersion, &recorder));
        // The callbacks travel as void pointers. The plus sign turns the lambda into a plain
        // function pointer, the only form that can be cast this way.
        substanceContextSetCallback(context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(+[](size_t bytes, size_t, void* ud) -> void* {
                                        ++static_cast<KitRecorder*>(ud)->allocations;
                                        // aligned_alloc needs a multiple of 16, so 44 bytes are
                                        // asked for as 59 / 16 * 16 = 48.
                                        return std::aligned_alloc(16, (bytes + 15) / 16 * 16);
                                    }));
        substanceContextSetCallback(context, kSubstanceCallbackFree, reinterpret_cast<void*>(+[](void* p, void* ud) {
                                        ++static_cast<KitRecorder*>(ud)->frees;
                                        std::free(p);
                                    }));
        substanceContextSetCallback(context, kSubstanceCallbackOutputCompleted,
                                    reinterpret_cast<void*>(+[](SubstanceHandle*, uint32_t index, void* ud) {
                                        // Notes the output's index in the handle, which Compute
                                        // needs to fetch the texture.
                                        static_cast<KitRecorder*>(ud)->completed.push_back(index);
                                    }));
        substanceContextSetCallback(context, kSubstanceCallbackInputImageLock,
                                    reinterpret_cast<void*>(+[](SubstanceHandle*, uint32_t, const SubstanceTextureInputRequest* request, void* ud) {
                                        KitRecorder& r = *static_cast<KitRecorder*>(ud);
                                        // Copies the request, so the test can look at it after the
                                        // computation has ended.
                                        r.imageRequests.push_back(*request);
                                        if (r.imageToFill != nullptr)
                                        {
                                            // Four bytes a pixel. Red holds the pixel's number,
                                            // cut to eight bits, and alpha is 255, so a test can
                                            // tell which pixel it reads and that the value was
                                            // used at all.
                                            r.imagePixels.assign(size_t(request->width) * request->height * 4, 0);
                                            for (size_t i = 0; i < r.imagePixels.size(); i += 4)
                                                r.imagePixels[i] = uint8_t(i / 4), r.imagePixels[i + 3] = 255;
                                            *r.imageToFill = SubstanceTextureData{r.imagePixels.data(), uint16_t(request->width),
                                                                                  uint16_t(request->height), 0, 0, 1, 0};
                                        }
                                    }));
        substanceContextSetCallback(context, kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(+[](SubstanceHandle* h, void* ud) {
                                        KitRecorder& r = *static_cast<KitRecorder*>(ud);
                                        ++r.outOfMemory;
                                        const uint64_t unlimited = 0;
                                        // Lifts the limit in the saved settings and hands them
                                        // back to the handle that ran out. The computation can
                                        // only go on because this happens inside the callback.
                                        std::memcpy(r.settings + 72, &unlimited, 8);
                                        substanceHandleSetResources(h, r.settings, sizeof(r.settings));
                                    }));
        EXPECT_EQ(0, substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, kSubstanceLinkerTarget));
        EXPECT_EQ(0, substanceLinkerHandleInit(&linker, linkerContext));
    }
    // The handle exists only if a link succeeded. Each handle is released before the context it
    // was made from.
    ~KitSession()
    {
        if (handle != nullptr)
            substanceHandleRelease(handle);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(linkerContext);
        substanceContextRelease(context);
    }

    // Shuffles each UID plainly in the format, selects them and makes the engine handle.
    std::vector<uint32_t> Link(const std::vector<uint32_t>& uids, uint32_t format = 0, int32_t mipmaps = 1)
    {
        // Holds the new UIDs in the order of the request, so entry i belongs to uids[i]. Callers
        // compute with these, not with the source UIDs.
        std::vector<uint32_t> shuffled;
        for (uint32_t uid : uids)
        {
            uint32_t newUid = 0;
            const SubstanceShuffle s = PlainShuffle(uid);
            EXPECT_EQ(0, substanceLinkerHandleCreateOutputEx(linker, &newUid, format, mipmaps, 2, &s));
            shuffled.push_back(newUid);
        }
        EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(linker, 2, 0));
        // The selection names the source outputs, not the shuffled ones just created from them.
        for (uint32_t uid : uids)
            EXPECT_EQ(0, substanceLinkerHandleSelectOutputs(linker, 1, uid));
        // The linker provides the linked bytes; they go straight to the engine and are not freed
        // here.
        const void* bytes = nullptr;
        size_t size = 0;
        EXPECT_EQ(0, substanceLinkerHandleLink(linker, &bytes, &size));
        EXPECT_EQ(0, substanceHandleInit(&handle, context, bytes, size));
        return shuffled;
    }

    // Computes one output and hands its texture to the caller, who must pass it to Free. If
    // something fails, the data stays zeroed with a null buffer.
    SubstanceTextureData Compute(uint32_t uid)
    {
        // Forgets earlier computations, so that the check for exactly one completed output counts
        // this run alone.
        recorder.completed.clear();
        EXPECT_EQ(0, substanceHandlePushOutputs(handle, 2, &uid, 1));
        EXPECT_EQ(0, substanceHandleCompute(handle));
        SubstanceTextureData data{};
        EXPECT_EQ(1u, recorder.completed.size());
        if (!recorder.completed.empty())
        {
            // The texture is asked for by the index the callback reported, since the UID is not
            // what this call takes.
            EXPECT_EQ(0, substanceHandleGetOutputTexture(handle, recorder.completed[0], &data));
        }
        return data;
    }
    // Finds an input's position by its identifier, as values are pushed by position. The walk ends
    // at the first index the handle refuses; -1 means that the handle has no such input, which
    // tests also use to show that one was removed.
    int32_t InputIndex(uint32_t identifier)
    {
        SubstanceInputDesc desc{};
        for (uint32_t n = 0; substanceHandleGetInputDesc(handle, n, &desc) == 0; ++n)
            if (desc.identifier == identifier)
                return int32_t(n);
        return -1;
    }
    // Frees a texture taken from the handle. It counts the free as the engine's callback would, so
    // that allocations and frees can be compared.
    void Free(SubstanceTextureData& data)
    {
        ++recorder.frees;
        std::free(data.buffer);
    }
};

TEST(ProcTexKit, PackageRoundTripsAndEveryDamagedFormIsRefused)
{
    const std::vector<uint8_t> bytes = WritePackage(TestPackage());
    Package read;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read));
    ASSERT_EQ(2u, read.prototypes.size());
    EXPECT_EQ("Tiles", read.prototypes[1].name);
    // Writing the package just read must give the same bytes, which shows that neither direction
    // loses a field.
    EXPECT_EQ(bytes, WritePackage(read));
    // Every truncation fails, and so do trailing bytes.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(ReadPackage(bytes.data(), n, read)) << n;
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(ReadPackage(longer.data(), longer.size(), read));

    // Each case spoils one field of a good package. The writer stores it as it stands, so the
    // refusal has to come from the reader.
    struct Case
    {
        const char* what;
        void (*damage)(Package&);
    } cases[] = {
        {"duplicate input identifier", [](Package& p) { p.prototypes[1].inputs[0].identifier = 10; }},
        {"zero UID", [](Package& p) { p.prototypes[0].outputs[0].uid = 0; }},
        {"duplicate UID", [](Package& p) { p.prototypes[1].outputs[0].uid = 100; }},
        {"font input", [](Package& p) { p.prototypes[0].inputs[2].kitType = 7; }},
        {"constant from a non-colour input", [](Package& p) { p.prototypes[0].outputs[0].generator.input = 11; }},
        {"image from another prototype", [](Package& p) { p.prototypes[1].outputs[0] = MakeImageOutput(201, 13); }},
        {"unknown generator", [](Package& p) { p.prototypes[0].outputs[1].generator.kind = 9; }},
        {"huge checker cells", [](Package& p) { p.prototypes[1].outputs[0].generator.cellLog2 = 31; }},
    };
    for (const Case& c : cases)
    {
        // A fresh package for each case keeps the damages from adding up, so a refusal can only
        // come from the one named.
        Package damaged = TestPackage();
        c.damage(damaged);
        const std::vector<uint8_t> damagedBytes = WritePackage(damaged);
        EXPECT_FALSE(ReadPackage(damagedBytes.data(), damagedBytes.size(), read)) << c.what;
    }
}

TEST(ProcTexKit, ConstantColourOutputComputesEveryLevelThroughTheCallbacks)
{
    {
        // The session lives in an inner block so that its destructor has run before the last check
        // for live objects.
        KitSession kit;
        ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
        // A mipmap count of 0 asks for the full chain down to 1 x 1.
        const std::vector<uint32_t> uids = kit.Link({100}, 0, 0);
        SubstanceTextureData data = kit.Compute(uids[0]);
        // "$outputsize" (2, 1): 4 x 2, full chain 3 levels (4x2, 2x1, 1x1).
        EXPECT_EQ(4, data.level0Width);
        EXPECT_EQ(2, data.level0Height);
        EXPECT_EQ(3, data.mipmapCount);
        EXPECT_EQ(0, data.pixelFormat);
        const uint8_t* p = static_cast<const uint8_t*>(data.buffer);
        // The levels follow one another without gaps: 8 + 2 + 1 = 11 pixels, all of the same
        // colour.
        for (int i = 0; i < 4 * 2 + 2 + 1; ++i)
        {
            EXPECT_EQ(255, p[i * 4 + 0]);
            // 0.5 * 255 = 127.5, which rounds up to 128.
            EXPECT_EQ(128, p[i * 4 + 1]);
            EXPECT_EQ(0, p[i * 4 + 2]);
            EXPECT_EQ(255, p[i * 4 + 3]);
        }
        // The three levels share a single block.
        EXPECT_EQ(1, kit.recorder.allocations);
        kit.Free(data);

        // A new colour pushed as input, computed as RGBA float.
        const int32_t colorIndex = kit.InputIndex(10);
        ASSERT_GE(colorIndex, 0);
        const float green[4] = {0, 1, 0, 0.25f};
        // Input values are pushed as floats, while the result is still read as bytes, since the
        // output's format was fixed when it was linked.
        EXPECT_EQ(0, substanceHandlePushSetInput(kit.handle, 0, uint32_t(colorIndex), 3, green));
        // The same value under another type is refused. The computation after it still shows
        // green, so a refused push leaves the earlier value alone.
        EXPECT_EQ(kSubstanceErrorTypeMismatch, substanceHandlePushSetInput(kit.handle, 0, uint32_t(colorIndex), 0, green));
        data = kit.Compute(uids[0]);
        const uint8_t* q = static_cast<const uint8_t*>(data.buffer);
        EXPECT_EQ(0, q[0]);
        EXPECT_EQ(255, q[1]);
        // 0.25 * 255 = 63.75, rounded to 64.
        EXPECT_EQ(64, q[3]);
        kit.Free(data);
        // A result nobody takes is freed by the handle's stop.
        uint32_t uid = uids[0];
        // Pushed and computed directly instead of through Compute, which would take the texture
        // and leave nothing for the stop to free.
        ASSERT_EQ(0, substanceHandlePushOutputs(kit.handle, 2, &uid, 1));
        ASSERT_EQ(0, substanceHandleCompute(kit.handle));
        ASSERT_EQ(0, substanceHandleStop(kit.handle));
        // Holds only because Free counted the two textures that the test released itself.
        EXPECT_EQ(kit.recorder.allocations, kit.recorder.frees);
        EXPECT_EQ(4, substanceKitLiveObjects()); // context, linker context, linker handle, handle
    }
    EXPECT_EQ(0, substanceKitLiveObjects());
}

TEST(ProcTexKit, FloatFormatsAndLevelsFollowTheShuffle)
{
    KitSession kit;
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    // Alpha from the gradient's red, inverted through levels; colour from the constant.
    SubstanceShuffle s = PlainShuffle(100);
    // Low 1 and high 0 turn the range round: a source value of 0 becomes 1 and 1 becomes 0.
    s.channels[3] = SubstanceShuffleChannel{101, 0, 1, 0};
    // The switch covers the whole shuffle, so the colour channels need a range that changes
    // nothing, from 0 to 1.
    s.useLevels = 1;
    s.channels[0].levelLow = 0, s.channels[0].levelHigh = 1;
    s.channels[1].levelLow = 0, s.channels[1].levelHigh = 1;
    s.channels[2].levelLow = 0, s.channels[2].levelHigh = 1;
    uint32_t floatUid = 0, rgUid = 0;
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(kit.linker, &floatUid, 64, 1, 2, &s));
    const SubstanceShuffle plain = PlainShuffle(101);
    ASSERT_EQ(0, substanceLinkerHandleCreateOutputEx(kit.linker, &rgUid, 80, 1, 2, &plain));
    // The block-compressed formats are not generated.
    for (uint32_t format : {1u, 7u, 11u, 17u})
    {
        uint32_t refused = 0;
        EXPECT_NE(0, substanceLinkerHandleCreateOutputEx(kit.linker, &refused, format, 1, 2, &plain)) << format;
    }
    uint32_t unknown = 0;
    const SubstanceShuffle missing = PlainShuffle(999);
    EXPECT_EQ(kSubstanceErrorUnknownIdentifier, substanceLinkerHandleCreateOutputEx(kit.linker, &unknown, 0, 1, 2, &missing));
    EXPECT_EQ(kSubstanceErrorUnknownIdentifier, substanceLinkerHandleSelectOutputs(kit.linker, 1, 999));
    // The float output draws on two sources, its colour on 100 and its alpha on 101, so both are
    // selected.
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(kit.linker, 1, 100));
    ASSERT_EQ(0, substanceLinkerHandleSelectOutputs(kit.linker, 1, 101));
    const void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(0, substanceLinkerHandleLink(kit.linker, &bytes, &size));
    ASSERT_EQ(0, substanceHandleInit(&kit.handle, kit.context, bytes, size));

    SubstanceTextureData data = kit.Compute(floatUid);
    ASSERT_EQ(64, data.pixelFormat);
    const float* f = static_cast<const float*>(data.buffer);
    EXPECT_FLOAT_EQ(1.0f, f[0]);
    EXPECT_FLOAT_EQ(0.5f, f[1]);
    EXPECT_FLOAT_EQ(1.0f, f[3]);      // gradient 0 at the left, inverted
    // The gradient runs from 0 at x = 0 to 1 at the last column, x = 3. Four floats a pixel put
    // that pixel's alpha at index 3 * 4 + 3 = 15.
    EXPECT_FLOAT_EQ(0.0f, f[3 * 4 + 3]); // gradient 1 at the right (x = 3 of 4)
    kit.Free(data);
    data = kit.Compute(rgUid);
    ASSERT_EQ(80, data.pixelFormat);
    f = static_cast<const float*>(data.buffer);
    // This format has two floats a pixel, so pixel 1 starts at index 2. Its gradient value is 1 /
    // (4 - 1).
    EXPECT_FLOAT_EQ(1.0f / 3.0f, f[2]); // x = 1: R
    EXPECT_FLOAT_EQ(1.0f / 3.0f, f[3]); //        G
    kit.Free(data);
}

TEST(ProcTexKit, SecondPushOfAPackageRenumbersThroughTheCallback)
{
    // The collision callback gets no user pointer and its lambda captures nothing, so the reports
    // have to be static. They are cleared first because they would outlast a repeated run.
    static std::vector<std::vector<uint32_t> > reports;
    reports.clear();
    KitSession kit;
    substanceLinkerContextSetCallback(kit.linkerContext, kSubstanceLinkerCallbackUIDCollision,
                                      reinterpret_cast<void*>(+[](uint32_t kind, uint32_t oldUid, uint32_t newUid) {
                                          reports.push_back({kind, oldUid, newUid});
                                      }));
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    // Every input identifier (6) and output UID (4) of the second push changed, each once.
    ASSERT_EQ(10u, reports.size());
    std::map<uint32_t, uint32_t> outputs;
    for (const auto& r : reports)
    {
        EXPECT_NE(r[1], r[2]);
        // Kind 0 marks an output; kind 1, used further down, marks an input.
        if (r[0] == 0)
            outputs[r[1]] = r[2];
    }
    // Checked before the lookup, because the map's index operator would quietly add a 0 for a
    // missing key.
    ASSERT_EQ(1u, outputs.count(100));
    // Both copies link; each computes on its own colour input.
    const std::vector<uint32_t> uids = kit.Link({100, outputs[100]});
    // The second copy's colour input is no longer 10. Its new identifier comes from the reports
    // and is then turned into an index in the handle.
    int32_t secondColor = -1;
    for (const auto& r : reports)
        if (r[0] == 1 && r[1] == 10)
            secondColor = kit.InputIndex(r[2]);
    ASSERT_GE(secondColor, 0);
    const float blue[4] = {0, 0, 1, 1};
    // Only the second copy gets blue. The first must keep its default with full red, which shows
    // that the two share no input.
    ASSERT_EQ(0, substanceHandlePushSetInput(kit.handle, 0, uint32_t(secondColor), 3, blue));
    // Both textures are held at the same time, so the first must survive the second computation.
    SubstanceTextureData first = kit.Compute(uids[0]);
    SubstanceTextureData second = kit.Compute(uids[1]);
    EXPECT_EQ(255, static_cast<uint8_t*>(first.buffer)[0]);
    EXPECT_EQ(255, static_cast<uint8_t*>(second.buffer)[2]);
    EXPECT_EQ(0, static_cast<uint8_t*>(second.buffer)[0]);
    kit.Free(first);
    kit.Free(second);
}

TEST(ProcTexKit, LinkTimeInputsLeaveTheHandleAndFixTheSizeAndSeed)
{
    KitSession kit;
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    // Sizes are exponents here too: (3, 0) gives 8 x 1. The array has four places although the
    // size uses two.
    const int32_t size[4] = {3, 0, 0, 0};
    const int32_t seed[4] = {1, 0, 0, 0};
    const int32_t none[4] = {};
    // The values must be set before linking, because that is when the inputs are fixed.
    ASSERT_EQ(0, substanceLinkerHandleSetConstantInput(kit.linker, 21, size));
    ASSERT_EQ(0, substanceLinkerHandleSetConstantInput(kit.linker, 20, seed));
    EXPECT_EQ(kSubstanceErrorUnknownIdentifier, substanceLinkerHandleSetConstantInput(kit.linker, 77, none));
    const std::vector<uint32_t> uids = kit.Link({200});
    // Fixed inputs vanish from the handle, so nobody can push a value for them any more; other
    // inputs, such as 10, stay.
    EXPECT_EQ(-1, kit.InputIndex(20));
    EXPECT_EQ(-1, kit.InputIndex(21));
    EXPECT_GE(kit.InputIndex(10), 0);
    SubstanceTextureData data = kit.Compute(uids[0]);
    EXPECT_EQ(8, data.level0Width);
    EXPECT_EQ(1, data.level0Height);
    // Seed 1 flips the checker: the first cell is the second colour (white).
    const uint8_t* p = static_cast<const uint8_t*>(data.buffer);
    // Byte 4 is the next pixel's red, so the two checks see neighbouring cells of opposite
    // colours.
    EXPECT_EQ(255, p[0]);
    EXPECT_EQ(0, p[4]);
    kit.Free(data);
}

TEST(ProcTexKit, ImageInputsAreAskedForAtTheOutputSize)
{
    KitSession kit;
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    const std::vector<uint32_t> uids = kit.Link({102});
    const int32_t image = kit.InputIndex(13);
    ASSERT_GE(image, 0);
    // Without a value the image is transparent black.
    SubstanceTextureData data = kit.Compute(uids[0]);
    // The engine asks once even though no value was ever pushed, and at the output's 4 x 2 pixels.
    ASSERT_EQ(1u, kit.recorder.imageRequests.size());
    EXPECT_EQ(4u, kit.recorder.imageRequests[0].width);
    EXPECT_EQ(2u, kit.recorder.imageRequests[0].height);
    EXPECT_EQ(0, kit.recorder.imageRequests[0].pixelFormat);
    EXPECT_EQ(0, static_cast<uint8_t*>(data.buffer)[3]);
    kit.Free(data);
    // The value is read after the callback filled it.
    SubstanceTextureData slot{};
    kit.recorder.imageToFill = &slot;
    // The slot is still empty when it is pushed; the callback fills it during the computation. The
    // engine must therefore read through the pointer later, and the slot has to stay alive until
    // then.
    ASSERT_EQ(0, substanceHandlePushSetInput(kit.handle, 0, uint32_t(image), 5, &slot));
    data = kit.Compute(uids[0]);
    const uint8_t* p = static_cast<const uint8_t*>(data.buffer);
    // Pixel 5 starts at byte 20 and carries its own number in red.
    EXPECT_EQ(5, p[5 * 4]);
    EXPECT_EQ(255, p[5 * 4 + 3]);
    kit.Free(data);
}

TEST(ProcTexKit, MemoryBudgetAsksForMoreThenFailsWhenNoneIsGiven)
{
    KitSession kit;
    ASSERT_EQ(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, kit.package.data(), kit.package.size()));
    const std::vector<uint32_t> uids = kit.Link({100});
    // One byte is less than any texture needs, so the limit is sure to be hit.
    const uint64_t tiny = 1;
    std::memcpy(kit.recorder.settings + 72, &tiny, 8);
    ASSERT_EQ(0, substanceHandleSetResources(kit.handle, kit.recorder.settings, sizeof(kit.recorder.settings)));
    // The recorder's out-of-memory callback lifts the limit: the computation goes on.
    SubstanceTextureData data = kit.Compute(uids[0]);
    // Asked exactly once: after the callback has lifted the limit the engine does not need to ask
    // again.
    EXPECT_EQ(1, kit.recorder.outOfMemory);
    kit.Free(data);
    // Without a callback that raises it, the computation fails.
    substanceContextSetCallback(kit.context, kSubstanceCallbackOutOfMemory, nullptr);
    // The callback overwrote the saved limit with 0, so the tiny one has to be written again.
    std::memcpy(kit.recorder.settings + 72, &tiny, 8);
    ASSERT_EQ(0, substanceHandleSetResources(kit.handle, kit.recorder.settings, sizeof(kit.recorder.settings)));
    // Compute expects success, so the failing run is pushed and started by hand.
    uint32_t uid = uids[0];
    ASSERT_EQ(0, substanceHandlePushOutputs(kit.handle, 2, &uid, 1));
    EXPECT_EQ(kSubstanceErrorOutOfMemory, substanceHandleCompute(kit.handle));
}

TEST(ProcTexKit, ForeignBytesAndWrongVersionsAreRefused)
{
    SubstanceContext* context = nullptr;
    EXPECT_EQ(kSubstanceErrorVersion, substanceContextInit(&context, 0x10004, nullptr));
    // A refused creation leaves the pointer null, so there is nothing to release.
    EXPECT_EQ(nullptr, context);
    SubstanceLinkerContext* linkerContext = nullptr;
    // The linker's version is right here; the target alone is enough for a refusal.
    EXPECT_EQ(kSubstanceErrorVersion, substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, 26));
    KitSession kit;
    const uint8_t foreign[] = {'N', 'O', 'P', 'E', 1, 0, 0, 0};
    EXPECT_NE(0, substanceLinkerHandlePushAssemblyMemory(kit.linker, foreign, sizeof(foreign)));
    EXPECT_NE(0, substanceHandleInit(&kit.handle, kit.context, foreign, sizeof(foreign)));
    // The handle stays null, which keeps the session's destructor from releasing it.
    EXPECT_EQ(nullptr, kit.handle);
}
} // namespace
