/*
 * Builds the three table requests as bit streams and sends them through the attached peer, and
 * converts whole tables to and from bits. WriteCellValue and ReadCellValue hold the encoding of a
 * single value, which the update request and the table code share. A value does not describe
 * itself: its type travels beside it in an update and in the column list of a table. Nothing here
 * waits for an answer; a true result from a request means that the peer took the message for
 * sending.
 */
#include "netpeer/LightweightDatabase.h"

#include <cstring>

#include "netpeer/BitStream.h"
#include "netpeer/MessageIdentifiers.h"
#include "netpeer/NetPeer.h"

namespace netpeer
{
DatabaseCell DatabaseCell::Numeric(double value)
{
    DatabaseCell cell;
    cell.present = true;
    cell.type = kCellNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::String(const std::string& value)
{
    DatabaseCell cell;
    cell.present = true;
    cell.type = kCellString;
    cell.text = value;
    return cell;
}

DatabaseCell DatabaseCell::Binary(const void* data, size_t size)
{
    DatabaseCell cell;
    cell.present = true;
    cell.type = kCellBinary;
    const auto* bytes = static_cast<const uint8_t*>(data);
    cell.binary.assign(bytes, bytes + size);
    return cell;
}

void WriteCellValue(BitStream& out, const DatabaseCell& cell)
{
    switch (cell.type)
    {
    case kCellNumeric:
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &cell.number, sizeof bits);
        out.WriteU64(bits);
        break;
    }
    case kCellString: out.WriteText(cell.text); break;
    // Any type other than numeric or string is written as binary, whereas ReadCellValue refuses
    // types it does not know.
    default:
        out.WriteU32(static_cast<uint32_t>(cell.binary.size()));
        out.WriteRaw(cell.binary.data(), cell.binary.size());
        break;
    }
}

bool ReadCellValue(BitStream& in, uint8_t type, DatabaseCell& cell)
{
    // Starts from a blank cell so nothing of an earlier value survives. present is set only at the
    // end, so a failed read leaves it false.
    cell = DatabaseCell{};
    cell.type = type;
    switch (type)
    {
    case kCellNumeric:
    {
        uint64_t bits = 0;
        if (!in.ReadU64(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof bits);
        break;
    }
    case kCellString:
        if (!in.ReadText(cell.text, DatabaseTable::kMaxText))
            return false;
        break;
    case kCellBinary:
    {
        uint32_t size = 0;
        // The length is tested against both the limit and the bits left before the resize, so a
        // false length cannot cause a large allocation.
        if (!in.ReadU32(size) || size > DatabaseTable::kMaxBinary || static_cast<size_t>(size) * 8 > in.GetNumberOfUnreadBits())
            return false;
        cell.binary.resize(size);
        if (!in.ReadRaw(cell.binary.data(), size))
            return false;
        break;
    }
    default: return false;
    }
    cell.present = true;
    return true;
}

void DatabaseTable::Serialize(BitStream& out) const
{
    out.WriteU32(static_cast<uint32_t>(columns.size()));
    for (const DatabaseColumn& column : columns)
    {
        out.WriteText(column.name);
        out.WriteU8(column.type);
    }
    out.WriteU32(static_cast<uint32_t>(rows.size()));
    for (const DatabaseRow& row : rows)
    {
        out.WriteU32(row.rowID);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            // The reader decodes by column type, so a cell whose own type differs is sent as
            // absent; writing it would shift every later field. Rows shorter than the column list
            // are filled up with absent cells in the same way.
            const bool present = c < row.cells.size() && row.cells[c].present && row.cells[c].type == columns[c].type;
            out.WriteBit(present);
            if (present)
                WriteCellValue(out, row.cells[c]);
        }
    }
}

