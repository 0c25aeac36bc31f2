#pragma once
// SaveKitSpreadsheet: a table of text cells saved as delimited text (a line per row, cells
// between separators, a cell holding a separator or a line break between quotes, a quote
// doubled) through the kit's storages, raw, so the stored data is the table alone.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
class SaveKitSpreadsheetRow : public System::Object
{
    CIL_CLASS(SaveKitSpreadsheetRow, System::Object)
public:
    using Cells = System::Collections::Generic::List<Ref<System::String>>;
    SaveKitSpreadsheetRow();

    // Cells before the column that do not exist yet are added empty.
    CIL_METHOD(public, void, SetCell, (int32_t column, Ref<System::String> text));
    // Null past the row's last cell.
    CIL_METHOD(public, Ref<System::String>, GetCell, (int32_t column));
    CIL_METHOD(public, int32_t, get_Count, ()) { return cells->Count(); }
    CIL_PROPERTY(Count, get_Count, );
    // The cell as stored: nothing for an empty cell, else its UTF-8 bytes escaped.
    CIL_METHOD(public, Ref<cilnat::Array<uint8_t>>, GetCellBytes, (int32_t column));
    // For debugging: each cell between quotes, separated, between brackets.
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, ToString, ());

    CIL_FIELD(public, Ref<Cells>, cells);
};

class SaveKitSpreadsheet : public System::Object
{
    CIL_CLASS(SaveKitSpreadsheet, System::Object)
public:
    using Rows = System::Collections::Generic::List<Ref<SaveKitSpreadsheetRow>>;
    SaveKitSpreadsheet();

    // The value's text in the cell; rows and cells before it that do not exist are added empty.
    CIL_METHOD(public, void, SetCell, (int32_t column, int32_t row, Ref<System::Object> value));
    // Null past the last row, in an empty row or past the row's last cell.
    CIL_METHOD(public, Ref<System::String>, GetCell, (int32_t column, int32_t row));
    // With new default settings.
    CIL_METHOD(public, void, Save, (Ref<System::String> identifier));
    // On a clone of the settings for the identifier (appending when the append flag is set);
    // the given settings are not changed.
    CIL_METHOD(public, void, Save, (Ref<System::String> identifier, Ref<SaveKitSettings> settings));
    // For debugging: the rows, one a line.
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, ToString, ());

    CIL_FIELD(public, Ref<Rows>, rows);
    CIL_FIELD(public, bool, append);
};
} // namespace savekit
