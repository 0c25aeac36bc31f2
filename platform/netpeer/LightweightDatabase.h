#pragma once
// The lightweight database plug-in: a client that asks a remote table server (the master
// server) to query, update and remove rows of named tables, and the serialized table of its
// query replies.
//
// Messages (after the ID; "text" is the bit stream's text, "value" by cell type: numeric as
// the u64 bits of a double, string as text, binary as u32 length then the bytes):
//   75 query       raw(3) version, text table (<= 32), flag password (0), u32 column count,
//                  u32 filter count, u32 row-ID count (all 0 here)
//   76 update row  raw(3) version, text table, flag password (0), u8 update mode, flag row ID
//                  present [u32 row ID], u32 cell count, each: text column name, u8 type, value
//   77 remove row  text table, flag password (0), u32 row ID
//   78 reply       u32 column count, each: text column name, u8 type; u32 row count, each:
//                  u32 row ID, then per column a flag present and, when set, the value
// Replies are outside data: every count and length is checked against the bits left and the
// limits below before anything is read or allocated.
#include <cstdint>
#include <string>
#include <vector>

#include "netpeer/NatPlugins.h"
#include "netpeer/SystemAddress.h"

namespace netpeer
{
class BitStream;

enum DatabaseCellType : uint8_t
{
    kCellNumeric = 0,
    kCellString = 1,
    kCellBinary = 2,
};

struct DatabaseCell
{
    bool present = false;
    uint8_t type = kCellNumeric;
    double number = 0.0;
    std::string text;
    std::vector<uint8_t> binary;

    static DatabaseCell Numeric(double value);
    static DatabaseCell String(const std::string& value);
    static DatabaseCell Binary(const void* data, size_t size);
    bool operator==(const DatabaseCell&) const = default;
};

// One cell of an update-row message.
struct DatabaseCellUpdate
{
    std::string columnName;
    DatabaseCell cell;
};

struct DatabaseColumn
{
    std::string name;
    uint8_t type = kCellNumeric;
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells; // one per column, in column order
};

struct DatabaseTable
{
    static constexpr size_t kMaxColumns = 64;
    static constexpr size_t kMaxText = 4096;
    static constexpr size_t kMaxBinary = 4096;
    static constexpr size_t kMaxTableName = 32;

    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;

    void Serialize(BitStream& out) const;
    // False (table left empty) when the bits do not hold a whole table within the limits.
    bool Deserialize(BitStream& in);
};

struct DatabaseVersion
{
    uint8_t bytes[3] = {2, 0, 0};
};

class LightweightDatabaseClient : public NetPeerPlugin
{
public:
    bool QueryTable(const std::string& table, const DatabaseVersion& version, const SystemAddress& server);
    bool UpdateRow(const std::string& table, const DatabaseVersion& version, uint8_t updateMode, bool hasRowID, uint32_t rowID,
                   const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& server);
    bool RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& server);

private:
    bool SendToServer(const BitStream& message, const SystemAddress& server);
};

// Writers and readers of the three requests, shared with table servers and tests.
void WriteCellValue(BitStream& out, const DatabaseCell& cell);
bool ReadCellValue(BitStream& in, uint8_t type, DatabaseCell& cell);
} // namespace netpeer
