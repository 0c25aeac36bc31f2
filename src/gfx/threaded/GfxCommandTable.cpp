/*
 * Expands the command list at compile time, first into one payload array per command and then into
 * rows indexed by id, so a lookup costs a range test and one index.
 */
#include "gfx/threaded/GfxCommandTable.h"

namespace
{
namespace Items
{
using namespace GfxCommandItems;
// Each list ends with one empty item, so commands without a payload have an array too.
#define TOLVA_GFX_COMMAND_ITEMS(id, name, gate, after, ...)                                                            \
    constexpr GfxCommandItem k##name[] = {__VA_ARGS__ __VA_OPT__(, ) GfxCommandItem()};
TOLVA_GFX_COMMANDS(TOLVA_GFX_COMMAND_ITEMS)
#undef TOLVA_GFX_COMMAND_ITEMS
}

struct CommandTable
{
    GfxCommandInfo rows[kGfxLastCommandId - kGfxFirstCommandId + 1];
};

constexpr CommandTable MakeCommandTable()
{
    using namespace GfxCommandItems;
    CommandTable table{};
#define TOLVA_GFX_COMMAND_ROW(id, name, gate, after, ...)                                                              \
    table.rows[id - kGfxFirstCommandId] = GfxCommandInfo{                                                              \
        id, #name, gate, after, Items::k##name, static_cast<uint32_t>(sizeof(Items::k##name) / sizeof(GfxCommandItem) - 1)};
    TOLVA_GFX_COMMANDS(TOLVA_GFX_COMMAND_ROW)
#undef TOLVA_GFX_COMMAND_ROW
    return table;
}

// Because the table is constexpr, filling a row outside the id bounds stops the build.
constexpr CommandTable kCommandTable = MakeCommandTable();
}

const GfxCommandInfo* GetGfxCommandInfo(uint32_t id)
{
    if (id < kGfxFirstCommandId || id > kGfxLastCommandId)
        return nullptr;
    const GfxCommandInfo& row = kCommandTable.rows[id - kGfxFirstCommandId];
    // A gap in the numbering keeps the default id 0: 10047 lands on row 46, fails this test and
    // gives null.
    return row.id == id ? &row : nullptr;
}
