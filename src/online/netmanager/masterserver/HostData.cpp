/*
 * Turns one row of a host-list reply into a HostData. CellOf and IntOf test presence, type and
 * range, and ReadHostRow fills the result only after the required cells have passed, so a
 * malformed row leaves it empty.
 */
#include "online/netmanager/masterserver/HostData.h"

#include <cmath>
#include <cstring>

#include "netpeer/LightweightDatabase.h"

namespace
{
using netpeer::DatabaseCell;

const DatabaseCell* CellOf(const netpeer::DatabaseRow& row, size_t index, uint8_t type)
{
    if (index >= row.cells.size() || !row.cells[index].present || row.cells[index].type != type)
        return nullptr;
    return &row.cells[index];
}

// A numeric cell as a 32-bit integer; false for a missing cell or a value out of range.
bool IntOf(const netpeer::DatabaseRow& row, size_t index, int32_t& out)
{
    const DatabaseCell* cell = CellOf(row, index, netpeer::kCellNumeric);
    // Casting a double outside the int range is undefined, so NaN, infinity and large values are
    // turned away first; 3.9 passes and becomes 3.
    if (cell == nullptr || !std::isfinite(cell->number) || cell->number < -2147483648.0 || cell->number > 2147483647.0)
        return false;
    out = static_cast<int32_t>(cell->number);
    return true;
}
} // namespace

HostRowResult ReadHostRow(const netpeer::DatabaseRow& row, const std::string& gameType, HostData& out, size_t& addressBlockSize)
{
    out = HostData{};
    addressBlockSize = 0;
    const DatabaseCell* name = CellOf(row, kHostCellGameName, netpeer::kCellString);
    const DatabaseCell* addresses = CellOf(row, kHostCellIP, netpeer::kCellBinary);
    const DatabaseCell* comment = CellOf(row, kHostCellComment, netpeer::kCellString);
    int32_t nat = 0, players = 0, limit = 0, password = 0, port = 0;
    if (name == nullptr || addresses == nullptr || addresses->binary.empty() || comment == nullptr ||
        !IntOf(row, kHostCellPort, port) || port <= 0 || port > 0xFFFF || !IntOf(row, kHostCellNAT, nat) ||
        !IntOf(row, kHostCellPlayers, players) || !IntOf(row, kHostCellLimit, limit) || !IntOf(row, kHostCellPassword, password))
        return HostRowResult::kMalformed;

    out.useNAT = nat;
    out.gameType = gameType;
    out.gameName = name->text;
    out.connectedPlayers = players;
    out.playerLimit = limit;
    out.passwordProtected = password != 0;
    out.comment = comment->text;
    out.port = port;
    // The GUID is optional: without it the row is still good and the string stays empty.
    if (const DatabaseCell* guid = CellOf(row, kHostCellGUID, netpeer::kCellString))
        out.guid = guid->text;

    const std::vector<uint8_t>& block = addresses->binary;
    addressBlockSize = block.size();
    // The other fields are already set here, so the caller can still list the game without
    // addresses, as with a 40-byte block that leaves 8 over.
    if (block.size() % 16 != 0)
        return HostRowResult::kBadAddressBlock;
    // 16-byte slots, each a dotted address ended by a zero byte, up to the first empty one;
    // a slot without its zero byte ends at the slot's edge.
    for (size_t offset = 0; offset < block.size(); offset += 16)
    {
        const char* slot = reinterpret_cast<const char*>(block.data() + offset);
        // strnlen does not look past the slot, so text filling all 16 bytes can't run into the
        // next one.
        const size_t length = strnlen(slot, 16);
        if (length == 0)
            break;
        out.IP.emplace_back(slot, length);
    }
    return HostRowResult::kRead;
}
