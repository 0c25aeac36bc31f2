// The script message cache: script types, the message table and its parameter checks, and
// the registry's sharing and release of records.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptTestClasses.h"
#include "ScriptingTestSupport.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScriptCache.h"

namespace
{
// Owns one count on a record that comes straight from BuildMonoScriptCache and gives it back when
// the scope ends. Use it as a local and do not copy it: the implicit copy would hold the same
// pointer and release the one count twice.
struct BuiltCache
{
    // The order argument of 0 means none was given, so the record takes the order of its class.
    explicit BuiltCache(ScriptingClassPtr klass) : cache(BuildMonoScriptCache(klass, nullptr, 0)) {}
    ~BuiltCache() { cache->Release(); }
    MonoScriptCache* operator->() const { return cache; }
    MonoScriptCache* cache;
};
} // namespace

TEST(MonoScriptCache, ScriptTypesOfTheBuild)
{
    // One row for each outcome, with null as a row of its own: a script without a class still gets
    // a record, of type kScriptTypeNothingAssigned.
    const struct
    {
        ScriptingClassPtr klass;
        int32_t type;
    } cases[] = {
        {ScriptClass("Recorder"), kScriptTypeMonoBehaviour},
        {ScriptClass("Settings"), kScriptTypeScriptableObject},
        {ScriptClass("PlainClass"), kScriptTypeClassNotDerived},
        {ScriptClass("AbstractScript"), kScriptTypeClassIsAbstract},
        {ScriptClass("GenericScript`1"), kScriptTypeClassIsGeneric},
        {nullptr, kScriptTypeNothingAssigned},
    };
    for (const auto& c : cases)
    {
        BuiltCache cache(c.klass);
        EXPECT_EQ(cache->scriptType, c.type) << (c.klass != nullptr ? ScriptingClassGetName(c.klass) : "null");
        // The key is the complement of the class pointer, widened to 64 bits before it is
        // inverted. A class at 0x1000 gives 0xFFFFFFFFFFFFEFFF, and the null class gives all ones,
        // not zero.
        EXPECT_EQ(cache->classKey, ~uint64_t(reinterpret_cast<uintptr_t>(c.klass)));
        // A freshly built record carries exactly the count of its builder, which BuiltCache
        // releases.
        EXPECT_EQ(cache->refCount.load(), 1);
        // Only valid scripts get a table.
        EXPECT_EQ(cache->methods.empty(), !IsValidScriptType(c.type));
    }
}

TEST(MonoScriptCache, MessageSlotsAndRejectedMethods)
{
    // Opened before the first build, so that the check after the inner scope proves that Recorder
    // logs nothing. The entries of the later builds then collect in the same capture.
    LogEntryCapture capture;
    {
        BuiltCache recorder(ScriptClass("Recorder"));
        for (int slot : {kScriptMessageUpdate, kScriptMessageLateUpdate, kScriptMessageFixedUpdate, kScriptMessageAwake,
                         kScriptMessagePlainStart, kScriptMessageEnable, kScriptMessageDisable, kScriptMessageStart,
                         kScriptMessageMain, kScriptMessagePlainMain, kScriptMessageDestroy})
            EXPECT_NE(recorder->GetMethod(slot), nullptr) << slot;
        // A message the class does not implement leaves a null slot and logs nothing.
        EXPECT_EQ(recorder->GetMethod(kScriptMessageGUI), nullptr);
        // The table has a fixed part of kScriptMessageEngineBase slots, followed by one slot for
        // each registered engine message. The slot of an engine message is therefore the base plus
        // its messageID.
        EXPECT_EQ(recorder->methods.size(), size_t(kScriptMessageEngineBase) + MessageIdentifier::GetRegisteredMessages().size());
    }
    EXPECT_TRUE(capture.Entries().empty());

    BuiltCache badUpdate(ScriptClass("BadUpdate"));
    EXPECT_EQ(badUpdate->GetMethod(kScriptMessageUpdate), nullptr);
    // Start may be a coroutine: it then fills kScriptMessageStart but not
    // kScriptMessagePlainStart, and the expected log has no entry for this class. Update has no
    // such second form, so a coroutine Update is rejected with an error.
    BuiltCache coroutineStart(ScriptClass("CoroutineStart"));
    EXPECT_EQ(coroutineStart->GetMethod(kScriptMessagePlainStart), nullptr);
    EXPECT_NE(coroutineStart->GetMethod(kScriptMessageStart), nullptr);
    BuiltCache coroutineUpdate(ScriptClass("CoroutineUpdate"));
    EXPECT_EQ(coroutineUpdate->GetMethod(kScriptMessageUpdate), nullptr);
    BuiltCache oneParamImage(ScriptClass("OneParamImage"));
    EXPECT_EQ(oneParamImage->GetMethod(kScriptMessageRenderImage), nullptr);
    BuiltCache textureImage(ScriptClass("TextureImage"));
    EXPECT_EQ(textureImage->GetMethod(kScriptMessageRenderImage), nullptr);

    // The entries stand in the order of the builds above, so a new rejected class needs its text
    // at the matching place.
    const std::vector<std::string> expected = {
        "Script error (BadUpdate): Update() can not take parameters.",
        "Script error (CoroutineUpdate): Update() can not be a coroutine.",
        "Script error (OneParamImage): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored.",
        "Script error(TextureImage): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
        "RenderTexture.\nThe function will be ignored.",
    };
    const auto& entries = capture.Entries();
    // Must stop the test on a mismatch, because the loop indexes the captured entries by the
    // expected size.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(entries[i].message, expected[i]);
        EXPECT_EQ(entries[i].file, "MonoScriptCache");
        EXPECT_EQ(entries[i].mode, kLogError);
    }
}

