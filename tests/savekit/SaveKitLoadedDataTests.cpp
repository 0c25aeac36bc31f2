// Loaded record data: tags in first-set order, typed getters converting element by element,
// stored nulls, missing tags and elements of another type; and delimited-text sheets.
#include "SaveKitTestWorld.h"
#include "savekit/SaveKitText.h"
#include "savekit/io/SaveKitLoadedDataTyped.h"
#include "savekit/sheet/SaveKitSpreadsheet.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKitLoadedData;
using savekit::SaveKitSpreadsheet;
using Objects = cilnat::Array<Ref<System::Object>>;
using LoadedStrings = std::vector<std::string>;

// gtest builds a new fixture object for each test, so `data` starts empty every time and no tag
// set in one test can be seen by another. The tests fill it through Set and read it back through
// the typed getters, while Tags() turns the tag array into plain strings that EXPECT_EQ can
// compare and print.
class SaveKitLoadedDataTest : public SaveKitTest
{
protected:
    Ref<SaveKitLoadedData> data = cilnat::NewObject<SaveKitLoadedData>();
    LoadedStrings Tags()
    {
        LoadedStrings tags;
        for (const Ref<System::String>& t : *data->GetTags())
            tags.push_back(Utf8(t));
        return tags;
    }
};

// Set takes an object reference, so the string is upcast here; the typed getters then have to
// convert it back to a string.
Ref<System::Object> Obj(const char* text) { return Ref<System::Object>(S(text)); }

// A second Set on a tag replaces the value but not its place: x=1, y=2, x=3 lists x, y rather than
// y, x, and x loads as "3".
TEST_F(SaveKitLoadedDataTest, TagsKeepTheirFirstPlace)
{
    EXPECT_TRUE(Tags().empty());
    data->Set(S("x"), Obj("1"));
    data->Set(S("y"), Obj("2"));
    data->Set(S("x"), Obj("3"));
    EXPECT_EQ(Tags(), (LoadedStrings{"x", "y"}));
    EXPECT_EQ(Utf8(data->Load<Ref<System::String>>(S("x"))), "3");
}

TEST_F(SaveKitLoadedDataTest, TypedGettersConvertEveryElement)
{
    // The letter at (i, j) is 'a' + 3 * i + j, so (1, 2) holds 'f' and a row by row read spells
    // "abcdef". A getter that swapped the dimensions would fail the length checks, and one that
    // mixed up cells would change the spelling.
    auto grid = cilnat::MultiArray<Ref<System::Object>, 2>::New({2, 3});
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            (*grid)(i, j) = Obj(std::string(1, char('a' + 3 * i + j)).c_str());
    data->Set(S("grid"), Ref<System::Object>(grid));
    auto loaded = data->Load2DArray<Ref<System::String>>(S("grid"));
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetLength(0), 2);
    ASSERT_EQ(loaded->GetLength(1), 3);
    std::string all;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j)
            all += Utf8((*loaded)(i, j));
    EXPECT_EQ(all, "abcdef");

    auto stack = SaveKitLoadedData::ObjectStack::New();
    stack->Push(Obj("bottom"));
    stack->Push(Obj("A"));
    data->Set(S("stack"), Ref<System::Object>(stack));
    // A stack copied in pop order comes out upside down. "A" was pushed last, so finding it on top
    // of the converted stack shows that the order was kept; "bottom" there would mean it was
    // reversed.
    auto loadedStack = data->LoadStack<Ref<System::String>>(S("stack"));
    ASSERT_EQ(loadedStack->Count(), 2);
    EXPECT_EQ(Utf8(loadedStack->Peek()), "A");

    auto queue = SaveKitLoadedData::ObjectQueue::New();
    queue->Enqueue(Obj("head"));
    queue->Enqueue(Obj("tail"));
    data->Set(S("queue"), Ref<System::Object>(queue));
    EXPECT_EQ(Utf8(data->LoadQueue<Ref<System::String>>(S("queue"))->Peek()), "head");

    auto dictionary = SaveKitLoadedData::ObjectDictionary::New();
    dictionary->Add(Obj("k"), Obj("v"));
    data->Set(S("dictionary"), Ref<System::Object>(dictionary));
    Ref<System::String> value;
    auto loadedDictionary = data->LoadDictionary<Ref<System::String>, Ref<System::String>>(S("dictionary"));
    EXPECT_TRUE(loadedDictionary->TryGetValue(S("k"), value));
    EXPECT_EQ(Utf8(value), "v");

    // Slot 1 is left unset on purpose: a null element has to convert to a null string at the same
    // index instead of raising or shortening the array.
    auto array = Objects::New(2);
    (*array)[0] = Obj("first");
    data->Set(S("array"), Ref<System::Object>(array));
    auto loadedArray = data->LoadArray<Ref<System::String>>(S("array"));
    ASSERT_EQ(loadedArray->Length(), 2);
    EXPECT_EQ(Utf8((*loadedArray)[0]), "first");
    EXPECT_EQ((*loadedArray)[1].Get(), nullptr);
    // The cast serves only to compare addresses. The getter must build a new array, since the
    // stored one has elements typed as objects.
    EXPECT_NE(loadedArray.Get(), reinterpret_cast<cilnat::Array<Ref<System::String>>*>(array.Get()));
}

