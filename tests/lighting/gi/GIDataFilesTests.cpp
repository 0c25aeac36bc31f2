// Finding and reading a scene's GI data files: sub-folder and layout names, the archive's
// "Lightmaps" fallback, the readers' messages for files that do not open or decode, the chart
// map and probe positions without a kit header, and quiet mode.
#include <gtest/gtest.h>

#include "GIFileTestSupport.h"
#include "files/memory/MemoryFileSystem.h"
#include "files/vfs/FileAccessor.h"
#include "lighting/gi/GIDataFiles.h"

namespace
{
using gitest::GIFolderTest;
using gitest::Messages;

class GIDataFiles : public GIFolderTest
{
};

TEST_F(GIDataFiles, NamesFollowTheHashAndTheLayout)
{
    const PathString path = GIChunkRelativePath(system.hash, "iws.neo");
    // The name is the hash's bytes in stored order, lowest byte of each half first: 0x0a gives
    // 0a00000000000000 and 0x0123456789abcdef gives efcdab8967452301. The sub-folder repeats the
    // first byte as two hex digits, here 0a.
    EXPECT_EQ(std::string(path.c_str()), "0a/0a000000000000" "00efcdab8967452301.iws.neo");
    // The writer derives its path separately from the code under test. The other tests rely on the
    // two agreeing, because they write with one and read with the other.
    EXPECT_EQ(std::string(path.c_str()), gidata::ChunkRelativePath(system.hash, "iws"));
    const struct
    {
        int32_t layout;
        const char* name;
    } kLayouts[] = {{-1, "neo"}, {0, "ref"}, {1, "sse"}, {2, "nil"}, {4, "nil"}, {5, "neo"}, {6, "nil"}, {-2, "nil"}};
    // Both -1 and 5 give "neo", while the gap at 3 is not tested. The other values outside 0 and
    // 1, negative or too large, give the name "nil" rather than a null pointer.
    for (const auto& c : kLayouts)
        EXPECT_STREQ(GetGILayoutName(c.layout), c.name) << c.layout;
}

TEST_F(GIDataFiles, EveryChunkOfASystemAndAProbeSetReads)
{
    // Both writers must run before the reads below, since the system's six chunks and the probe
    // set's two lie under different hashes.
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
    ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/0a"));
    // Capturing starts after the files are written, so the check for an empty log at the end
    // covers the readers alone.
    LogCapture log;
    const PathString giFolder(folder.c_str());

    Enlighten::InputWorkspace* iws = nullptr;
    // The last argument holds the option flags. Zero asks for normal reporting, in contrast to
    // kGIFileQuiet.
    ASSERT_TRUE(ReadIwsFile(iws, giFolder, system.hash, 0));
    ASSERT_NE(iws, nullptr);
    EXPECT_EQ(iws->samplePointCount, 2);
    Enlighten::FreeInputWorkspace(iws);

    GIVisibilityData* vis = nullptr;
    ASSERT_TRUE(ReadVisFile(vis, giFolder, system.hash, 0));
    EXPECT_EQ(vis->length, 33);
    // The payload must start on a 16-byte boundary. Its length of 33 is no multiple of 16, so
    // index 32 is the lone byte after two full 16-byte blocks, and checking it shows that the tail
    // was copied too.
    EXPECT_EQ(uintptr_t(vis->bytes) % 16, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(vis->bytes)[32], 9);
    FreeVisibilityData(vis);

    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    ASSERT_TRUE(ReadCawFile(caw, giFolder, system.hash, 0));
    EXPECT_EQ(caw->blockB.length, 8);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(caw);

    Enlighten::RadSystemCore* rsc = nullptr;
    ASSERT_TRUE(ReadRscFile(rsc, giFolder, system.hash, 0));
    EXPECT_EQ(rsc->outputWidth, 4);
    Enlighten::FreeRadSystemCore(rsc);

    Enlighten::RgbxTexture* rgb = nullptr;
    ASSERT_TRUE(ReadRgbFile(rgb, giFolder, system.hash, 0));
    EXPECT_EQ(rgb->height, 2);
    Enlighten::ReleaseRgbxTexture(rgb);

    GIChartMap* ecm = nullptr;
    ASSERT_TRUE(ReadEcmFile(ecm, giFolder, system.hash, 0));
    EXPECT_EQ(ecm->width, 8);
    EXPECT_EQ(ecm->height, 4);
    FreeChartMap(ecm);

    Enlighten::RadProbeSetCore* rpc = nullptr;
    ASSERT_TRUE(ReadRpcFile(rpc, giFolder, probeSet.hash, 0));
    // The count follows from the two positions the fixture gives the probe set, not from a number
    // of its own.
    EXPECT_EQ(rpc->probeCount, 2);
    Enlighten::FreeRadProbeSetCore(rpc);

    ProbeSetPositions* pos = nullptr;
    ASSERT_TRUE(ReadPosFile(pos, giFolder, probeSet.hash, 0));
    ASSERT_EQ(pos->size(), 2u);
    // The second position is {5, 6, 7, 8}, so w = 8 is the last float in the file. Reading it
    // correctly shows that the records are four floats apart and that none was dropped.
    EXPECT_EQ((*pos)[1].w, 8.0f);
    EXPECT_EQ(uintptr_t(pos->data()) % 16, 0u);
    FreeProbeSetPositions(pos);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(GIDataFiles, AnInputWorkspaceWithoutTheLayoutNameIsNotFound)
{
    const std::string withoutLayout = gidata::ChunkRelativePath(system.hash, "vis");
    // The "vis" path ends in its bare extension, so replacing its last three characters yields a
    // name ending in ".iws" without ".neo". The contents are a valid workspace, which leaves the
    // name as the sole reason for the failure.
    WriteRaw(withoutLayout.substr(0, withoutLayout.size() - 3) + "iws", gidata::InputWorkspaceChunk(system));
    LogCapture log;
    // The pointer starts at a non-null dummy, so the null check below proves that the reader
    // resets it on failure. The dummy must not be freed or followed.
    Enlighten::InputWorkspace* iws = reinterpret_cast<Enlighten::InputWorkspace*>(1);
    EXPECT_FALSE(ReadIwsFile(iws, PathString(folder.c_str()), system.hash, 0));
    EXPECT_EQ(iws, nullptr);
    const std::string relative = gidata::ChunkRelativePath(system.hash, "iws");
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(Messages(log)[0],
              "Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + folder + "/" + relative + "'.\n");
}

TEST_F(GIDataFiles, AnArchivedSceneFindsItsFilesUnderLightmaps)
{
    // The archive is an in-memory file system that answers for paths starting with "archive:/", so
    // the fallback can be tested without building a real archive.
    MemoryFileSystem archive("archive:/");
    ASSERT_TRUE(GetFileSystem()->MountHandler(&archive));
    const std::string relative = gidata::ChunkRelativePath(system.hash, "vis");
    const gidata::Bytes bytes = gidata::VisibilityChunk(system);
    {
        // The inner scope ends the writer's life before the reader opens the same path.
        FileAccessor writer;
        ASSERT_TRUE(writer.OpenPath(("archive:/CAB-1/Levels/Lightmaps/" + relative).c_str(), kFileWrite));
        uint64_t written = 0;
        ASSERT_TRUE(writer.Write(bytes.size(), bytes.data(), &written));
    }
    LogCapture log;
    GIVisibilityData* vis = nullptr;
    // No file exists below GI/Forest. The fallback replaces the last two folders, so
    // "archive:/CAB-1/Levels/GI/Forest" becomes "archive:/CAB-1/Levels/Lightmaps", where the chunk
    // was written.
    EXPECT_TRUE(ReadVisFile(vis, "archive:/CAB-1/Levels/GI/Forest", system.hash, 0));
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(vis->length, 33);
    FreeVisibilityData(vis);

    // Outside an archive there is no second place to look.
    EXPECT_FALSE(ReadVisFile(vis, PathString(folder.c_str()), system.hash, 0));
    // In the archive, the last path tried is the one reported.
    EXPECT_FALSE(ReadVisFile(vis, "archive:/CAB-1/Other/GI/Forest", system.hash, 0));
    // The log already holds the message of the failed read from disk, hence back() for the newest
    // one. The relative path stays the same for both places tried, and just the absolute path
    // shows the fallback.
    EXPECT_EQ(Messages(log).back(), "Failed opening GI file at relative path: '" + relative + "'. Absolute path: 'archive:/CAB-1/Other/Lightmaps/" +
                                      relative + "'.\n");
    // The handler was mounted by address and is a local of this test, so it has to be unmounted
    // before it goes out of scope.
    GetFileSystem()->UnmountHandler(&archive);
}

// Kit chunks that open but do not decode, and the messages they leave.
TEST_F(GIDataFiles, ChunksThatDoNotDecode)
{
    const std::string rsc = gidata::ChunkRelativePath(system.hash, "rsc");
    const std::string iws = gidata::ChunkRelativePath(system.hash, "iws");
    const std::string caw = gidata::ChunkRelativePath(system.hash, "caw");
    const std::string rpc = gidata::ChunkRelativePath(probeSet.hash, "rpc");
    const PathString giFolder(folder.c_str());
    LogCapture log;

    // With 38 as the second argument the kit adds no message of its own, and the reader's line is
    // the whole log. The cases below change the third argument instead and get a kit message as
    // well.
    WriteRaw(rsc, gidata::SystemCoreChunk(system, 38));
    Enlighten::RadSystemCore* core = nullptr;
    EXPECT_FALSE(ReadRscFile(core, giFolder, system.hash, 0));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"Failed reading from: '" + rsc + "'.\n"});

    const struct
    {
        std::string path;
        gidata::Bytes bytes;
        // Each closure hides the type of its reader behind a plain bool. Its local pointer needs
        // no release because the read is expected to fail.
        std::function<bool()> read;
        const char* kitMessage;
    } kCases[] = {
        {iws, gidata::InputWorkspaceChunk(system, 17, 1), [&] { Enlighten::InputWorkspace* r = nullptr; return ReadIwsFile(r, giFolder, system.hash, 0); },
         "ReadInputWorkspace failed : invalid data format"},
        {caw, gidata::MaterialDataChunk(system, 12, 1), [&] { Enlighten::ClusterAlbedoWorkspaceMaterialData* r = nullptr; return ReadCawFile(r, giFolder, system.hash, 0); },
         "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
        {rsc, gidata::SystemCoreChunk(system, 37, 1), [&] { Enlighten::RadSystemCore* r = nullptr; return ReadRscFile(r, giFolder, system.hash, 0); },
         "ReadRadSystemCore failed : invalid data format"},
        {rpc, gidata::ProbeSetCoreChunk(probeSet, 40, 1), [&] { Enlighten::RadProbeSetCore* r = nullptr; return ReadRpcFile(r, giFolder, probeSet.hash, 0); },
         "ReadRadProbeSetCore failed : invalid data format"},
    };
    for (const auto& c : kCases)
    {
        log.Clear();
        WriteRaw(c.path, c.bytes);
        EXPECT_FALSE(c.read());
        // Two messages are due per case, one from the kit naming the function that refused the
        // data and one from the reader naming the file. The counts allow either order.
        EXPECT_EQ(log.Count(c.kitMessage), 1u) << log.Text();
        EXPECT_EQ(log.Count("Failed reading from: '" + c.path + "'.\n"), 1u) << log.Text();
    }

    // The stream runs dry inside the last block.
    gidata::Bytes cut = gidata::SystemCoreChunk(system);
    // One missing byte is enough. The beginning is still valid, so the kit reports "corrupt data"
    // here and not "invalid data format".
    cut.resize(cut.size() - 1);
    WriteRaw(rsc, cut);
    log.Clear();
    EXPECT_FALSE(ReadRscFile(core, giFolder, system.hash, 0));
    EXPECT_EQ(log.Count("ReadRadSystemCore failed : corrupt data"), 1u) << log.Text();

    // A material data file cut right after its header is accepted.
    gidata::Bytes header = gidata::MaterialDataChunk(system);
    // This keeps the first 24 bytes. Unlike the shortened system core above, the read succeeds
    // without a message and returns an object that must be freed.
    header.resize(8 + 16);
    WriteRaw(caw, header);
    log.Clear();
    Enlighten::ClusterAlbedoWorkspaceMaterialData* material = nullptr;
    EXPECT_TRUE(ReadCawFile(material, giFolder, system.hash, 0));
    EXPECT_NE(material, nullptr);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(material);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(GIDataFiles, ChartMapsAndPositionsWithoutAKitHeader)
{
    const PathString giFolder(folder.c_str());
    const std::string ecm = gidata::ChunkRelativePath(system.hash, "ecm");
    const std::string pos = gidata::ChunkRelativePath(probeSet.hash, "pos");
    LogCapture log;

    // A width of 0 with a height of 7 makes zero cells. That is a valid map: the read succeeds,
    // cells stays null, and FreeChartMap has to cope with that.
    system.chartMapWidth = 0;
    system.chartMapHeight = 7;
    ASSERT_TRUE(gidata::WriteChunkFile(folder, system.hash, "ecm", gidata::ChartMapChunk(system)));
    GIChartMap* map = nullptr;
    ASSERT_TRUE(ReadEcmFile(map, giFolder, system.hash, 0));
    EXPECT_EQ(map->cells, nullptr);
    EXPECT_EQ(map->width, 0);
    FreeChartMap(map);

    // Clearing comes before writing, so the file holds a count of zero. The reader still returns a
    // vector, empty but not null, which needs freeing like any other.
    probeSet.positions.clear();
    ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(ReadPosFile(positions, giFolder, probeSet.hash, 0));
    ASSERT_NE(positions, nullptr);
    EXPECT_TRUE(positions->empty());
    FreeProbeSetPositions(positions);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();

    // Sizes and counts beyond the rest of the file, and a short cell list.
    const struct
    {
        const char* what;
        std::string path;
        // The values are little-endian 32-bit numbers. The first case claims 0x40000000 × 1 cells
        // with four bytes left. The negative one is -1 × -2 = 2 cells, and eight bytes do follow,
        // so a check of the product alone would accept it. A 2 × 1 map needs eight cell bytes and
        // gets four. One position needs sixteen bytes and gets four.
        gidata::Bytes bytes;
    } kShort[] = {
        {"a chart map of 2^30 cells", ecm, {0, 0, 0, 0x40, 1, 0, 0, 0, 1, 2, 3, 4}},
        {"a chart map with negative sizes", ecm, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a chart map one cell short", ecm, {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"a chart map without its height", ecm, {2, 0, 0}},
        {"positions counted beyond the file", pos, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"positions cut in a record", pos, {1, 0, 0, 0, 0, 0, 0x80, 0x3F}},
    };
    for (const auto& c : kShort)
    {
        SCOPED_TRACE(c.what);
        WriteRaw(c.path, c.bytes);
        log.Clear();
        // The path decides which reader runs, as the chart map and the positions have different
        // formats and result types.
        const bool read = c.path == ecm ? ReadEcmFile(map, giFolder, system.hash, 0) : ReadPosFile(positions, giFolder, probeSet.hash, 0);
        EXPECT_FALSE(read);
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Failed reading from: '" + c.path + "'.\n"});
    }
}

TEST_F(GIDataFiles, QuietModeLogsOnlyTheKitsOwnMessages)
{
    const PathString giFolder(folder.c_str());
    LogCapture log;
    Enlighten::RadSystemCore* core = nullptr;
    // No file has been written yet. A file that does not open gives false even in quiet mode, just
    // without the message.
    EXPECT_FALSE(ReadRscFile(core, giFolder, system.hash, kGIFileQuiet));
    WriteRaw(gidata::ChunkRelativePath(system.hash, "rsc"), gidata::SystemCoreChunk(system, 36));
    core = reinterpret_cast<Enlighten::RadSystemCore*>(1);
    // In quiet mode true means that the file was opened, not that it was decoded. Callers have to
    // test the pointer as well, which is null here although it started as a non-null dummy.
    EXPECT_TRUE(ReadRscFile(core, giFolder, system.hash, kGIFileQuiet));
    EXPECT_EQ(core, nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    // The kit still reports a wrong magic; only the reader's own message stays quiet.
    WriteRaw(gidata::ChunkRelativePath(system.hash, "rsc"), gidata::SystemCoreChunk(system, 37, 2));
    EXPECT_TRUE(ReadRscFile(core, giFolder, system.hash, kGIFileQuiet));
    EXPECT_EQ(core, nullptr);
    // Comparing the whole list shows that the kit's line is the sole one and that the reader's
    // "Failed reading from" is absent.
    EXPECT_EQ(Messages(log), std::vector<std::string>{"ReadRadSystemCore failed : invalid data format"});
}
} // namespace
