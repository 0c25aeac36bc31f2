#include "CloudTestSupport.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "online/cloud/DataBlock.h"

namespace
{
using namespace cloudtest;

class SessionEvent : public CloudServiceEvent
{
public:
    SessionEvent() : CloudServiceEvent("appStart") { SetTimeStamp(1234); }
    void WriteFields(JSONWriter& writer) const override
    {
        CloudServiceEvent::WriteFields(writer);
        writer.Key("sessionid");
        writer.String("s1");
    }
};

TEST(EventEnvelopeText, VersionedTypesWrapTheFieldsInMsg)
{
    SessionEvent event;
    std::string text;
    WriteEventEnvelope(event, text, 1, "analytics");
    EXPECT_EQ(text, "{\"type\":\"analytics.appStart.v1\",\"msg\":{\"ts\":1234,\"sessionid\":\"s1\"}}");
    WriteEventEnvelope(event, text, 2, nullptr);
    EXPECT_EQ(text, "{\"type\":\"appStart.v2\",\"msg\":{\"ts\":1234,\"sessionid\":\"s1\"}}");
    WriteEventEnvelope(event, text, 0, "ignored");
    EXPECT_EQ(text, "{\"type\":\"appStart\",\"ts\":1234,\"sessionid\":\"s1\"}");

    DataErrorEvent error;
    error.path = "/a/ArchivedEvents";
    error.folder = "1.00000000";
    error.files[0] = {"e", 0, 1};
    error.files[1] = {"s", 1, 0};
    WriteEventEnvelope(error, text, 0, nullptr);
    EXPECT_EQ(text, "{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"/a/ArchivedEvents\","
                    "\"folder\":\"1.00000000\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":1},"
                    "{\"name\":\"s\",\"result\":1,\"locked\":0}]}}");
    EXPECT_EQ(error.GetPriority(), 1);
}

TEST(EventArchive, FolderNamesAreCheckedBeforeUse)
{
    uint64_t id = 0;
    EXPECT_TRUE(ParseBlockFolderName("170000000000001.0a1b2c3d", id));
    EXPECT_EQ(id, 170000000000001u);
    for (const char* bad : {"", ".0a1b2c3d", "12.0A1B2C3D", "12.0a1b2c3", "12.0a1b2c3d4", "12_0a1b2c3d", "99999999999999999999.0a1b2c3d",
                            "-1.0a1b2c3d", "12.0a1b2c3g"})
        EXPECT_FALSE(ParseBlockFolderName(bad, id)) << bad;
    EXPECT_EQ(BlockCreationTimeFromName("170000000000001.0a1b2c3d"), 1700000000u);
    EXPECT_EQ(BlockCreationTimeFromName("junk"), 0u);
}

TEST_F(CloudTest, ArchiveLinesLoadWithTheirPriority)
{
    const std::string archive = m_Root + "/archive";
    const std::string folder = archive + "/170000000000007.00000000";
    std::filesystem::create_directories(folder);
    // A line longer than the work buffer, an empty line, a bad prefix, and a last line cut short.
    const std::string longEvent = "{\"long\":\"" + std::string(5000, 'x') + "\"}";
    std::ofstream(folder + "/e") << "(2){\"a\":1}\n{\"b\":2}\n\n(x){\"c\":3}\n(4294967296){\"d\":4}\n" << longEvent << "\n{\"cut\":";
    std::ofstream(folder + "/s") << "{\"h\":1}";
    DataBlock block;
    block.Setup(archive, 9, nullptr);
    char buffer[2048];
    ASSERT_TRUE(block.LoadBlock("170000000000007.00000000", buffer, sizeof(buffer)));
    EXPECT_EQ(block.GetCreationTime(), 1700000000u);
    EXPECT_EQ(block.GetHeader(), "{\"h\":1}");
    const auto& events = block.GetEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]->GetText(), "{\"a\":1}");
    EXPECT_EQ(events[0]->GetPriority(), 2u);
    EXPECT_EQ(events[1]->GetText(), "{\"b\":2}");
    EXPECT_EQ(events[1]->GetPriority(), 0u);
    EXPECT_EQ(events[2]->GetText(), "(x){\"c\":3}");
    EXPECT_EQ(events[3]->GetText(), "(4294967296){\"d\":4}");
    EXPECT_EQ(events[3]->GetPriority(), 0u);
    EXPECT_EQ(events[4]->GetText(), longEvent);

    // A folder name that does not parse never loads; neither does one without files.
    std::filesystem::create_directories(archive + "/notablock");
    EXPECT_FALSE(block.LoadBlock("notablock", buffer, sizeof(buffer)));
    std::filesystem::create_directories(archive + "/5.00000000");
    EXPECT_FALSE(block.LoadBlock("5.00000000", buffer, sizeof(buffer)));
}

