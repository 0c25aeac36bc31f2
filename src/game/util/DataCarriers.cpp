/*
 * Fills the table from the constants in GameText, sizing the array by the constant one so the copy
 * covers every element.
 */
#include "game/util/DataCarriers.h"

#include <iterator>

#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
ValueTable::ValueTable()
{
    values = cilnat::Array<int32_t>::New(int32_t(std::size(Text::kValueTableValues)));
    for (int32_t i = 0; i < values->Length(); ++i)
        (*values)[i] = Text::kValueTableValues[i];
    text = Named(Text::kValueTableText);
}
} // namespace Game