TEST(MonoScriptCache, DerivedMethodsHideBaseOnesAndStaticsAreIgnored)
{
    BuiltCache derived(ScriptClass("DerivedAwake"));
    ASSERT_NE(derived->GetMethod(kScriptMessageAwake), nullptr);
    // A filled slot alone would not tell the two Awake methods apart, so the class that declares
    // the method is compared.
    EXPECT_EQ(ScriptingMethodGetClass(derived->GetMethod(kScriptMessageAwake)), ScriptClass("DerivedAwake"));
    EXPECT_EQ(derived->GetMethod(kScriptMessageUpdate), nullptr) << "a static Update is no message";
}

TEST(MonoScriptCache, EngineMessageParameters)
{
    // Covers both builds. ObjectMessage must add nothing, since the list below holds only the
    // three rejections of MessageParameters.
    LogEntryCapture capture;
    BuiltCache accepted(ScriptClass("ObjectMessage"));
    EXPECT_NE(accepted->GetMethod(kScriptMessageEngineBase + kOnTestWidgetMessage.messageID), nullptr)
        << "System.Object takes any message argument";

    BuiltCache rules(ScriptClass("MessageParameters"));
    // Maps a message to its slot in the second part of the table, which starts at
    // kScriptMessageEngineBase.
    auto slot = [&](const MessageIdentifier& m) { return rules->GetMethod(kScriptMessageEngineBase + m.messageID); };
    EXPECT_NE(slot(kOnTestWidgetMessage), nullptr) << "a base class of the message's engine class";
    EXPECT_NE(slot(kOnTestScriptObject), nullptr) << "the script-object type takes any class";
    EXPECT_EQ(slot(kOnTestNoParameter), nullptr);
    EXPECT_EQ(slot(kOnTestIntMessage), nullptr);
    EXPECT_EQ(slot(kOnTestTwoParameters), nullptr);
    std::vector<std::string> messages;
    for (const auto& e : capture.Entries())
        messages.push_back(e.message);
    // Sorting keeps the test independent of the order in which the messages are checked. The
    // expected texts must be in sorted order too: Int, No, Two.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Script error: OnTestIntMessage\nThis message parameter has to be of type: int\nThe message will be ignored.",
                            "Script error: OnTestNoParameter\nThe message may not have any parameters.\nThe message will be ignored.",
                            "Script error: OnTestTwoParameters\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
                        }));
    for (const auto& e : capture.Entries())
        EXPECT_EQ(e.file, "MonoScriptCache");
}

TEST(MonoScriptCache, OnLevelWasLoadedWarnsAndKeepsItsSlot)
{
    LogEntryCapture capture;
    BuiltCache cache(ScriptClass("LevelLoaded"));
    // A deprecated message is still delivered: it gets a warning, where a method with wrong
    // parameters gets an error and a null slot.
    EXPECT_NE(cache->GetMethod(kScriptMessageEngineBase + kOnLevelWasLoaded.messageID), nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, std::string("OnLevelWasLoaded was found on LevelLoaded\n") + kOnLevelWasLoadedDeprecation);
    EXPECT_EQ(capture.Entries()[0].mode, kLogWarning);
    EXPECT_EQ(capture.Entries()[0].file, "MonoScriptCache");
}

