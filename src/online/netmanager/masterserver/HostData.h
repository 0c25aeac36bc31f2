#pragma once
// One game a master server lists, and the reader of its row in a host-list reply.
#include <cstdint>
#include <string>
#include <vector>

namespace netpeer
{
struct DatabaseRow;
}

struct HostData
{
    int32_t useNAT = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// Cell positions of a host row in the master server's table.
enum HostRowCell : size_t
{
    kHostCellNAT = 4,
    kHostCellGameName = 5,
    kHostCellPlayers = 6,
    kHostCellLimit = 7,
    kHostCellPassword = 8,
    kHostCellIP = 9,
    kHostCellPort = 10,
    kHostCellGUID = 11,
    kHostCellComment = 12,
};

enum class HostRowResult
{
    kRead,
    kMalformed,       // skipped: a required cell is missing, empty or of the wrong kind
    kBadAddressBlock, // read, but the address cell's size is not a multiple of 16 (no addresses)
};

// Reads one row; every cell is checked for presence and kind before use, and numbers for
// range. `addressBlockSize` receives the size of the address cell.
HostRowResult ReadHostRow(const netpeer::DatabaseRow& row, const std::string& gameType, HostData& out, size_t& addressBlockSize);
