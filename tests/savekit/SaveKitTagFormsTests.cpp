// The forms that take the tag from the settings (the writer's record start and rename, the
// reader's existence test and header check), the reader made from a text and settings, the
// merge from bytes with its commit, the older headers' type codes and names, and damaged
// lengths and counts held to the end of their own record.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SaveKitTestWorld.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/DateTime.h"
#include "cilnat/System/IO/BinaryStreams.h"
#include "cilnat/System/Reflection.h"
#include "savekit/format/SaveKitHeader.h"
#include "savekit/io/SaveKitLoadedData.h"
#include "savekit/io/SaveKitReader.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriter.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using namespace savekit;
namespace G = System::Collections::Generic;
using System::String;
using System::TypeOps;
using Bytes8 = std::vector<uint8_t>;

constexpr const char* kTagFormsFormatError = "SaveKitFormatException";

Ref<SaveKitSettings> TagFormsMemory(const char* tag = "")
{
    Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(SaveKitSettings::kMemory);
    settings->encrypt = false;
    settings->SetTag(S(tag));
    return settings;
}

Ref<SaveKitReader> TagFormsReader(const Bytes8& bytes, Ref<SaveKitSettings> settings)
{
    return cilnat::NewObject<SaveKitReader>(MakeBytes(bytes), settings);
}

template<class T>
Ref<SaveKitTypeSerializer> TagFormsSerializer()
{
    return SaveKitTypeRegistry::GetType(TypeOps::Of<T>());
}

Bytes8 TagFormsBytes(Ref<SaveKitWriter> writer) { return ToVector(writer->storage->GetBytes()); }

// Records of single ints under the tags, in order, as one stream.
Bytes8 TagFormsInts(const std::vector<std::pair<const char*, int32_t>>& records)
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(TagFormsMemory());
    for (const auto& [tag, value] : records)
        writer->Write<int32_t>(value, S(tag));
    return TagFormsBytes(writer);
}

std::vector<std::string> TagFormsTags(const Bytes8& bytes)
{
    std::vector<std::string> tags;
    for (const Ref<String>& tag : *TagFormsReader(bytes, TagFormsMemory())->GetTags())
        tags.push_back(Utf8(tag));
    return tags;
}

const Bytes8 kTagFormsMalformed = {0x7E, 0x01, 0x61, 0xFB, 0xFF, 0xFF, 0xFF, 0x00};

class SaveKitTagFormsTest : public SaveKitTest
{
};
} // namespace

