// The static entry points over the test's persistent folder: typed saves and loads, every
// collection form, raw data, untyped loads and the tag index a cached file keeps.
#include <cstdio>
#include <functional>
#include <map>

#include "SaveKitTestWorld.h"
#include "cilnat/System/IO/FileStream.h"
#include "cilnat/System/Reflection.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/cache/SaveKitTagCache.h"
#include "savekit/io/SaveKitLoadedDataTyped.h"
#include "savekit/io/SaveKitWriterTyped.h"
#include "savekit/settings/SaveKitSettings.h"

namespace SaveKitTests
{
namespace
{
using savekit::SaveKit;
using savekit::SaveKitSettings;
namespace G = System::Collections::Generic;

// Tests here tell two kinds of failure apart: those the kit records in TheWorld().errors, read
// through ErrorMentions, and those it raises, whose type name RaisedBy returns.
class SaveKitApiTest : public SaveKitTest
{
protected:
    // Keeps the order GetTags gives, because the tests compare it with the order of the records.
    static std::vector<std::string> Tags(const std::string& identifier)
    {
        std::vector<std::string> tags;
        for (const Ref<System::String>& tag : *SaveKit::GetTags(S(identifier)))
            tags.push_back(Utf8(tag));
        return tags;
    }
    // Matches part of a message, so tests depend on the type named in it and not on its wording.
    static bool ErrorMentions(const std::string& word)
    {
        for (const std::string& e : TheWorld().errors)
            if (e.find(word) != std::string::npos)
                return true;
        return false;
    }
};

using Strings = std::vector<std::string>;

// Saving x, y and then n lists them as n, y, x, so a new tag goes in front of the older ones.
TEST_F(SaveKitApiTest, TypedSaveKeepsOneRecordPerTagNewestFirst)
{
    SaveKit::Save<int32_t>(1, S("f.sav?tag=x"));
    SaveKit::Save<int32_t>(2, S("f.sav?tag=y"));
    SaveKit::Save<int32_t>(3, S("f.sav?tag=n"));
    EXPECT_EQ(Tags("f.sav"), (Strings{"n", "y", "x"}));

    // Saving over n twice must replace its record; a second one would show up as another "n" in
    // the list.
    SaveKit::Save<int32_t>(4, S("f.sav?tag=n"));
    SaveKit::Save<int32_t>(5, S("f.sav?tag=n"));
    EXPECT_EQ(Tags("f.sav"), (Strings{"n", "y", "x"}));
    EXPECT_EQ(SaveKit::Load<int32_t>(S("f.sav?tag=n")), 5);
    EXPECT_EQ(SaveKit::Load<int32_t>(S("f.sav?tag=x")), 1);
    EXPECT_TRUE(TheWorld().errors.empty());
}

// The call's identifier supplies both file and tag here, and the template must come out unaltered,
// or the second save would start from what the first one left in it.
TEST_F(SaveKitApiTest, SettingsTemplateServesManyCallsUnchanged)
{
    Ref<SaveKitSettings> base = cilnat::NewObject<SaveKitSettings>(S("base.sav?tag=t"));
    SaveKit::Save<int32_t>(7, S("g.sav?tag=a"), base);
    SaveKit::Save<int32_t>(8, S("g.sav?tag=b"), base);
    EXPECT_EQ(Utf8(base->identifier.rawIdentifier), "base.sav?tag=t");
    EXPECT_EQ(Utf8(base->GetTag()), "t");
    EXPECT_EQ(Tags("g.sav"), (Strings{"b", "a"}));
    EXPECT_EQ(SaveKit::Load<int32_t>(S("g.sav?tag=a"), base), 7);
    // No file under the template's own name shows that its path was not used.
    EXPECT_FALSE(FileExists(P() + "/base.sav"));
}

// A tag missing from the identifier comes from the template if one is given and is empty
// otherwise, so the two saves leave two records in h.sav. The template lends only its tag: the
// file is still the one the call names.
TEST_F(SaveKitApiTest, IdentifierWithoutTagUsesEmptyTagOrTheTemplatesTag)
{
    Ref<SaveKitSettings> tagged = cilnat::NewObject<SaveKitSettings>(S("other.sav?tag=t"));
    SaveKit::Save<float>(1.5f, S("h.sav"));
    SaveKit::Save<float>(2.5f, S("h.sav"), tagged);
    EXPECT_EQ(Tags("h.sav"), (Strings{"t", ""}));
    EXPECT_EQ(SaveKit::Load<float>(S("h.sav")), 1.5f);
    EXPECT_EQ(SaveKit::Load<float>(S("h.sav"), tagged), 2.5f);
    // Naming the tag outright reaches the record that was saved through the template.
    EXPECT_EQ(SaveKit::Load<float>(S("h.sav?tag=t")), 2.5f);
}

// The failing save reports an error and returns without raising, and the value stored before stays
// readable.
TEST_F(SaveKitApiTest, ValueWithoutSerializerKeepsTheEarlierRecord)
{
    SaveKit::Save<int32_t>(9, S("s.sav?tag=v"));
    const std::vector<uint8_t> before = ReadFile(P() + "/s.sav");
    // The kit has no serializer for its own settings objects; a value is looked up, and
    // named in the error, by its run-time type, however it is declared.
    Ref<SaveKitSettings> unsaveable = cilnat::NewObject<SaveKitSettings>();
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"declared as itself", [&] { SaveKit::Save(unsaveable, S("s.sav?tag=v")); }},
        {"declared as an object", [&] { SaveKit::Save(Ref<System::Object>(unsaveable), S("s.sav?tag=v")); }},
    };
    for (const auto& [name, save] : saves)
    {
        SCOPED_TRACE(name);
        // Without this the second case could pass on the error left by the first.
        TheWorld().errors.clear();
        save();
        EXPECT_TRUE(ErrorMentions("SaveKitSettings"));
        // Naming the declared type would show that the lookup had not used the object's own type.
        EXPECT_FALSE(ErrorMentions("System.Object"));
        // Comparing all the bytes catches changes that loading one tag would miss.
        EXPECT_EQ(ReadFile(P() + "/s.sav"), before);
        EXPECT_EQ(SaveKit::Load<int32_t>(S("s.sav?tag=v")), 9);
    }
}

