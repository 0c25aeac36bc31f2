/*
 * Holds a sparse grid of cell texts and writes it as separated text. SetCell on the sheet turns a
 * value into text and creates its row when needed; rows that were skipped stay null. Save runs
 * through the rows, takes each cell's escaped UTF-8 bytes from its row and adds the shared
 * separator and line break bytes as raw output. ToString gives a quoted, unescaped view of the
 * same cells.
 */
#include "savekit/sheet/SaveKitSpreadsheet.h"

#include "cilnat/System/Text/Encoding.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"

namespace savekit
{
using System::String;
using Bytes = cilnat::Array<uint8_t>;

namespace
{
Ref<Bytes> SheetUtf8(Ref<String> text) { return Ref<Bytes>::FromObject(System::Text::Encoding::UTF8()->GetBytes(text).Object()); }

// Made once, shared by every sheet (statics are scanned by the collector).
Ref<Bytes> SeparatorBytes()
{
    static const Ref<Bytes> bytes = SheetUtf8(String::New(text::kSheetSeparator));
    return bytes;
}
Ref<Bytes> LineBreakBytes()
{
    static const Ref<Bytes> bytes = SheetUtf8(String::New(text::kSheetLineBreak));
    return bytes;
}

Ref<String> SheetEscaped(Ref<String> cell)
{
    const Ref<String> separator = String::New(text::kSheetSeparator);
    const Ref<String> lineBreak = String::New(text::kSheetLineBreak);
    std::u16string text(cell->View());
    // Doubling has to come before wrapping, or the outer quotes would be doubled too. A cell of a,
    // quote, separator, b becomes quote, a, quote, quote, separator, b, quote.
    if (text.find(text::kSheetQuote) != std::u16string::npos)
    {
        std::u16string doubled;
        for (char16_t c : text)
        {
            doubled += c;
            if (c == text::kSheetQuote)
                doubled += c;
        }
        text = doubled;
    }
    if (text.find(separator->View()) != std::u16string::npos || text.find(lineBreak->View()) != std::u16string::npos)
        text = std::u16string(1, text::kSheetQuote) + text + text::kSheetQuote;
    return String::NewUtf16(text.data(), int32_t(text.size()));
}
} // namespace

SaveKitSpreadsheetRow::SaveKitSpreadsheetRow() { cells = Cells::New(); }

void SaveKitSpreadsheetRow::SetCell(int32_t column, Ref<String> text)
{
    // Fills the gap with empty texts: column 3 of an empty row adds four cells and then sets the
    // last. The column must be 0 or more.
    while (cells->Count() <= column)
        cells->Add(String::Empty());
    (*cells)[column] = text;
}

Ref<String> SaveKitSpreadsheetRow::GetCell(int32_t column)
{
    if (column < 0 || column >= cells->Count())
        return nullptr;
    return (*cells)[column];
}

Ref<Bytes> SaveKitSpreadsheetRow::GetCellBytes(int32_t column)
{
    Ref<String> cell = GetCell(column);
    if (String::IsNullOrEmpty(cell))
        return Bytes::New(0);
    return SheetUtf8(SheetEscaped(cell));
}

Ref<String> SaveKitSpreadsheetRow::ToString()
{
    Ref<String> out = String::New(text::kSheetRowOpen);
    for (int32_t i = 0; i < cells->Count(); ++i)
    {
        if (i > 0)
            out = out + text::kSheetSeparator;
        out = out + text::kSheetQuote + (*cells)[i] + text::kSheetQuote;
    }
    return out + text::kSheetRowClose;
}

SaveKitSpreadsheet::SaveKitSpreadsheet()
{
    rows = Rows::New();
    SeparatorBytes();
    LineBreakBytes();
}

void SaveKitSpreadsheet::SetCell(int32_t column, int32_t row, Ref<System::Object> value)
{
    // Row 2 on an empty sheet adds three null rows, and just the last gets an object. The value
    // must not be null, as its text is taken here.
    while (rows->Count() <= row)
        rows->Add(nullptr);
    if ((*rows)[row].Get() == nullptr)
        (*rows)[row] = cilnat::NewObject<SaveKitSpreadsheetRow>();
    (*rows)[row]->SetCell(column, value->ToString());
}

Ref<String> SaveKitSpreadsheet::GetCell(int32_t column, int32_t row)
{
    if (row < 0 || row >= rows->Count() || (*rows)[row].Get() == nullptr)
        return nullptr;
    return (*rows)[row]->GetCell(column);
}

void SaveKitSpreadsheet::Save(Ref<String> identifier) { Save(identifier, cilnat::NewObject<SaveKitSettings>()); }

void SaveKitSpreadsheet::Save(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    Ref<SaveKitSettings> clone = settings->CloneWithIdentifier(identifier);
    // Set on the copy only: the caller's settings must not turn later saves into appends.
    if (append)
        clone->appendMode = SaveKitSettings::kAppend;
    SaveKit::Writing(clone, false, [&](Ref<SaveKitWriter> writer) {
        for (int32_t r = 0; r < rows->Count(); ++r)
        {
            Ref<SaveKitSpreadsheetRow> row = (*rows)[r];
            // A missing row has no cells but still gets its line break, so the rows after it keep
            // their numbers. Short rows are not padded to the widest one.
            if (row.Get() != nullptr)
                for (int32_t c = 0; c < row->get_Count(); ++c)
                {
                    if (c > 0)
                        writer->WriteRaw(SeparatorBytes());
                    writer->WriteRaw(row->GetCellBytes(c));
                }
            // Written after the last row too, so an appended save starts on a line of its own.
            writer->WriteRaw(LineBreakBytes());
        }
    });
}

Ref<String> SaveKitSpreadsheet::ToString()
{
    Ref<String> out = String::Empty();
    for (int32_t r = 0; r < rows->Count(); ++r)
    {
        // Breaks stand only between rows, so unlike the saved form there is none at the end.
        if (r > 0)
            out = out + text::kSheetLineBreak;
        Ref<SaveKitSpreadsheetRow> row = (*rows)[r];
        out = row.Get() != nullptr ? out + row->ToString() : out + text::kSheetEmptyRow;
    }
    return out;
}
} // namespace savekit