TEST_F(SaveKitLoadedDataTest, NullsMissingTagsAndWrongTypes)
{
    // A stored null counts as present: Load returns it and logs nothing, but LoadList has no list
    // to walk and raises. A missing tag differs in both ways, as LoadList then returns null and
    // logs one error.
    data->Set(S("null"), nullptr);
    EXPECT_TRUE(data->TagExists(S("null")));
    EXPECT_EQ(data->Load<Ref<System::String>>(S("null")).Get(), nullptr);
    EXPECT_EQ(RaisedBy([&] { data->LoadList<Ref<System::String>>(S("null")); }), "System.NullReferenceException");
    EXPECT_TRUE(TheWorld().errors.empty());

    EXPECT_FALSE(data->TagExists(S("missing")));
    EXPECT_EQ(data->LoadList<Ref<System::String>>(S("missing")).Get(), nullptr);
    EXPECT_EQ(TheWorld().errors.size(), 1u);

    // A one-dimensional array where two dimensions are asked for.
    data->Set(S("flat"), Ref<System::Object>(Objects::New(1)));
    EXPECT_EQ(RaisedBy([&] { data->Load2DArray<Ref<System::String>>(S("flat")); }), "System.NullReferenceException");

    // The outer list has the expected type, so the failure comes from converting its element. The
    // message must name both the type found and the type asked for.
    auto list = SaveKitLoadedData::Objects::New();
    list->Add(Obj("text"));
    data->Set(S("list"), Ref<System::Object>(list));
    std::string message;
    EXPECT_EQ(RaisedBy([&] { data->LoadList<Ref<SaveKitLoadedData>>(S("list")); }, &message), "System.InvalidCastException");
    EXPECT_NE(message.find("System.String"), std::string::npos) << message;
    EXPECT_NE(message.find("SaveKitLoadedData"), std::string::npos) << message;
}

class SaveKitSheetTest : public SaveKitTest
{
protected:
    Ref<SaveKitSpreadsheet> sheet = cilnat::NewObject<SaveKitSpreadsheet>();
    // Saves on every call and returns the whole file as raw bytes, so line breaks are compared
    // exactly. Calling it twice therefore writes twice, which the append test relies on.
    std::string Saved(const char* file)
    {
        sheet->Save(S(file));
        const std::vector<uint8_t> bytes = ReadFile(P() + "/" + file);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(SaveKitSheetTest, CellsAreSeparatedAndEscaped)
{
    struct SheetCase
    {
        const char* cell;
        const char* saved;
    };
    // Cell (2, 1) is column 2 of row 1, so each text starts with the line break of the empty row 0
    // and two commas for the empty columns 0 and 1. Quotes are doubled in every case, but the cell
    // is wrapped in quotes only when it holds a comma or a line break: say "hi" stays unwrapped,
    // while q", becomes "q"",".
    const SheetCase cases[] = {
        {"x", "\n,,x\n"},
        {"say \"hi\"", "\n,,say \"\"hi\"\"\n"},
        {"a,b\nc", "\n,,\"a,b\nc\"\n"},
        {"q\",", "\n,,\"q\"\",\"\n"},
    };
    for (const SheetCase& c : cases)
    {
        // A new sheet for each case, though the file name stays the same: the match also shows
        // that a save without append replaces the earlier content.
        sheet = cilnat::NewObject<SaveKitSpreadsheet>();
        sheet->SetCell(2, 1, Ref<System::Object>(S(c.cell)));
        EXPECT_EQ(Saved("sheet.csv"), c.saved) << c.cell;
    }
}

TEST_F(SaveKitSheetTest, CellsReadBackAndAppendingKeepsBothTables)
{
    sheet->SetCell(0, 0, Ref<System::Object>(S("a")));
    sheet->SetCell(1, 2, cilnat::Box<int32_t>(7));
    EXPECT_EQ(Utf8(sheet->GetCell(0, 0)), "a");
    EXPECT_EQ(Utf8(sheet->GetCell(1, 2)), "7");
    // Setting column 1 of row 2 fills column 0 of that row with an empty text, so it reads as "".
    // A column past the row's last cell, a row with no cells and a row past the last one all read
    // as null.
    EXPECT_EQ(Utf8(sheet->GetCell(0, 2)), "");
    EXPECT_EQ(sheet->GetCell(2, 2).Get(), nullptr);
    EXPECT_EQ(sheet->GetCell(0, 1).Get(), nullptr);
    EXPECT_EQ(sheet->GetCell(0, 3).Get(), nullptr);
    // The debugging text: quoted cells per row, the empty row by its own text.
    EXPECT_EQ(Utf8(sheet->ToString()), std::string("[\"a\"]\n") + savekit::text::kSheetEmptyRow + "\n[\"\",\"7\"]");

    // The first save creates the file and the second adds the whole table after it, so the
    // expected text is "a\n\n,7\n" twice over.
    sheet->append = true;
    Saved("twice.csv");
    EXPECT_EQ(Saved("twice.csv"), "a\n\n,7\na\n\n,7\n");
}
} // namespace
} // namespace SaveKitTests