bool DatabaseTable::Deserialize(BitStream& in)
{
    columns.clear();
    rows.clear();
    uint32_t columnCount = 0;
    if (!in.ReadU32(columnCount) || columnCount > kMaxColumns)
        return false;
    for (uint32_t c = 0; c < columnCount; ++c)
    {
        DatabaseColumn column;
        if (!in.ReadText(column.name, kMaxText) || !in.ReadU8(column.type) || column.type > kCellBinary)
        {
            columns.clear();
            return false;
        }
        columns.push_back(std::move(column));
    }
    uint32_t rowCount = 0;
    // Each row takes at least its ID and one presence bit per column.
    if (!in.ReadU32(rowCount) || rowCount > in.GetNumberOfUnreadBits() / (32 + columnCount))
    {
        columns.clear();
        return false;
    }
    rows.reserve(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        DatabaseRow row;
        bool ok = in.ReadU32(row.rowID);
        row.cells.resize(columnCount);
        for (uint32_t c = 0; ok && c < columnCount; ++c)
        {
            bool present = false;
            ok = in.ReadBit(present);
            // An absent cell still takes its column's type; a present one has it set again by
            // ReadCellValue.
            row.cells[c].type = columns[c].type;
            if (ok && present)
                ok = ReadCellValue(in, columns[c].type, row.cells[c]);
        }
        if (!ok)
        {
            columns.clear();
            rows.clear();
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

// Sends whole bytes, so the unused low bits of the last one travel as zeros.
bool LightweightDatabaseClient::SendToServer(const BitStream& message, const SystemAddress& server)
{
    return m_Peer != nullptr &&
           m_Peer->Send(message.GetData(), message.GetNumberOfBytesUsed(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, server, false);
}

bool LightweightDatabaseClient::QueryTable(const std::string& table, const DatabaseVersion& version, const SystemAddress& server)
{
    if (table.empty() || table.size() > DatabaseTable::kMaxTableName)
        return false;
    BitStream out;
    out.WriteU8(ID_DATABASE_QUERY_REQUEST);
    out.WriteRaw(version.bytes, 3);
    out.WriteText(table);
    // This single bit takes the stream off the byte boundary, so the fields after it are not
    // byte-aligned in the message. A reader has to consume it as one bit, not as a byte.
    out.WriteBit(false);
    out.WriteU32(0);
    out.WriteU32(0);
    out.WriteU32(0);
    return SendToServer(out, server);
}

bool LightweightDatabaseClient::UpdateRow(const std::string& table, const DatabaseVersion& version, uint8_t updateMode,
                                          bool hasRowID, uint32_t rowID, const std::vector<DatabaseCellUpdate>& cells,
                                          const SystemAddress& server)
{
    if (table.empty() || table.size() > DatabaseTable::kMaxTableName)
        return false;
    BitStream out;
    out.WriteU8(ID_DATABASE_UPDATE_ROW);
    out.WriteRaw(version.bytes, 3);
    out.WriteText(table);
    out.WriteBit(false);
    out.WriteU8(updateMode);
    out.WriteBit(hasRowID);
    // The ID is left out altogether when the flag is false, and rowID is then ignored.
    if (hasRowID)
        out.WriteU32(rowID);
    out.WriteU32(static_cast<uint32_t>(cells.size()));
    for (const DatabaseCellUpdate& update : cells)
    {
        out.WriteText(update.columnName);
        // The type has to precede the value, since the receiver needs it to choose the decoding.
        out.WriteU8(update.cell.type);
        WriteCellValue(out, update.cell);
    }
    return SendToServer(out, server);
}

bool LightweightDatabaseClient::RemoveRow(const std::string& table, uint32_t rowID, const SystemAddress& server)
{
    if (table.empty() || table.size() > DatabaseTable::kMaxTableName)
        return false;
    BitStream out;
    // Unlike the other two requests, this one carries no version bytes.
    out.WriteU8(ID_DATABASE_REMOVE_ROW);
    out.WriteText(table);
    out.WriteBit(false);
    out.WriteU32(rowID);
    return SendToServer(out, server);
}
} // namespace netpeer