// The older layout's header bytes and the log's names of its types, with the codes that name
// nothing; the bytes without their absent parts read back as the serializers' hashes.
TEST_F(SaveKitTagFormsTest, OlderHeadersTypeCodesAndNames)
{
    Ref<SaveKitTypeSerializer> intSerializer = TagFormsSerializer<int32_t>();
    Ref<SaveKitTypeSerializer> boolSerializer = TagFormsSerializer<bool>();
    Ref<SaveKitTypeSerializer> stringSerializer = TagFormsSerializer<Ref<String>>();
    Ref<SaveKitTypeSerializer> dateSerializer = TagFormsSerializer<System::DateTime>();
    ASSERT_EQ(dateSerializer->typeCode, 255) << "the date serializer has no old code";
    const struct
    {
        const char* name;
        uint8_t code;
        Ref<SaveKitTypeSerializer> value, key;
        const char* bytes;
        const char* description;
    } rows[] = {
        {"single int", 124, intSerializer, nullptr, "7c 02 7c", "System.Int32"},
        {"array of texts", 81, stringSerializer, nullptr, "51 01 7c", "System.String[]"},
        {"dictionary text to bool", 82, boolSerializer, stringSerializer, "52 09 01", "Dictionary<System.String, System.Boolean>"},
        {"list of ints", 83, intSerializer, nullptr, "53 02 7c", "Collection<System.Int32>"},
        {"stack of bools", 86, boolSerializer, nullptr, "56 09 7c", "Collection<System.Boolean>"},
        // Failure rows: parts that are absent or have no old code.
        {"no serializers", 83, nullptr, nullptr, "53 7c 7c", "Collection<unknown type code 124>"},
        {"serializer without an old code", 81, dateSerializer, nullptr, "51 7c 7c", "unknown type code 124[]"},
        {"dictionary without its key", 82, intSerializer, nullptr, "52 02 7c", "Dictionary<unknown type code 124, System.Int32>"},
    };
    for (const auto& row : rows)
    {
        Ref<Bytes> bytes = SaveKitHeader::GetTypeCodeBytes(row.code, row.value, row.key);
        ASSERT_EQ(bytes->Length(), 3) << row.name;
        EXPECT_EQ(Hex(ToVector(bytes)), row.bytes) << row.name;
        EXPECT_EQ(Utf8(SaveKitHeader::GetTypeDescription((*bytes)[0], (*bytes)[1], (*bytes)[2])), row.description) << row.name;
        if (row.value.Get() == nullptr || row.value->typeCode == 255 || (row.code == 82 && row.key.Get() == nullptr))
            continue;
        // 124 is never written: an older header holds only the parts present.
        Bytes8 header;
        for (uint8_t b : ToVector(bytes))
            if (b != 124)
                header.push_back(b);
        const SaveKitHeader read = TagFormsReader(header, TagFormsMemory())->ReadHeader();
        EXPECT_EQ(read.collectionType, row.code) << row.name;
        EXPECT_EQ(read.valueTypeHash, row.value->hash) << row.name;
        EXPECT_EQ(read.keyTypeHash, row.key.Get() != nullptr ? row.key->hash : 0) << row.name;
    }
    // Codes that name no serializer, and one shared by several (the first registered wins).
    EXPECT_EQ(Utf8(SaveKitHeader::GetTypeDescription(124, 18, 124)), "unknown type code 18");
    EXPECT_EQ(Utf8(SaveKitHeader::GetTypeDescription(82, 2, 200)), "Dictionary<unknown type code 200, System.Int32>");
    EXPECT_EQ(Utf8(SaveKitHeader::GetTypeDescription(124, 32, 124)), "System.Enum");
}

// WriteRecord and RenameTag with the settings' tag give what the forms with the tag give;
// without a value serializer nothing is written, and a missing or malformed stored stream
// leaves the stored file as it was.
TEST_F(SaveKitTagFormsTest, TheWritersSettingsTagForms)
{
    const struct
    {
        const char* name;
        const char* tag;
        bool serializer;
        bool written;
    } recordRows[] = {
        {"tag from the settings", "a", true, true},
        {"empty tag", "", true, true},
        {"no value serializer", "a", false, false},
    };
    for (const auto& row : recordRows)
    {
        const size_t errorsBefore = TheWorld().errors.size();
        Ref<SaveKitWriter> bySettings = SaveKitWriter::Create(TagFormsMemory(row.tag));
        Ref<SaveKitWriter> byTag = SaveKitWriter::Create(TagFormsMemory("other"));
        Ref<SaveKitTypeSerializer> serializer = row.serializer ? TagFormsSerializer<int32_t>() : nullptr;
        EXPECT_EQ(bySettings->WriteRecord(124, serializer, nullptr), row.written) << row.name;
        EXPECT_EQ(byTag->WriteRecord(S(row.tag), 124, serializer, nullptr), row.written) << row.name;
        for (Ref<SaveKitWriter> writer : {bySettings, byTag})
            if (row.written)
            {
                writer->binaryWriter->Write(int32_t(5));
                EXPECT_TRUE(writer->FinishRecord(S(row.tag))) << row.name;
            }
        EXPECT_EQ(TagFormsBytes(bySettings), TagFormsBytes(byTag)) << row.name;
        if (!row.written)
        {
            EXPECT_TRUE(TagFormsBytes(bySettings).empty()) << row.name;
            EXPECT_EQ(TheWorld().errors.size(), errorsBefore + 2) << row.name;
            continue;
        }
        EXPECT_EQ(TagFormsBytes(bySettings), TagFormsInts({{row.tag, 5}})) << row.name;
        EXPECT_EQ(TagFormsReader(TagFormsBytes(bySettings), TagFormsMemory())->Read<int32_t>(S(row.tag)), 5) << row.name;
    }

    const struct
    {
        const char* name;
        const char* oldTag;
        bool stored;
        bool malformed;
        bool renamed;
        std::vector<std::string> tags;
    } renameRows[] = {
        {"first record", "A", true, false, true, {"Longer", "B"}},
        {"last record", "B", true, false, true, {"A", "Longer"}},
        {"missing tag", "C", true, false, false, {"A", "B"}},
        {"empty tag", "", true, false, false, {"A", "B"}},
        {"malformed stored stream", "A", true, true, false, {}},
        {"nothing stored", "A", false, false, false, {}},
    };
    for (const auto& row : renameRows)
    {
        const std::string path = P() + "/r.sav";
        std::remove(path.c_str());
        if (row.stored)
            WriteFile(path, row.malformed ? kTagFormsMalformed : TagFormsInts({{"A", 1}, {"B", 2}}));
        const Bytes8 before = row.stored ? ReadFile(path) : Bytes8{};
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>(S("r.sav"));
        settings->SetTag(S(row.oldTag));
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
        bool renamed = false;
        const std::string raised = RaisedBy([&] { renamed = writer->RenameTag(S("Longer")); });
        EXPECT_EQ(raised, row.malformed ? kTagFormsFormatError : (row.stored ? "" : "System.IO.FileNotFoundException")) << row.name;
        EXPECT_EQ(renamed, row.renamed) << row.name;
        // As the storage operations do: only a rename is committed, without merging.
        if (renamed)
            writer->Commit(false);
        writer->Dispose();
        if (!row.stored)
        {
            EXPECT_FALSE(FileExists(path)) << row.name;
            continue;
        }
        if (row.renamed)
        {
            EXPECT_EQ(TagFormsTags(ReadFile(path)), row.tags) << row.name;
        }
        else
        {
            EXPECT_EQ(ReadFile(path), before) << row.name;
        }
    }
}