TEST(MonoScriptCache, ExecutionOrderComesFromTheClassUnlessGiven)
{
    BuiltCache early(ScriptClass("EarlyScript"));
    EXPECT_EQ(early->executionOrder, -5);
    // Kept as a plain pointer, so the Release at the end has to match the count that the build
    // handed out. The 12 given here wins over the -5 of the class.
    MonoScriptCache* given = BuildMonoScriptCache(ScriptClass("EarlyScript"), nullptr, 12);
    EXPECT_EQ(given->executionOrder, 12);
    given->Release();
}

TEST(MonoScriptCache, ModuleSlotsAreRegisteredByName)
{
    // Static because the checker is passed as a plain function: a lambda that captured a local
    // could not be converted to one. It keeps its value between runs in one process, hence the
    // reset on the next line.
    static int checks;
    checks = 0;
    // What the checker returns goes into the slot. This one returns the method unchanged, so slot
    // 22 ends up with the same method as the built-in Awake slot, although both were found by one
    // name.
    ASSERT_TRUE(RegisterScriptMessage(22, [](ScriptingMethodPtr method, ScriptingClassPtr, Object*) {
        ++checks;
        return method;
    }, "Awake"));
    EXPECT_FALSE(RegisterScriptMessage(3, nullptr, "Awake")) << "only the module slots";
    {
        // Built after the registration, since the checker runs while the table is filled: once for
        // Recorder's single Awake. The scope releases the record before the messages are
        // unregistered.
        BuiltCache cache(ScriptClass("Recorder"));
        EXPECT_EQ(cache->GetMethod(22), cache->GetMethod(kScriptMessageAwake));
        EXPECT_EQ(checks, 1);
    }
    // Registrations belong to the process and not to a record, so they are taken back here for the
    // tests that follow.
    UnregisterScriptMessages();
    EXPECT_EQ(GetScriptMessageName(22), nullptr);
}

TEST(MonoScriptCache, RegistrySharesRecordsAndReleasesThemWhenOnlyItHoldsThem)
{
    MonoManager* manager = LoadedMonoManager();
    // The manager is shared and may already hold records of other classes, so the counts below are
    // relative to this one.
    const size_t before = manager->GetScriptCacheCount();
    ScriptingClassPtr klass = ScriptClass("Receiver");
    // Hands out the record without a count for the caller: it starts at the registry's 1, and each
    // holder has to call Retain itself.
    MonoScriptCache* first = FindOrCreateScriptCache(klass, nullptr, 0);
    first->Retain();
    EXPECT_EQ(first->refCount.load(), 2) << "the registry's count and the holder's";
    MonoScriptCache* second = FindOrCreateScriptCache(klass, nullptr, 3);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->executionOrder, 3) << "a non-zero order overwrites";
    second->Retain();
    EXPECT_EQ(manager->GetScriptCacheCount(), before + 1);
    // The count goes from 3 to 2, the registry and the second holder.
    first->Release();
    EXPECT_EQ(manager->GetScriptCacheCount(), before + 1) << "another holder remains";
    // The count falls to the registry's own, and the registry then drops the record. Neither
    // pointer may be used after this line.
    second->Release();
    EXPECT_EQ(manager->GetScriptCacheCount(), before) << "only the registry held it";
}

TEST(MonoScriptCache, LoadErrorTexts)
{
    EXPECT_EQ(FormatScriptLoadError(kScriptTypeClassIsAbstract, "A.B"), "The class named 'A.B' is abstract. The script class can't be abstract!");
    // An empty class name is shown as 'Unknown'.
    EXPECT_EQ(FormatScriptLoadError(kScriptTypeClassNotDerived, ""),
              "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!");
    EXPECT_EQ(FormatScriptLoadError(kScriptTypeClassIsGeneric, "G"), "The class named 'G' is generic. Generic MonoBehaviours are not supported!");
    // The text for a missing script leaves the given name out, and a valid script type below
    // yields an empty text.
    EXPECT_EQ(FormatScriptLoadError(kScriptTypeNothingAssigned, "X"), "The referenced script on this Behaviour is missing!");
    EXPECT_EQ(FormatScriptLoadError(kScriptTypeMonoBehaviour, "X"), "");
}