// Run for both buffer modes, with a good record saved first so that there is something the failed
// write could damage.
TEST_F(SaveKitApiTest, RaisingWriteLeavesTheFileAndDisposesTheWriter)
{
    for (int32_t bufferMode : {SaveKitSettings::kWholeBuffer, SaveKitSettings::kStreamed})
    {
        SCOPED_TRACE(bufferMode);
        ResetWorld();
        Ref<SaveKitSettings> settings = cilnat::NewObject<SaveKitSettings>();
        settings->bufferMode = bufferMode;
        SaveKit::Save<int32_t>(1, S("r.sav?tag=a"), settings);
        const std::vector<uint8_t> before = ReadFile(P() + "/r.sav");
        // A default Ref is null; saving it as a list raises, unlike a type without a serializer,
        // which only reports an error.
        Ref<G::List<int32_t>> missing;
        EXPECT_EQ(RaisedBy([&] { SaveKit::Save(missing, S("r.sav?tag=a"), settings); }), "System.NullReferenceException");
        EXPECT_EQ(ReadFile(P() + "/r.sav"), before);
        // A disposed writer holds no file: its temporary one opens unshared (or is gone).
        const std::string temporary = P() + "/r.sav.tmp";
        if (FileExists(temporary))
        {
            // FileShare::None makes the open raise if a handle on the file is still held, and
            // RaisedBy gives "" when nothing was raised. Closing at once keeps the test from
            // holding the file itself.
            EXPECT_EQ(RaisedBy([&] {
                          System::IO::FileStream::New(S(temporary), System::IO::FileMode::Open, System::IO::FileAccess::Read,
                                                      System::IO::FileShare::None, 16)
                              ->Close();
                      }),
                      "");
        }
    }
}