// MergeFromBytes: the records of the bytes that this writer did not write follow its own; with
// the commit they replace the stored data. Malformed bytes raise before the commit, and a writer
// whose merge failed commits nothing afterwards either.
TEST_F(SaveKitTagFormsTest, MergingFromBytesThenCommitting)
{
    const struct
    {
        const char* name;
        Bytes8 merged;
        bool commit;
        const char* raised;
        std::vector<std::string> tags;   // of the stored file afterwards; empty: as it was
    } rows[] = {
        {"merged and committed", TagFormsInts({{"A", 9}, {"C", 4}}), true, "", {"A", "C"}},
        {"empty bytes", {}, true, "", {"A"}},
        {"bytes ending in zeros", [] {
             Bytes8 b = TagFormsInts({{"C", 4}});
             b.insert(b.end(), 3, 0);
             return b;
         }(),
         true, "", {"A", "C"}},
        {"merged, not committed", TagFormsInts({{"C", 4}}), false, "", {}},
        {"malformed bytes", kTagFormsMalformed, true, kTagFormsFormatError, {}},
        {"cut record", [] {
             Bytes8 b = TagFormsInts({{"C", 4}});
             b.pop_back();
             b.pop_back();
             return b;
         }(),
         true, kTagFormsFormatError, {}},
    };
    for (const auto& row : rows)
    {
        const std::string path = P() + "/mf.sav";
        WriteFile(path, TagFormsInts({{"A", 1}, {"B", 2}}));
        const Bytes8 before = ReadFile(path);
        Ref<SaveKitWriter> writer = SaveKitWriter::Create(S("mf.sav"));
        writer->Write<int32_t>(3, S("A"));
        EXPECT_EQ(RaisedBy([&] { writer->MergeFromBytes(MakeBytes(row.merged), row.commit); }), row.raised) << row.name;
        if (row.tags.empty())
        {
            EXPECT_EQ(ReadFile(path), before) << row.name;
        }
        else
        {
            EXPECT_EQ(TagFormsTags(ReadFile(path)), row.tags) << row.name;
            Ref<SaveKitReader> reader = SaveKitReader::Create(S("mf.sav"));
            EXPECT_EQ(reader->Read<int32_t>(S("A")), 3) << row.name;
            reader->Dispose();
        }
        if (*row.raised != '\0')
        {
            // A caller that caught the error and saves anyway stores nothing: the copy is half made.
            const size_t errorsBefore = TheWorld().errors.size();
            writer->Save();
            EXPECT_EQ(ReadFile(path), before) << row.name;
            ASSERT_EQ(TheWorld().errors.size(), errorsBefore + 1) << row.name;
            EXPECT_NE(TheWorld().errors.back().find("nothing was committed"), std::string::npos) << row.name;
        }
        writer->Dispose();
    }
}