// The producer without a dispatcher: blocks close and land in the archive.
class ProducerTest : public CloudTest
{
protected:
    std::vector<std::string> BlockFolders(CloudServiceHandler& handler)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(handler.GetArchiveFolder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProducerTest, BlocksCloseWhenFullOnSendNowAndOnAnotherFormat)
{
    CloudServiceHandler* handler = NewHandler();
    ASSERT_TRUE(handler->ConfigureDataProducer("{\"common\":1}", 300, 60));
    // The 300th event closes the first block.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(Queue(*handler, Envelope(EventText(i))));
    handler->GetScheduler().WaitForQueuedJobs();
    auto folders = BlockFolders(*handler);
    ASSERT_EQ(folders.size(), 1u);
    const std::string first = handler->GetArchiveFolder() + "/" + folders[0];
    EXPECT_EQ(CountLines(ReadText(first + "/e")), 300u);
    EXPECT_EQ(ReadText(first + "/s"), "{\"common\":1}");
    EXPECT_FALSE(std::filesystem::exists(first + "/g"));
    EXPECT_EQ(handler->GetProducer().GetCurrentBlockIndex(), DataProducer::kNoBlock);

    // An event that must go at once closes its block right away, prefix and all.
    Queue(*handler, Envelope(EventText(1000)));
    Queue(*handler, Envelope(EventText(1001), kEventSendNow));
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(BlockFolders(*handler).size(), 2u);

    // Another format marker closes the open block and opens one with its key.
    Queue(*handler, Envelope(EventText(2000)));
    Queue(*handler, Envelope(EventText(2001), 0, 2));
    Queue(*handler, Envelope(EventText(2002), 0, 3, "https://x.example/raw"));
    handler->GetScheduler().WaitForQueuedJobs();
    handler->PauseDataProducer(true);
    handler->GetScheduler().WaitForQueuedJobs();
    folders = BlockFolders(*handler);
    ASSERT_EQ(folders.size(), 5u);
    std::vector<std::string> keys, lines;
    for (const std::string& name : folders)
    {
        const std::string path = handler->GetArchiveFolder() + "/" + name;
        keys.push_back(std::filesystem::exists(path + "/g") ? ReadText(path + "/g") : "");
        lines.push_back(ReadText(path + "/e"));
    }
    EXPECT_EQ(lines[1], EventText(1000) + "\n(1)" + EventText(1001) + "\n");
    EXPECT_EQ(keys[2], "");
    EXPECT_EQ(lines[2], EventText(2000) + "\n");
    EXPECT_EQ(keys[3], "2");
    EXPECT_EQ(keys[4], "3|https://x.example/raw");
}

TEST_F(ProducerTest, ABlockIsFullAtItsMaximumEventCount)
{
    CloudServiceHandler* handler = NewHandler();
    struct Case
    {
        int32_t maxEvents;
        size_t closedByTwoEvents;
    };
    // Full means at least the maximum: a maximum of 0 (or less) closes every block at its
    // first event.
    const Case cases[] = {{0, 2}, {-1, 2}, {1, 2}, {2, 1}, {3, 0}};
    size_t folders = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxEvents);
        ASSERT_TRUE(handler->ConfigureDataProducer("{}", c.maxEvents, 60));
        Queue(*handler, Envelope(EventText(1)));
        Queue(*handler, Envelope(EventText(2)));
        handler->GetScheduler().WaitForQueuedJobs();
        EXPECT_EQ(BlockFolders(*handler).size(), folders + c.closedByTwoEvents);
        // Pausing with a flush closes what is still open before the next maximum applies.
        handler->PauseDataProducer(true);
        handler->GetScheduler().WaitForQueuedJobs();
        folders = BlockFolders(*handler).size();
    }
}

TEST_F(ProducerTest, TheBlockTimeOutClosesAnOpenBlock)
{
    CloudServiceHandler* handler = NewHandler();
    ASSERT_TRUE(handler->ConfigureDataProducer("{}", 300, 30));
    Queue(*handler, Envelope(EventText(1)));
    handler->GetScheduler().WaitForQueuedJobs();
    handler->Update(); // the timer sees the block
    EXPECT_TRUE(BlockFolders(*handler).empty());
    m_Clock.Advance(29);
    handler->Update();
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_TRUE(BlockFolders(*handler).empty());
    m_Clock.Advance(1);
    handler->Update();
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(BlockFolders(*handler).size(), 1u);
}

// Four blocks wait for the dispatcher (none takes them while it is busy); a fifth cannot open.
TEST_F(ProducerTest, EventsAreDroppedWhileAllFourBlocksAreInUse)
{
    CloudServiceHandler* handler = NewHandler();
    ASSERT_TRUE(handler->ConfigureDataProducer("{}", 1, 60));
    DataProducer& producer = handler->GetProducer();
    for (int i = 0; i < DataProducer::kBlockCount; ++i)
        producer.GetBlock(i).inUse = true;
    Queue(*handler, Envelope(EventText(1)));
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(producer.GetDroppedEvents(), 1u);
    EXPECT_TRUE(BlockFolders(*handler).empty());
    producer.GetBlock(2).inUse = false;
    Queue(*handler, Envelope(EventText(2)));
    handler->GetScheduler().WaitForQueuedJobs();
    EXPECT_EQ(producer.GetDroppedEvents(), 1u);
    EXPECT_EQ(BlockFolders(*handler).size(), 1u);
    for (int i = 0; i < DataProducer::kBlockCount; ++i)
        producer.GetBlock(i).inUse = false;
}

TEST_F(ProducerTest, StoppingClosesTheOpenBlockIntoTheArchive)
{
    CloudServiceHandler* handler = NewHandler();
    EXPECT_FALSE(Queue(*handler, Envelope(EventText(0)))); // idle: not accepted
    ASSERT_TRUE(handler->ConfigureDataProducer("{}", 300, 60));
    Queue(*handler, Envelope(EventText(1)));
    Queue(*handler, Envelope(EventText(2)));
    EXPECT_TRUE(handler->StopDataProducer());
    handler->GetScheduler().WaitForQueuedJobs();
    const auto folders = BlockFolders(*handler);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(ReadText(handler->GetArchiveFolder() + "/" + folders[0] + "/e"), EventText(1) + "\n" + EventText(2) + "\n");
}
} // namespace