// Settings passed as null are an error, not a request for defaults. Saving, loading, raw access
// and deleting are all tried.
TEST_F(SaveKitApiTest, NullSettingsRaiseBeforeAnythingOpens)
{
    Ref<SaveKitSettings> none;
    const std::function<void()> calls[] = {
        [&] { SaveKit::Save<int32_t>(1, S("n.sav?tag=a"), none); },
        [&] { SaveKit::Load<int32_t>(S("n.sav?tag=a"), none); },
        [&] { SaveKit::LoadList<int32_t>(S("n.sav?tag=a"), none); },
        [&] { SaveKit::SaveRaw(S("x"), S("n.sav"), none); },
        [&] { SaveKit::Delete(S("n.sav"), none); },
        [&] { SaveKit::LoadRaw(S("n.sav"), none); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(RaisedBy(call), "System.NullReferenceException");
    // Had a save opened its file before looking at the settings, one would be left here.
    EXPECT_FALSE(FileExists(P() + "/n.sav"));
}

// All forms go into one file under separate tags, so each load must also pick the right record
// among the others. The checks favour elements that would differ if order or dimensions were mixed
// up.
TEST_F(SaveKitApiTest, EveryCollectionFormRoundTrips)
{
    auto list = G::List<int32_t>::New();
    auto set = G::HashSet<int32_t>::New();
    auto queue = G::Queue<int32_t>::New();
    auto stack = G::Stack<int32_t>::New();
    auto array = cilnat::Array<int32_t>::New(3);
    // The values run from 4 to 6, so v - 4 gives the array slots 0 to 2.
    for (int32_t v : {4, 5, 6})
    {
        list->Add(v);
        set->Add(v);
        queue->Enqueue(v);
        stack->Push(v);
        (*array)[v - 4] = v;
    }
    // Filled in storage order with the last index running fastest. The grid holds 10 to 15, so (1,
    // 2) is slot 1 * 3 + 2 = 5 and holds 15. The cube holds "a" to "d", so (1, 0, 1) is slot 1 * 2
    // + 1 = 3 and holds "d".
    auto grid = cilnat::MultiArray<int32_t, 2>::New({2, 3});
    auto cube = cilnat::MultiArray<Ref<System::String>, 3>::New({2, 1, 2});
    for (int32_t i = 0; i < 6; ++i)
        grid->begin()[i] = 10 + i;
    for (int32_t i = 0; i < 4; ++i)
        cube->begin()[i] = S(std::string(1, char('a' + i)));
    auto dictionary = G::Dictionary<Ref<System::String>, bool>::New();
    dictionary->Add(S("L1"), true);
    dictionary->Add(S("L2"), false);

    SaveKit::Save(S("text"), S("c.sav?tag=single"));
    SaveKit::Save(array, S("c.sav?tag=array"));
    SaveKit::Save(grid, S("c.sav?tag=grid"));
    SaveKit::Save(cube, S("c.sav?tag=cube"));
    SaveKit::Save(dictionary, S("c.sav?tag=dictionary"));
    SaveKit::Save(list, S("c.sav?tag=list"));
    SaveKit::Save(set, S("c.sav?tag=set"));
    SaveKit::Save(queue, S("c.sav?tag=queue"));
    SaveKit::Save(stack, S("c.sav?tag=stack"));
    // The message is built only if the check fails, so errors[0] is not touched while the list is
    // empty.
    ASSERT_TRUE(TheWorld().errors.empty()) << TheWorld().errors[0];

    EXPECT_EQ(Utf8(SaveKit::Load<Ref<System::String>>(S("c.sav?tag=single"))), "text");
    auto loadedArray = SaveKit::LoadArray<int32_t>(S("c.sav?tag=array"));
    EXPECT_EQ(std::vector<int32_t>(loadedArray->begin(), loadedArray->end()), (std::vector<int32_t>{4, 5, 6}));
    auto loadedGrid = SaveKit::Load2DArray<int32_t>(S("c.sav?tag=grid"));
    ASSERT_EQ(loadedGrid->GetLength(0), 2);
    ASSERT_EQ(loadedGrid->GetLength(1), 3);
    EXPECT_EQ((*loadedGrid)(1, 2), 15);
    EXPECT_EQ((*loadedGrid)(0, 1), 11);
    auto loadedCube = SaveKit::Load3DArray<Ref<System::String>>(S("c.sav?tag=cube"));
    ASSERT_EQ(loadedCube->GetLength(2), 2);
    EXPECT_EQ(Utf8((*loadedCube)(1, 0, 1)), "d");
    auto loadedDictionary = SaveKit::LoadDictionary<Ref<System::String>, bool>(S("c.sav?tag=dictionary"));
    ASSERT_EQ(loadedDictionary->Count(), 2);
    // Both start as the opposite of the stored value, so a lookup that reports success without
    // writing its result is caught.
    bool l1 = false, l2 = true;
    EXPECT_TRUE(loadedDictionary->TryGetValue(S("L1"), l1) && loadedDictionary->TryGetValue(S("L2"), l2));
    EXPECT_TRUE(l1);
    EXPECT_FALSE(l2);
    auto loadedList = SaveKit::LoadList<int32_t>(S("c.sav?tag=list"));
    ASSERT_EQ(loadedList->Count(), 3);
    EXPECT_EQ((*loadedList)[2], 6);
    auto loadedSet = SaveKit::LoadHashSet<int32_t>(S("c.sav?tag=set"));
    EXPECT_EQ(loadedSet->Count(), 3);
    EXPECT_TRUE(loadedSet->Contains(5));
    auto loadedQueue = SaveKit::LoadQueue<int32_t>(S("c.sav?tag=queue"));
    ASSERT_EQ(loadedQueue->Count(), 3);
    // The front must be the first value queued; for the stack below, the top must be the last one
    // pushed. A stack rebuilt in reverse would give 4 there instead of 6.
    EXPECT_EQ(loadedQueue->Peek(), 4);
    auto loadedStack = SaveKit::LoadStack<int32_t>(S("c.sav?tag=stack"));
    ASSERT_EQ(loadedStack->Count(), 3);
    EXPECT_EQ(loadedStack->Peek(), 6);
}

TEST_F(SaveKitApiTest, RawDataIsStoredAsGiven)
{
    // The expected text is the file's bytes in hex, separated by spaces, and is empty for a file
    // of no bytes.
    struct RawCase
    {
        const char* name;
        std::function<void()> store;
        const char* file;
        std::string expected;
    };
    const RawCase cases[] = {
        {"empty array", [] { SaveKit::SaveRaw(Bytes::New(0), S("empty.bin")); }, "empty.bin", ""},
        {"two appends to a new file",
         [] {
             // The first append has no file to add to and must create it; the second adds behind
             // it, giving "abcd".
             SaveKit::AppendRaw(S("ab"), S("joined.bin"));
             SaveKit::AppendRaw(S("cd"), S("joined.bin"));
         },
         "joined.bin", "61 62 63 64"},
        {"text as UTF-8", [] { SaveKit::SaveRaw(S("\xc3\xa9"), S("e.txt")); }, "e.txt", "c3 a9"},
        {"a save replaces",
         [] {
             // The second save is shorter than the first, so bytes left over from the old text
             // would show after "01 02".
             SaveKit::SaveRaw(S("long text"), S("r.txt"));
             SaveKit::SaveRaw(MakeBytes({1, 2}), S("r.txt"));
         },
         "r.txt", "01 02"},
    };
    for (const RawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.store();
        const std::string path = P() + "/" + c.file;
        // Tells an empty file from a missing one, which the first case depends on.
        ASSERT_TRUE(FileExists(path));
        // Checked on disk as well as through LoadRaw, so a change made while saving and undone
        // while loading would still be seen.
        EXPECT_EQ(Hex(ReadFile(path)), c.expected);
        EXPECT_EQ(Hex(ToVector(SaveKit::LoadRaw(S(c.file)))), c.expected);
    }
}

// With no type given, a saved int array comes back as an array of objects with each number boxed,
// not as an int array.
TEST_F(SaveKitApiTest, LoadObjectGivesTheStoredFormUntyped)
{
    auto array = cilnat::Array<int32_t>::New(2);
    (*array)[0] = 3;
    (*array)[1] = -4;
    SaveKit::Save(array, S("o.sav?tag=ints"));
    // A tag the file does not hold gives null and raises nothing.
    EXPECT_EQ(SaveKit::LoadObject(S("o.sav?tag=missing")).Get(), nullptr);

    Ref<System::Object> loaded = SaveKit::LoadObject(S("o.sav?tag=ints"));
    auto objects = cilnat::As<cilnat::Array<Ref<System::Object>>>(loaded);
    // If the cast gives null, the message names the class that was really loaded, or says it was
    // null.
    ASSERT_NE(objects.Get(), nullptr) << (loaded.Get() != nullptr ? loaded->GetClass()->fullName : "null");
    ASSERT_EQ(objects->Length(), 2);
    EXPECT_EQ(cilnat::Unbox<int32_t>((*objects)[0]), 3);
    EXPECT_EQ(cilnat::Unbox<int32_t>((*objects)[1]), -4);
}

// Records of different types are loaded together and then asked for by tag and type. They were
// saved as c, b, a, and the newest goes in front, which gives the order a, b, c.
TEST_F(SaveKitApiTest, LoadAllGivesEveryRecordByTag)
{
    SaveKit::Save<int32_t>(3, S("all.sav?tag=c"));
    SaveKit::Save(S("bee"), S("all.sav?tag=b"));
    auto list = G::List<Ref<System::String>>::New();
    list->Add(S("x"));
    SaveKit::Save(list, S("all.sav?tag=a"));
    Ref<savekit::SaveKitLoadedData> all = SaveKit::LoadAll(S("all.sav"));
    std::vector<std::string> tags;
    for (const Ref<System::String>& tag : *all->GetTags())
        tags.push_back(Utf8(tag));
    EXPECT_EQ(tags, (Strings{"a", "b", "c"}));
    EXPECT_EQ(all->Load<int32_t>(S("c")), 3);
    EXPECT_EQ(Utf8(all->Load<Ref<System::String>>(S("b"))), "bee");
    EXPECT_EQ(Utf8((*all->LoadList<Ref<System::String>>(S("a")))[0]), "x");

    // Two records of one tag in one stream: the later one's value, in the first one's place.
    Ref<savekit::SaveKitWriter> writer = savekit::SaveKitWriter::Create(S("twice.sav"));
    // Going through one writer puts a second "d" into the stream, where separate saves would have
    // replaced the first.
    writer->Write<int32_t>(1, S("d"));
    writer->Write<int32_t>(2, S("e"));
    writer->Write<int32_t>(3, S("d"));
    writer->Commit(false);
    writer->Dispose();
    Ref<savekit::SaveKitLoadedData> twice = SaveKit::LoadAll(S("twice.sav"));
    // Three records give two tags: "d" keeps its first place but takes the later value, 3.
    ASSERT_EQ(twice->GetTags()->Length(), 2);
    EXPECT_EQ(Utf8((*twice->GetTags())[0]), "d");
    EXPECT_EQ(twice->Load<int32_t>(S("d")), 3);
}

// Proves the index is used by damaging the file so that only a reader with an index can still get
// to b.
TEST_F(SaveKitApiTest, CachedFileIsReadThroughItsTagIndex)
{
    SaveKit::Save<int32_t>(1, S("k.sav?tag=b"));
    SaveKit::Save<int32_t>(2, S("k.sav?tag=a"));   // stream order: a, b
    SaveKit::CacheFile(S("k.sav"));
    Ref<savekit::SaveKitFileTagIndex> index = savekit::SaveKitTagCache::Get(S(P() + "/k.sav"));
    ASSERT_NE(index.Get(), nullptr);
    EXPECT_EQ(index->entries->Count(), 2);

    // Record a damaged in place: a linear scan fails on it, the index seeks past it to b.
    std::vector<uint8_t> bytes = ReadFile(P() + "/k.sav");
    // The four bytes, read low byte first, make 0x7fffffff, or 2147483647, far beyond the end of
    // this small file. They are overwritten in place, so b's record does not move and its indexed
    // position still holds.
    bytes[3] = 0xff;   // a's record length
    bytes[4] = 0xff;
    bytes[5] = 0xff;
    bytes[6] = 0x7f;
    WriteFile(P() + "/k.sav", bytes);
    EXPECT_EQ(SaveKit::Load<int32_t>(S("k.sav?tag=b")), 1);
    // The same load now fails, which shows that the damage is real and that the index carried the
    // load above.
    savekit::SaveKitTagCache::Remove(S(P() + "/k.sav"));
    EXPECT_EQ(RaisedBy([] { SaveKit::Load<int32_t>(S("k.sav?tag=b")); }), "SaveKitFormatException");
}

// Whatever replaces the bytes of a cached file, reads by tag give what the file now holds.
TEST_F(SaveKitApiTest, ACachedFileReadsWhatItHoldsAfterItChanges)
{
    // The change gets both file names as arguments because a plain function pointer can hold only
    // a lambda that captures nothing. The expected map lists the tags to read afterwards, not
    // those that should be gone.
    struct Case
    {
        const char* name;
        void (*change)(const std::string& file, const std::string& other);
        std::map<std::string, int32_t> expected;
    };
    // The changes make an index taken earlier wrong in different ways. The longer tag changes the
    // size of a's record, which lies before b; the other save has another record in front; and the
    // save after a removal leaves a file with b alone.
    const Case cases[] = {
        {"a tag renamed to a longer one",
         [](const std::string& f, const std::string&) { SaveKit::Rename(S(f + "?tag=a"), S(f + "?tag=longer")); },
         {{"longer", 2}, {"b", 1}}},
        {"the raw bytes of another save",
         [](const std::string& f, const std::string& o) { SaveKit::SaveRaw(SaveKit::LoadRaw(S(o)), S(f)); },
         {{"a", 40}, {"b", 30}}},
        {"a typed save after the file went",
         [](const std::string& f, const std::string&) {
             // Deletes the file without going through the kit, so the save that follows meets an
             // index for a file that is gone.
             std::remove((P() + "/" + f).c_str());
             SaveKit::Save<int32_t>(7, S(f + "?tag=b"));
         },
         {{"b", 7}}},
        {"the file replaced from outside the kit",
         [](const std::string& f, const std::string& o) { WriteFile(P() + "/" + f, ReadFile(P() + "/" + o)); },
         {{"a", 40}, {"b", 30}}},
        {"another save moved onto the path",
         [](const std::string& f, const std::string& o) {
             std::remove((P() + "/" + f).c_str());
             SaveKit::Rename(S(o), S(f));
         },
         {{"a", 40}, {"b", 30}}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own pair of files, so an index cached by one cannot affect the next.
        // The counter goes up only once both names are made.
        const std::string file = "cached" + std::to_string(n) + ".sav";
        const std::string other = "other" + std::to_string(n++) + ".sav";
        SaveKit::Save<int32_t>(1, S(file + "?tag=b"));
        SaveKit::Save<int32_t>(2, S(file + "?tag=a"));   // stream order: a, b
        SaveKit::Save<int32_t>(30, S(other + "?tag=b"));
        SaveKit::Save<int32_t>(40, S(other + "?tag=a"));
        // This extra record goes in front and shifts a and b, so positions indexed in the cached
        // file do not fit this one.
        SaveKit::Save<int32_t>(50, S(other + "?tag=first"));   // stream order: first, a, b
        // Must come before the change, since the test is about an index built from the old bytes.
        SaveKit::CacheFile(S(file));
        c.change(file, other);
        for (const auto& [tag, value] : c.expected)
        {
            // No save here uses -1, so a load that raises leaves a value that cannot pass for a
            // stored one.
            int32_t loaded = -1;
            EXPECT_EQ(RaisedBy([&] { loaded = SaveKit::Load<int32_t>(S(file + "?tag=" + tag)); }), "") << tag;
            EXPECT_EQ(loaded, value) << tag;
        }
        EXPECT_TRUE(TheWorld().errors.empty());
    }
}
} // namespace
} // namespace SaveKitTests