// TagExists and ValidateHeader with the settings' tag, and a reader from a text and settings.
TEST_F(SaveKitTagFormsTest, TheReadersSettingsTagForms)
{
    const Bytes8 stream = TagFormsInts({{"A", 1}, {"B", 2}});
    const int64_t headerOfB = int64_t(TagFormsInts({{"A", 1}}).size()) + 7;
    const struct
    {
        const char* name;
        Bytes8 bytes;
        const char* tag;
        bool rewind;
        bool exists;
        int64_t position;   // afterwards
        const char* raised;
    } existsRows[] = {
        {"found, rewound", stream, "B", true, true, 0, ""},
        {"found, left at its header", stream, "B", false, true, headerOfB, ""},
        {"missing, rewound", stream, "C", true, false, 0, ""},
        {"empty tag", stream, "", true, false, 0, ""},
        {"empty stream", {}, "A", true, false, 0, ""},
        {"malformed stream", kTagFormsMalformed, "A", true, false, 0, kTagFormsFormatError},
    };
    for (const auto& row : existsRows)
    {
        Ref<SaveKitReader> reader = TagFormsReader(row.bytes, TagFormsMemory(row.tag));
        bool exists = false;
        EXPECT_EQ(RaisedBy([&] { exists = row.rewind ? reader->TagExists() : reader->TagExists(false); }), row.raised) << row.name;
        EXPECT_EQ(exists, row.exists) << row.name;
        if (*row.raised == '\0')
        {
            EXPECT_EQ(reader->storage->GetPosition(), row.position) << row.name;
        }
        // The same as the form with the tag.
        if (*row.raised == '\0' && row.rewind)
        {
            EXPECT_EQ(TagFormsReader(row.bytes, TagFormsMemory())->TagExists(S(row.tag)), row.exists) << row.name;
        }
    }
    Ref<SaveKitReader> unrewound = TagFormsReader(stream, TagFormsMemory("B"));
    ASSERT_TRUE(unrewound->TagExists(false));
    EXPECT_EQ(unrewound->ReadHeader().valueTypeHash, TagFormsSerializer<int32_t>()->hash);

    const struct
    {
        const char* name;
        const char* tag;
        uint8_t code;
        Ref<SaveKitTypeSerializer> value;
        size_t errors;
        const char* raised;
        const char* logged;
    } validateRows[] = {
        {"as stored", "B", 124, TagFormsSerializer<int32_t>(), 0, "", ""},
        {"a collection asked for", "B", 83, TagFormsSerializer<int32_t>(), 1, "", "a collection was asked for"},
        {"another value type", "A", 124, TagFormsSerializer<Ref<String>>(), 1, "", "value type differs"},
        {"no serializer", "A", 124, nullptr, 1, "", "without a serializer"},
        {"missing tag", "C", 124, TagFormsSerializer<int32_t>(), 1, kTagFormsFormatError, "no record with the tag C"},
    };
    for (const auto& row : validateRows)
    {
        const size_t errorsBefore = TheWorld().errors.size();
        Ref<SaveKitReader> reader = TagFormsReader(stream, TagFormsMemory(row.tag));
        EXPECT_EQ(RaisedBy([&] { reader->ValidateHeader(row.code, row.value, nullptr); }), row.raised) << row.name;
        ASSERT_EQ(TheWorld().errors.size(), errorsBefore + row.errors) << row.name;
        if (row.errors != 0)
        {
            EXPECT_NE(TheWorld().errors.back().find(row.logged), std::string::npos) << row.name << ": " << TheWorld().errors.back();
        }
        if (*row.raised == '\0' && row.value.Get() != nullptr && row.value->hash == TagFormsSerializer<int32_t>()->hash)
        {
            EXPECT_EQ(reader->Read<int32_t>(row.value), std::string(row.tag) == "A" ? 1 : 2) << row.name;
        }
    }
    // Encrypted on the stored header: the reader's settings take it on.
    Ref<SaveKitSettings> encrypting = TagFormsMemory();
    encrypting->encrypt = true;
    encrypting->encryptionPassword = S("pw");
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(encrypting);
    writer->Write<int32_t>(7, S("E"));
    Ref<SaveKitSettings> plain = TagFormsMemory("E");
    plain->encryptionPassword = S("pw");
    Ref<SaveKitReader> reader = TagFormsReader(TagFormsBytes(writer), plain);
    reader->ValidateHeader(124, TagFormsSerializer<int32_t>(), nullptr);
    EXPECT_TRUE(plain->encrypt);
    EXPECT_EQ(reader->Read<int32_t>(TagFormsSerializer<int32_t>()), 7);

    // A reader from a text and settings reads with a clone: the given settings stay as they were.
    WriteFile(P() + "/c.sav", stream);
    Ref<SaveKitSettings> base = cilnat::NewObject<SaveKitSettings>(S("elsewhere.sav"));
    base->encryptionPassword = S("kept");
    Ref<SaveKitReader> cloned = SaveKitReader::Create(S("c.sav?tag=B"), base);
    EXPECT_NE(cloned->settings.Get(), base.Get());
    EXPECT_EQ(Utf8(cloned->settings->GetTag()), "B");
    EXPECT_EQ(Utf8(cloned->settings->encryptionPassword), "kept");
    EXPECT_TRUE(cloned->TagExists());
    EXPECT_EQ(Utf8(base->identifier.filename), "elsewhere");
    EXPECT_EQ(Utf8(base->GetTag()), "");
    cloned->Dispose();
    // Failure rows: no settings, and a file that is not there.
    EXPECT_EQ(RaisedBy([] { SaveKitReader::Create(S("c.sav"), nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { SaveKitReader::Create(S("none.sav"), base); }), "System.IO.FileNotFoundException");
}

namespace
{
// A save's completion table ("Level1" done, "Ending" not) followed by two more records, as the
// game keeps them, the last one long enough that a length reaching past the table still ends
// inside the stream; with the places damage goes.
struct TagFormsCompletion
{
    Bytes8 bytes;
    size_t endingLength = 0;   // the length byte of "Ending"
    size_t count = 0;          // the table's int32 count
};

TagFormsCompletion MakeTagFormsCompletion()
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(TagFormsMemory());
    auto completion = G::Dictionary<Ref<String>, bool>::New();
    completion->Add(S("Level1"), true);
    completion->Add(S("Ending"), false);
    writer->Write(completion, S("completion"));
    TagFormsCompletion out;
    writer->Write<int32_t>(12, S("coins"));
    writer->Write<Ref<String>>(S(std::string(80, 'z')), S("notes"));
    out.bytes = TagFormsBytes(writer);
    const char ending[] = "Ending";
    const auto at = std::search(out.bytes.begin(), out.bytes.end(), ending, ending + 6);
    out.endingLength = size_t(at - out.bytes.begin()) - 1;
    const char level[] = "Level1";
    out.count = size_t(std::search(out.bytes.begin(), out.bytes.end(), level, level + 6) - out.bytes.begin()) - 5;
    return out;
}

void TagFormsPutInt32(Bytes8& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
} // namespace

// Every text length and count is held to the end of its own record: a damaged one that points
// into the next record (or past the stream) is refused, not read from the next record's bytes.
// Damage that ends the body early or late is refused by the check of the record's end; a
// well-formed record passes it.
TEST_F(SaveKitTagFormsTest, DamagedLengthsAndCountsAreHeldToTheirRecord)
{
    const TagFormsCompletion good = MakeTagFormsCompletion();
    ASSERT_EQ(good.bytes[good.endingLength], 6);
    int32_t storedCount = 0;
    std::memcpy(&storedCount, good.bytes.data() + good.count, 4);
    ASSERT_EQ(storedCount, 2);
    const struct
    {
        const char* name;
        size_t at;
        int length;          // a new length byte, or -1
        int64_t count;       // a new count, or INT64_MIN
        bool refusedByRead;  // the typed read alone refuses it
    } rows[] = {
        {"intact", 0, -1, INT64_MIN, false},
        {"text length into the next record", good.endingLength, 32, INT64_MIN, true},
        {"text length far past the record", good.endingLength, 127, INT64_MIN, true},
        {"text length one long, taking the flag", good.endingLength, 7, INT64_MIN, false},
        {"text length one long, taking the terminator", good.endingLength, 8, INT64_MIN, true},
        {"text length short", good.endingLength, 5, INT64_MIN, false},
        {"text length 0", good.endingLength, 0, INT64_MIN, false},
        {"count one more", good.count, -1, 3, true},
        {"count one less", good.count, -1, 1, false},
        {"count negative", good.count, -1, -1, true},
        {"count past the record", good.count, -1, 40, true},
    };
    for (const auto& row : rows)
    {
        Bytes8 bytes = good.bytes;
        if (row.length >= 0)
            bytes[row.at] = uint8_t(row.length);
        if (row.count != INT64_MIN)
            TagFormsPutInt32(bytes, row.at, int32_t(row.count));
        const bool intact = row.length < 0 && row.count == INT64_MIN;
        Ref<SaveKitReader> reader = TagFormsReader(bytes, TagFormsMemory());
        Ref<G::Dictionary<Ref<String>, bool>> read;
        const std::string raised = RaisedBy([&] {
            read = reader->ReadDictionary<Ref<String>, bool>(S("completion"));
            reader->CheckRecordEnd();
        });
        EXPECT_EQ(raised, intact ? "" : kTagFormsFormatError) << row.name;
        if (intact)
        {
            ASSERT_NE(read.Get(), nullptr);
            EXPECT_TRUE(read->ContainsKey(S("Ending")));
            EXPECT_EQ(read->Count(), 2);
        }
        // Without the end check, as any reader of the kit reads.
        const std::string byRead = RaisedBy([&] { TagFormsReader(bytes, TagFormsMemory())->ReadDictionary<Ref<String>, bool>(S("completion")); });
        EXPECT_EQ(byRead, row.refusedByRead ? kTagFormsFormatError : "") << row.name;
        // The whole-stream read refuses the same, and the other record still reads by its tag.
        if (row.refusedByRead)
        {
            EXPECT_EQ(RaisedBy([&] { TagFormsReader(bytes, TagFormsMemory())->ReadAll(); }), kTagFormsFormatError) << row.name;
        }
        EXPECT_EQ(TagFormsReader(bytes, TagFormsMemory())->Read<int32_t>(S("coins")), 12) << row.name;
    }

    // A text value and a counted list of texts, each damaged to reach into the next record.
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(TagFormsMemory());
    writer->Write<Ref<String>>(S("abc"), S("name"));
    auto list = G::List<Ref<String>>::New();
    list->Add(S("x"));
    writer->Write(list, S("list"));
    writer->Write<int32_t>(1, S("after"));
    const Bytes8 texts = TagFormsBytes(writer);
    const char abc[] = "abc";
    const size_t nameLength = size_t(std::search(texts.begin(), texts.end(), abc, abc + 3) - texts.begin()) - 1;
    Bytes8 longName = texts;
    longName[nameLength] = 20;
    EXPECT_EQ(RaisedBy([&] { TagFormsReader(longName, TagFormsMemory())->Read<Ref<String>>(S("name")); }), kTagFormsFormatError);
    Ref<SaveKitReader> scan = TagFormsReader(texts, TagFormsMemory());
    ASSERT_TRUE(scan->ScanToTag(S("list")));
    const size_t countAt = size_t(scan->current.headerStart) + 1 + 1 + 4 + 1;   // code, 255, hash, skipped byte
    Bytes8 longList = texts;
    TagFormsPutInt32(longList, countAt, 2);
    EXPECT_EQ(RaisedBy([&] { TagFormsReader(longList, TagFormsMemory())->ReadList<Ref<String>>(S("list")); }), kTagFormsFormatError);
    EXPECT_EQ(TagFormsReader(longList, TagFormsMemory())->Read<int32_t>(S("after")), 1);
    // A record read exactly to its end passes the check and leaves the stream at the next one.
    Ref<SaveKitReader> whole = TagFormsReader(texts, TagFormsMemory());
    EXPECT_EQ(Utf8(whole->Read<Ref<String>>(S("name"))), "abc");
    whole->CheckRecordEnd();
    EXPECT_EQ(whole->storage->GetPosition(), whole->current.nextRecord);
}
} // namespace SaveKitTests
