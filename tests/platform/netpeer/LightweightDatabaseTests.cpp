// The lightweight database plug-in's table form and requests, and the NAT plug-ins' requests.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "netpeer/BitStream.h"
#include "netpeer/LightweightDatabase.h"
#include "netpeer/NatPlugins.h"
#include "netpeer/NetPeer.h"

using namespace netpeer;

namespace
{
DatabaseTable SampleTable()
{
    DatabaseTable table;
    table.columns = {{"Count", kCellNumeric}, {"Name", kCellString}, {"Blob", kCellBinary}};
    DatabaseRow full{5, {DatabaseCell::Numeric(-2.5), DatabaseCell::String("north"), DatabaseCell::Binary("\0\1\2", 3)}};
    DatabaseRow sparse{9, {DatabaseCell{}, DatabaseCell::String(""), DatabaseCell{}}};
    table.rows = {full, sparse};
    return table;
}

std::vector<uint8_t> SentBytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(LightweightDatabase, TablesRoundTripAndBadTablesAreRefusedWhole)
{
    BitStream out;
    out.WriteBit(true); // not byte-aligned on purpose
    SampleTable().Serialize(out);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    in.IgnoreBits(1);
    DatabaseTable read;
    ASSERT_TRUE(read.Deserialize(in));
    ASSERT_EQ(read.columns.size(), 3u);
    EXPECT_EQ(read.columns[1].name, "Name");
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].rowID, 5u);
    EXPECT_EQ(read.rows[0].cells[0], DatabaseCell::Numeric(-2.5));
    EXPECT_EQ(read.rows[0].cells[2], DatabaseCell::Binary("\0\1\2", 3));
    EXPECT_FALSE(read.rows[1].cells[0].present);
    EXPECT_EQ(read.rows[1].cells[1], DatabaseCell::String(""));

    // Every truncation fails and leaves the table empty.
    const std::vector<uint8_t> whole = SentBytes(out);
    for (size_t cut = 0; cut + 1 < whole.size(); ++cut)
    {
        BitStream truncated(whole.data(), cut);
        truncated.IgnoreBits(cut > 0 ? 1 : 0);
        DatabaseTable t;
        ASSERT_FALSE(t.Deserialize(truncated)) << cut;
        EXPECT_TRUE(t.columns.empty() && t.rows.empty());
    }

    // Counts and lengths beyond the limits or the bytes present are refused before use.
    struct Case
    {
        const char* what;
        std::function<void(BitStream&)> write;
    };
    const Case kCases[] = {
        {"too many columns", [](BitStream& b) { b.WriteU32(65); }},
        {"unknown column type", [](BitStream& b) { b.WriteU32(1); b.WriteText("x"); b.WriteU8(3); b.WriteU32(0); }},
        {"more rows than bits", [](BitStream& b) { b.WriteU32(0); b.WriteU32(0xFFFFFFFF); }},
        {"binary longer than the packet",
         [](BitStream& b) { b.WriteU32(1); b.WriteText("x"); b.WriteU8(kCellBinary); b.WriteU32(1); b.WriteU32(1); b.WriteBit(true); b.WriteU32(4000); }},
        {"binary above the limit",
         [](BitStream& b) { b.WriteU32(1); b.WriteText("x"); b.WriteU8(kCellBinary); b.WriteU32(1); b.WriteU32(1); b.WriteBit(true); b.WriteU32(5000); }},
    };
    for (const Case& c : kCases)
    {
        BitStream bad;
        c.write(bad);
        for (int pad = 0; pad < 8; ++pad)
            bad.WriteU32(0);
        BitStream reread(bad.GetData(), bad.GetNumberOfBytesUsed());
        DatabaseTable t;
        EXPECT_FALSE(t.Deserialize(reread)) << c.what;
        EXPECT_TRUE(t.rows.empty()) << c.what;
    }
}

TEST(LightweightDatabase, RequestsReachTheServerInTheirLayouts)
{
    NetPeer server, client;
    ASSERT_TRUE(server.Startup(2, 0, "127.0.0.1"));
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(client.Startup(1, 0, "127.0.0.1"));
    const SystemAddress at = server.GetInternalID();

    LightweightDatabaseClient database;
    NatPunchthroughClient punch;
    NatTypeDetectionClient natType;
    // Detached plug-ins send nothing.
    EXPECT_FALSE(database.QueryTable("games", DatabaseVersion{}, at));
    EXPECT_FALSE(punch.OpenNAT(1, at));
    EXPECT_FALSE(natType.DetectNATType(at));
    database.Attach(client);
    punch.Attach(client);
    natType.Attach(client);
    EXPECT_TRUE(database.IsAttachedTo(client));

    ASSERT_TRUE(client.Connect("127.0.0.1", at.port, ""));
    std::vector<std::vector<uint8_t>> got;
    auto pump = [&](size_t want) {
        for (int i = 0; i < 2000 && got.size() < want; ++i)
        {
            client.Update();
            while (auto p = client.Receive())
                ;
            while (auto p = server.Receive())
                if (p->data[0] != ID_NEW_INCOMING_CONNECTION)
                    got.push_back(p->data);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return got.size() >= want;
    };
    ASSERT_TRUE(pump(0));
    for (int i = 0; i < 2000 && !client.IsConnected(at); ++i)
    {
        client.Update();
        server.Update();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(client.IsConnected(at));
    // Table names longer than 32 characters are not sent.
    EXPECT_FALSE(database.QueryTable(std::string(33, 't'), DatabaseVersion{}, at));
    ASSERT_TRUE(database.QueryTable("games", DatabaseVersion{}, at));
    ASSERT_TRUE(database.UpdateRow("games", DatabaseVersion{}, 1, true, 77, {{"Port", DatabaseCell::Numeric(25000)}}, at));
    ASSERT_TRUE(database.RemoveRow("games", 77, at));
    ASSERT_TRUE(punch.OpenNAT(0x0102030405060708ull, at));
    ASSERT_TRUE(natType.DetectNATType(at));
    ASSERT_TRUE(pump(5));

    BitStream query;
    query.WriteU8(ID_DATABASE_QUERY_REQUEST);
    query.WriteRaw("\2\0\0", 3);
    query.WriteText("games");
    query.WriteBit(false);
    for (int i = 0; i < 3; ++i)
        query.WriteU32(0);
    EXPECT_EQ(got[0], SentBytes(query));
    BitStream update;
    update.WriteU8(ID_DATABASE_UPDATE_ROW);
    update.WriteRaw("\2\0\0", 3);
    update.WriteText("games");
    update.WriteBit(false);
    update.WriteU8(1);
    update.WriteBit(true);
    update.WriteU32(77);
    update.WriteU32(1);
    update.WriteText("Port");
    update.WriteU8(kCellNumeric);
    WriteCellValue(update, DatabaseCell::Numeric(25000));
    EXPECT_EQ(got[1], SentBytes(update));
    BitStream remove;
    remove.WriteU8(ID_DATABASE_REMOVE_ROW);
    remove.WriteText("games");
    remove.WriteBit(false);
    remove.WriteU32(77);
    EXPECT_EQ(got[2], SentBytes(remove));
    EXPECT_EQ(got[3], (std::vector<uint8_t>{ID_NAT_PUNCHTHROUGH_REQUEST, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(got[4], (std::vector<uint8_t>{ID_NAT_TYPE_DETECTION_REQUEST}));
}
