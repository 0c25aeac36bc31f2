// Audio clips, sources and settings, and the audio extension manager, over recording natives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../ApiTestSupport.h"
#include "ModuleNatives.h"
#include "api/audio/AudioExtensionManager.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSettings.h"

using namespace ModuleTests;
using namespace TolvaEngine;
using ApiTests::CatchManaged;
using ApiTests::ClassNameOf;

namespace
{
using Manager = AudioExtensionManager;

class AudioModule : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetNatives();
        ResetManager();
    }
    // The manager's lists are static, so they are emptied after the test too and do not carry its
    // sources and extensions into whatever runs next.
    void TearDown() override { ResetManager(); }

    // All of this is static state of the manager. Tests that loop over cases call it again for
    // each case, because entries or listed extensions left from one case would change the counts
    // of the next.
    static void ResetManager()
    {
        Manager::m_ListenerSpatializerExtensionTypes.Get()->Clear();
        Manager::m_SourceSpatializerExtensionTypes.Get()->Clear();
        Manager::m_SourceAmbisonicDecoderExtensionTypes.Get()->Clear();
        Manager::m_SourceExtensionsToUpdate.Get()->Clear();
        // The index refers to a slot of the list emptied above, so it goes back to the start with
        // it.
        Manager::m_NextStopIndex = 0;
        Manager::m_BuiltinDefinitionsRegistered = false;
        // The id 0 stands for no name; the tests compare with it to see that no plug-in or
        // extension name was found.
        Manager::m_SpatializerName = PropertyName(0);
        Manager::m_SpatializerExtensionName = PropertyName(0);
        Manager::m_ListenerSpatializerExtensionName = PropertyName(0);
    }

    // n listed extensions, each on its own source; playing says which sources still play.
    static std::vector<Ref<RecordingSourceExtension>> ListExtensions(int n, bool playing)
    {
        std::vector<Ref<RecordingSourceExtension>> extensions;
        for (int i = 0; i < n; ++i)
        {
            Ref<AudioSource> source = Live<AudioSource>();
            // The playing state is looked up by the address of the source, so each source made
            // here needs an entry of its own.
            ModuleState().playing[source.Get()] = playing;
            Ref<RecordingSourceExtension> extension = Live<RecordingSourceExtension>();
            // The tag equals the position in the list at first, and it is the number the recorded
            // calls end in: "OnSourceStop 2" is the third extension.
            extension->tag = i;
            extension->set_audioSource(source);
            Manager::ListForUpdate(extension);
            extensions.push_back(extension);
        }
        // The returned references let a test read an extension's index after the manager has
        // dropped it from the list.
        return extensions;
    }

    static int32_t Listed() { return Manager::m_SourceExtensionsToUpdate.Get()->Count(); }

    // Gives the matching calls in the order they were recorded. Searching backwards from position
    // 0 can match at the start of the text alone, so this is a prefix test. A short prefix takes
    // in longer names: "OnUpdate" also finds "OnUpdate listener".
    static std::vector<std::string> CallsStarting(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
};

// Where a test extension class lives.
Ref<AudioExtensionTypeRef> TestTypeRef(const char* typeName)
{
    Ref<AudioExtensionTypeRef> type = cilnat::NewObject<AudioExtensionTypeRef>();
    type->nameSpace = Str("ModuleTests");
    type->typeName = Str(typeName);
    type->assemblyName = Str("ModuleTests");
    return type;
}

Ref<SpatializerExtensionEntry> SpatializerEntry(const char* plugin, Ref<AudioExtensionTypeRef> type)
{
    // The entry is found by its plug-in name, and the type says which extension to create. A null
    // type is allowed here and gives the entry that makes attaching raise.
    Ref<SpatializerExtensionEntry> entry = cilnat::NewObject<SpatializerExtensionEntry>();
    entry->name = PropertyName(Str(plugin));
    entry->runtimeType = type;
    entry->editorType = type;
    return entry;
}

Ref<AudioClip::PcmReadHandler> ReadHandler(int* calls)
{
    // The pointer is captured, not the count, so the int must outlive the last call of the
    // handler. The handler writes the first sample and therefore needs an array that is not empty.
    return AudioClip::PcmReadHandler::New([calls](Ref<cilnat::Array<float>> data) {
        ++*calls;
        (*data)[0] = 0.25f;
    });
}
} // namespace

TEST_F(AudioModule, CreateChecksTheNameFirstThenTheSizesBeforeAnyNativeClip)
{
    struct Case
    {
        const char* name;
        int32_t length, channels, frequency;
        const char* exception;
    };
    // The first row has a null name and a zero length at once, so its exception shows that the
    // name is checked first. Each later row has a single zero, so its message belongs to that one
    // size.
    const Case cases[] = {
        {nullptr, 0, 1, 44100, "System.NullReferenceException"},
        {"tone", 0, 1, 44100, "System.ArgumentException"},
        {"tone", 100, 0, 44100, "System.ArgumentException"},
        {"tone", 100, 1, 0, "System.ArgumentException"},
    };
    std::set<std::string> sizeMessages;
    for (const Case& c : cases)
    {
        System::Exception* e = CatchManaged([&] {
            AudioClip::Create(c.name != nullptr ? Str(c.name) : nullptr, c.length, c.channels, c.frequency, false);
        });
        EXPECT_EQ(ClassNameOf(e), c.exception) << c.length << " " << c.channels << " " << c.frequency;
        // The pointer is tested as well because a failed EXPECT_EQ goes on, and reading the
        // message needs an exception that was caught.
        if (e != nullptr && c.name != nullptr)
        {
            sizeMessages.insert(ApiTests::MessageOf(e));
        }
    }
    // Each size check says which size was wrong.
    EXPECT_EQ(sizeMessages.size(), 3u);
    // Three distinct messages could still include an empty one, which would tell the caller
    // nothing.
    EXPECT_EQ(sizeMessages.count(""), 0u);
    EXPECT_TRUE(Calls().empty()) << "no native clip was made";
}

TEST_F(AudioModule, CreateAddsTheHandlersBeforeInitialisingTheClip)
{
    int reads = 0;
    // Starts at -1, a value the test does not send, so a handler that was not called can be told
    // from one that was.
    int positions = -1;
    Ref<AudioClip> clip = AudioClip::Create(Str("stream"), 4410, 2, 44100, true, ReadHandler(&reads),
                                            AudioClip::PcmSetPositionHandler::New([&positions](int32_t p) { positions = p; }));
    // The natives note during Init_Internal whether the handlers were already on the clip. Adding
    // them after initialising would leave this false even though the finished clip looked the
    // same.
    EXPECT_TRUE(ModuleState().handlersSetAtInit);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Construct_Internal", "Init_Internal stream 4410 2 44100 1"}));

    // The sound thread's entry points reach the handlers.
    Ref<cilnat::Array<float>> buffer = cilnat::Array<float>::New(4);
    clip->InvokePCMReaderCallback_Internal(buffer);
    clip->InvokePCMSetPositionCallback_Internal(1200);
    EXPECT_EQ(reads, 1);
    EXPECT_FLOAT_EQ((*buffer)[0], 0.25f);
    EXPECT_EQ(positions, 1200);

    // Without handlers both entry points do nothing.
    Ref<AudioClip> plain = AudioClip::Create(Str("plain"), 10, 1, 22050, false);
    EXPECT_FALSE(ModuleState().handlersSetAtInit);
    // The count stays at 1 from the first clip, so a handler that leaked from one clip to another
    // would show here.
    plain->InvokePCMReaderCallback_Internal(buffer);
    plain->InvokePCMSetPositionCallback_Internal(5);
    EXPECT_EQ(reads, 1);
}

TEST_F(AudioModule, RemovingAHandlerNeverAddedLeavesTheFieldUnchanged)
{
    int calls = 0;
    int otherCalls = 0;
    Ref<AudioClip> clip = Live<AudioClip>();
    Ref<AudioClip::PcmReadHandler> added = ReadHandler(&calls);
    clip->add_pcmReadHandler(added);
    // This handler comes from the same helper but is another object with another counter, so it
    // does not count as the one that was added.
    clip->remove_pcmReadHandler(ReadHandler(&otherCalls));
    // The field must still hold the very delegate that was added, not an equal copy of it.
    EXPECT_EQ(clip->ReadHandler().Get(), added.Get());
    clip->remove_pcmReadHandler(added);
    EXPECT_EQ(clip->ReadHandler().Get(), nullptr);
}

TEST_F(AudioModule, PlayOneShotOfNullSkipsTheExtensionsAndPlayDelaysByZero)
{
    Ref<AudioSource> source = Live<AudioSource>();
    source->PlayOneShot(nullptr);
    source->Play();
    // The null clip is not asked whether it is ambisonic: the helper is the first call recorded.
    // Its 1 is the volume used when none is given, and the 0 is the delay of Play.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"PlayOneShotHelper null 1", "Play 0"}));

    // An ambisonic clip asks for the decoder extension first; there is none to start.
    ModuleState().clipAmbisonic = true;
    Calls().clear();
    source->PlayOneShot(Live<AudioClip>(), 0.5f);
    // The helper comes last, after the search for a decoder. The entry lists are empty here, so
    // the search finds nothing and the clip still plays at its own volume.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"get_ambisonic", "GetSpatializerPluginName", "GetAmbisonicDecoderPluginName",
                                                 "GetAmbisonicDecoderPluginName", "PlayOneShotHelper clip 0.5"}));
}

TEST_F(AudioModule, ConfigurationEntryPointCallsTheHandlerWhenOneIsSet)
{
    // No handler has been set by this test yet, and the call has to return without raising.
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    bool seen = false;
    AudioSettings::configurationChangedHandler =
        AudioSettings::ConfigurationChangedHandler::New([&seen](bool deviceWasChanged) { seen = deviceWasChanged; });
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    // The handler is static but refers to the local variable seen, so it must be taken off before
    // that variable goes out of scope.
    AudioSettings::configurationChangedHandler = nullptr;
    EXPECT_TRUE(seen);
}

TEST_F(AudioModule, WithEmptyEntryListsAttachingGivesNullAndTheUpdateOnlyRefreshesTheName)
{
    // Spatializing is on and a plug-in is named, which leaves the empty entry lists as the reason
    // for the nulls below.
    ModuleState().spatialize = true;
    ModuleState().spatializerPlugin = "Spatial";
    Ref<AudioSource> source = Live<AudioSource>();
    Ref<AudioListener> listener = Live<AudioListener>();
    ModuleState().listener = listener.Get();
    EXPECT_EQ(Manager::AttachSourceSpatializer(source).Get(), nullptr);
    EXPECT_EQ(Manager::AttachSourceAmbisonicDecoder(source).Get(), nullptr);
    EXPECT_EQ(Manager::AttachListenerSpatializer(listener).Get(), nullptr);

    AudioSettings::InvokeOnAudioManagerUpdate();
    // The update takes over the plug-in name even when no entry bears it. The two extension names
    // stay 0 because they come from entries.
    EXPECT_TRUE(Manager::m_SpatializerName.Get() == PropertyName(Str("Spatial")));
    EXPECT_TRUE(Manager::m_SpatializerExtensionName.Get() == PropertyName(0));
    EXPECT_TRUE(Manager::m_ListenerSpatializerExtensionName.Get() == PropertyName(0));
    EXPECT_TRUE(CallsStarting("CreateInstanceFromType").empty());
    EXPECT_EQ(source->spatializerExtension.Get(), nullptr);
    EXPECT_EQ(listener->spatializerExtension.Get(), nullptr);
}

TEST_F(AudioModule, StopChecksPerFrameAreOneMoreThanAnEighthOfTheList)
{
    struct Case
    {
        int listed, stopsInOneFrame;
    };
    // The number of checks is 1 plus the count divided by 8, rounded down: 7 gives 1, 8 gives 2
    // and 16 gives 3. The list of one shows that a short list still gets its check.
    for (Case c : {Case{7, 1}, Case{8, 2}, Case{16, 3}, Case{1, 1}})
    {
        // Without this the extensions left over from the case before would stay listed: after the
        // first case that is 6 of 7.
        ResetManager();
        Calls().clear();
        // With no source playing, each check ends in a stop, so counting the stops counts the
        // checks.
        std::vector<Ref<RecordingSourceExtension>> extensions = ListExtensions(c.listed, false);
        Manager::Update();
        EXPECT_EQ(int(CallsStarting("OnSourceStop").size()), c.stopsInOneFrame) << c.listed;
        EXPECT_EQ(Listed(), c.listed - c.stopsInOneFrame);
        // Extensions stopped in this frame were updated in it too, which is why the count is that
        // of the whole list before the stops.
        EXPECT_EQ(int(CallsStarting("OnUpdate").size()), c.listed) << "every listed extension updates first";
    }
}

TEST_F(AudioModule, StoppingTheLastSlotKeepsTheNextCheckInsideTheList)
{
    std::vector<Ref<RecordingSourceExtension>> extensions = ListExtensions(3, true);
    ModuleState().playing[extensions[2]->get_audioSource().Get()] = false;
    // Three extensions get 1 + 3 / 8 = 1 check per frame, so starting at slot 2 makes the first
    // update check the silent source and no other.
    Manager::m_NextStopIndex = 2;
    Manager::Update();
    EXPECT_EQ(CallsStarting("OnSourceStop"), (std::vector<std::string>{"OnSourceStop 2"}));
    EXPECT_EQ(Listed(), 2);
    // Two are left, so slot 2 no longer exists and the index has to go back to 0 before the next
    // frame uses it.
    EXPECT_EQ(Manager::m_NextStopIndex.Get(), 0);
    EXPECT_EQ(extensions[2]->m_ExtensionManagerUpdateIndex, -1);

    // A playing source advances the index, wrapping at the end; a disabled one is stopped.
    Manager::Update();
    // Slot 0 holds a playing source, so nothing is removed and the index moves on to slot 1, whose
    // source is disabled next.
    EXPECT_EQ(Manager::m_NextStopIndex.Get(), 1);
    ModuleState().enabled[extensions[1]->get_audioSource().Get()] = false;
    Manager::Update();
    EXPECT_EQ(CallsStarting("OnSourceStop"), (std::vector<std::string>{"OnSourceStop 2", "OnSourceStop 1"}));
    EXPECT_EQ(Listed(), 1);
    // Removing slot 1 leaves one extension, so the index of 1 is again past the end and returns to
    // 0.
    EXPECT_EQ(Manager::m_NextStopIndex.Get(), 0);
}

TEST_F(AudioModule, UnlistingMovesTheLastExtensionIntoTheFreedSlot)
{
    std::vector<Ref<RecordingSourceExtension>> extensions = ListExtensions(3, true);
    Manager::ListForUpdate(extensions[1]);
    EXPECT_EQ(Listed(), 3) << "listing twice leaves one entry";

    // The list goes from 0, 1, 2 to 2, 1: the last extension fills the gap and nothing else moves.
    Manager::UnlistFromUpdate(extensions[0]);
    EXPECT_EQ(Listed(), 2);
    EXPECT_EQ((*Manager::m_SourceExtensionsToUpdate.Get())[0].Get(), extensions[2].Get());
    // The moved extension must learn its new slot, because the index it carries is how the manager
    // finds it in the list. The removed one gets -1.
    EXPECT_EQ(extensions[2]->m_ExtensionManagerUpdateIndex, 0);
    EXPECT_EQ(extensions[0]->m_ExtensionManagerUpdateIndex, -1);
    Manager::UnlistFromUpdate(extensions[0]);
    EXPECT_EQ(Listed(), 2) << "unlisting an extension not in the list changes nothing";

    // A new extension must start at -1, since 0 is a real slot and would make it look listed.
    Ref<RecordingSourceExtension> fresh = Live<RecordingSourceExtension>();
    EXPECT_EQ(fresh->m_ExtensionManagerUpdateIndex, -1);
}

TEST_F(AudioModule, AMatchingEntryAttachesItsExtensionWithThePendingProperties)
{
    ModuleState().spatialize = true;
    ModuleState().spatializerPlugin = "Spatial";
    // Each item is an extension name, a property name and a value. The one for "Other" lies
    // between the two that fit, so the search has to skip it and go on.
    ModuleState().sourceProperties = {{"RecordingSourceExtension", "Gain", 0.5f}, {"Other", "Gain", 9.0f},
                                  {"RecordingSourceExtension", "Room", 2.0f}};
    Ref<AudioExtensionTypeRef> type = cilnat::NewObject<AudioExtensionTypeRef>();
    type->nameSpace = Str("ModuleTests");
    type->typeName = Str("RecordingSourceExtension");
    type->assemblyName = Str("ModuleTests");
    Ref<AudioExtensionTypeRef> missing = cilnat::NewObject<AudioExtensionTypeRef>();
    missing->nameSpace = Str("ModuleTests");
    missing->typeName = Str("NoSuchExtension");
    missing->assemblyName = Str("ModuleTests");
    // The order matters: the entry whose type cannot be found comes first, so attaching succeeds
    // only if the search goes on to the second entry of the same name.
    for (Ref<AudioExtensionTypeRef> runtimeType : {missing, type})
    {
        Ref<SpatializerExtensionEntry> entry = cilnat::NewObject<SpatializerExtensionEntry>();
        entry->name = PropertyName(Str("Spatial"));
        entry->runtimeType = runtimeType;
        entry->editorType = runtimeType;
        Manager::m_SourceSpatializerExtensionTypes.Get()->Add(entry);
    }

    Ref<AudioSource> source = Live<AudioSource>();
    ModuleState().playing[source.Get()] = true;
    AudioSettings::InvokeOnAudioSourcePlay(source);
    Ref<AudioSourceExtensionBase> extension = source->spatializerExtension;
    // An ASSERT, because the lines below use the extension and could not run on null.
    ASSERT_NE(extension.Get(), nullptr);
    EXPECT_EQ(extension->get_audioSource().Get(), source.Get());
    // The recorded calls contain ids and not names, so the expected texts are built from the ids
    // of the same names.
    int32_t gain = PropertyName(Str("Gain")).id;
    int32_t room = PropertyName(Str("Room")).id;
    int32_t name = PropertyName(Str("RecordingSourceExtension")).id;
    // The null is the attempt with the type that could not be found; it is tried and passed over.
    EXPECT_EQ(CallsStarting("CreateInstanceFromType"), (std::vector<std::string>{"CreateInstanceFromType null",
                                                                                 "CreateInstanceFromType RecordingSourceExtension"}));
    EXPECT_EQ(CallsStarting("ApplyProperty"), (std::vector<std::string>{"ApplyProperty 0 " + std::to_string(gain) + " 0.5",
                                                                        "ApplyProperty 0 " + std::to_string(room) + " 2"}));
    // One clearing by the extension's name covers both applied properties, so they are not pending
    // for it any more.
    EXPECT_EQ(CallsStarting("ClearExtensionProperties"),
              (std::vector<std::string>{"ClearExtensionProperties " + std::to_string(name)}));
    EXPECT_EQ(CallsStarting("OnSourcePlay"), (std::vector<std::string>{"OnSourcePlay 0"}));
    EXPECT_EQ(Listed(), 1);

    // Attached once: a second start finds the live extension and lists nothing new.
    Calls().clear();
    // The live extension is still on the source and already has a slot, so both the creation and
    // the listing are skipped.
    AudioSettings::InvokeOnAudioSourcePlay(source);
    EXPECT_TRUE(CallsStarting("CreateInstanceFromType").empty());
    EXPECT_EQ(Listed(), 1);
}

// The listener's extension comes from a listener entry named after either plug-in, gets the
// listener's pending properties and updates every frame; a change of spatializer refreshes the
// extension names from the entries' types.
TEST_F(AudioModule, TheUpdateAttachesTheListenerExtensionOfEitherPluginAndUpdatesIt)
{
    struct Case
    {
        const char* what;
        const char* entryName;
        const char* typeName;
        bool attached;
        const char* listenerName;   // the listener extension name after the first frame
    };
    // The last row separates two results: the extension names are taken from the type named in the
    // entry, while attaching needs an instance that is a listener extension.
    const Case cases[] = {
        {"named after the spatializer", "Spatial", "RecordingListenerExtension", true, "RecordingListenerExtension"},
        {"named after the decoder", "Decoder", "RecordingListenerExtension", true, "RecordingListenerExtension"},
        {"named after neither", "Other", "RecordingListenerExtension", false, nullptr},
        // The spatializer's entry still names the extensions, though its type attaches nothing.
        {"whose type is no listener extension", "Spatial", "RecordingSourceExtension", false, "RecordingSourceExtension"},
    };
    const int32_t gain = PropertyName(Str("Gain")).id;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetManager();
        Calls().clear();
        ModuleState().spatializerPlugin = "Spatial";
        ModuleState().decoderPlugin = "Decoder";
        ModuleState().sourceProperties = {{"RecordingListenerExtension", "Gain", 0.75f}, {"Other", "Gain", 9.0f}};
        Manager::m_ListenerSpatializerExtensionTypes.Get()->Add(SpatializerEntry(c.entryName, TestTypeRef(c.typeName)));
        // This source entry is the same in each case, so the spatializer extension name is
        // expected to be the same whatever the listener entry says.
        Manager::m_SourceSpatializerExtensionTypes.Get()->Add(SpatializerEntry("Spatial", TestTypeRef("RecordingSourceExtension")));
        Ref<AudioListener> listener = Live<AudioListener>();
        ModuleState().listener = listener.Get();

        AudioSettings::InvokeOnAudioManagerUpdate();
        EXPECT_TRUE(Manager::m_SpatializerExtensionName.Get() == PropertyName(Str("RecordingSourceExtension")));
        // A null name in the table stands for id 0, the value that ResetManager leaves when no
        // entry fits.
        const int32_t listenerName = c.listenerName != nullptr ? PropertyName(Str(c.listenerName)).id : 0;
        EXPECT_EQ(Manager::m_ListenerSpatializerExtensionName.Get().id, listenerName);
        EXPECT_EQ(listener->spatializerExtension.Get() != nullptr, c.attached);
        // The word "listener" in the prefix keeps updates of source extensions out of the count.
        EXPECT_EQ(CallsStarting("OnUpdate listener").size(), c.attached ? 1u : 0u);
        if (c.attached)
        {
            EXPECT_EQ(listener->spatializerExtension->get_audioListener().Get(), listener.Get());
            EXPECT_EQ(CallsStarting("ApplyProperty listener"),
                      (std::vector<std::string>{"ApplyProperty listener " + std::to_string(gain) + " 0.75"}));
            EXPECT_EQ(CallsStarting("ClearExtensionProperties"),
                      (std::vector<std::string>{"ClearExtensionProperties " + std::to_string(listenerName)}));
        }

        // The next frame updates the same extension without creating another.
        Calls().clear();
        AudioSettings::InvokeOnAudioManagerUpdate();
        // An attached extension is reused, and "Other" matches no plug-in, so neither creates
        // anything. The entry with the wrong type is tried again each frame and gives 1. Making a
        // std::string compares the texts, not the pointers.
        EXPECT_EQ(CallsStarting("CreateInstanceFromType").size(), c.attached || c.entryName == std::string("Other") ? 0u : 1u);
        EXPECT_EQ(CallsStarting("OnUpdate listener").size(), c.attached ? 1u : 0u);
    }
    // The module state holds a plain pointer, and the last listener's Ref ended with the loop.
    ModuleState().listener = nullptr;
}

// Only a spatializing source gets a spatializer; an entry without a type reference is a
// fault that reaches the caller.
TEST_F(AudioModule, ASpatializerNeedsASpatializingSourceAndAnEntryWithAType)
{
    ModuleState().spatializerPlugin = "Spatial";
    Manager::m_SourceSpatializerExtensionTypes.Get()->Add(SpatializerEntry("Spatial", TestTypeRef("RecordingSourceExtension")));
    Ref<AudioSource> source = Live<AudioSource>();
    ModuleState().spatialize = false;
    EXPECT_EQ(Manager::AttachSourceSpatializer(source).Get(), nullptr);
    EXPECT_TRUE(CallsStarting("CreateInstanceFromType").empty());
    // The same source is asked again with just this flag changed, so the flag is what decided. The
    // first refusal must leave nothing on the source that blocks the second attempt.
    ModuleState().spatialize = true;
    EXPECT_NE(Manager::AttachSourceSpatializer(source).Get(), nullptr);

    Manager::m_SourceSpatializerExtensionTypes.Get()->Clear();
    // The plug-in name fits, so the search reaches the missing type. The valid entry was cleared
    // first, as it would have been found before this one.
    Manager::m_SourceSpatializerExtensionTypes.Get()->Add(SpatializerEntry("Spatial", nullptr));
    // A new source is needed: the first one has a live extension, which would be returned without
    // a look at the entries.
    Ref<AudioSource> other = Live<AudioSource>();
    EXPECT_EQ(ClassNameOf(CatchManaged([&] { Manager::AttachSourceSpatializer(other); })), "System.NullReferenceException");
}

// A source that is gone, disabled or silent stops its extension at its check; a playing one
// keeps it listed.
TEST_F(AudioModule, EachWayASourceFallsSilentStopsItsExtension)
{
    struct Case
    {
        const char* what;
        bool destroyed, enabled, playing, stopped;
    };
    // Each stopped row has one thing wrong and the rest in order. The destroyed source still
    // counts as enabled and playing, so its stop comes from the destruction alone.
    const Case cases[] = {
        {"destroyed", true, true, true, true},
        {"disabled", false, false, true, true},
        {"not playing", false, true, false, true},
        {"playing", false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetManager();
        Calls().clear();
        // A list of one gets exactly one check, at slot 0, so a single update is sure to reach
        // this extension.
        std::vector<Ref<RecordingSourceExtension>> extensions = ListExtensions(1, c.playing);
        Ref<AudioSource> source = extensions[0]->get_audioSource();
        ModuleState().enabled[source.Get()] = c.enabled;
        // Clearing the pointer to the native object makes the source count as destroyed, while the
        // managed object stays alive through the local Ref.
        if (c.destroyed)
            source->cachedPtr = nullptr;
        Manager::Update();
        EXPECT_EQ(CallsStarting("OnSourceStop").size(), c.stopped ? 1u : 0u);
        EXPECT_EQ(Listed(), c.stopped ? 0 : 1);
        EXPECT_EQ(extensions[0]->m_ExtensionManagerUpdateIndex, c.stopped ? -1 : 0);
    }
}

// A starting source whose clip is ambisonic gets the decoder of the configured plug-in,
// started and listed; a clip that is not ambisonic, or none, asks for no decoder.
TEST_F(AudioModule, ASourceStartingAnAmbisonicClipStartsItsDecoder)
{
    ModuleState().decoderPlugin = "Decoder";
    Ref<AudioExtensionTypeRef> type = cilnat::NewObject<AudioExtensionTypeRef>();
    type->nameSpace = Str("ModuleTests");
    type->typeName = Str("RecordingSourceExtension");
    type->assemblyName = Str("ModuleTests");
    Ref<AmbisonicExtensionEntry> entry = cilnat::NewObject<AmbisonicExtensionEntry>();
    entry->name = PropertyName(Str("Decoder"));
    entry->type = type;
    Manager::m_SourceAmbisonicDecoderExtensionTypes.Get()->Add(entry);
    Ref<AudioClip> clip = Live<AudioClip>();

    struct Case
    {
        const char* what;
        bool hasClip;
        bool ambisonic;
        bool decoded;
    };
    // The row without a clip still sets the ambisonic flag, so it is the missing clip that keeps
    // the decoder away.
    const Case cases[] = {
        {"no clip", false, true, false},
        {"plain clip", true, false, false},
        {"ambisonic clip", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Calls().clear();
        // Just this list is emptied, because ResetManager would also drop the decoder entry that
        // was added once before the loop.
        Manager::m_SourceExtensionsToUpdate.Get()->Clear();
        Ref<AudioSource> source = Live<AudioSource>();
        ModuleState().playing[source.Get()] = true;
        ModuleState().sourceClip = c.hasClip ? clip.Get() : nullptr;
        ModuleState().clipAmbisonic = c.ambisonic;
        AudioSettings::InvokeOnAudioSourcePlay(source);
        // No spatializer entry was added in this test, so a starting source can get a decoder at
        // most.
        EXPECT_EQ(source->spatializerExtension.Get(), nullptr);
        EXPECT_EQ(source->ambisonicExtension.Get() != nullptr, c.decoded);
        EXPECT_EQ(CallsStarting("OnSourcePlay").size(), c.decoded ? 1u : 0u);
        EXPECT_EQ(Listed(), c.decoded ? 1 : 0);
        if (c.decoded)
        {
            EXPECT_EQ(source->ambisonicExtension->get_audioSource().Get(), source.Get());
        }
    }
    // The state refers to the clip by plain pointer, so it is reset before the local Ref to the
    // clip ends.
    ModuleState().sourceClip = nullptr;
}

TEST_F(AudioModule, TypeResolutionAddsTheAudioModuleToANameWithoutAssembly)
{
    // An empty assembly part after the comma and no comma at all give the same full name. A name
    // that already has an assembly, as the third does, comes back unchanged.
    EXPECT_EQ(Text(AudioExtensionTypeRef::WithAudioModuleAssembly(Str("Spatial.Extension, "))),
              "Spatial.Extension, TolvaEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(Text(AudioExtensionTypeRef::WithAudioModuleAssembly(Str("Spatial.Extension"))),
              "Spatial.Extension, TolvaEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(Text(AudioExtensionTypeRef::WithAudioModuleAssembly(Str("Spatial.Extension, Plugins"))),
              "Spatial.Extension, Plugins");

    Ref<AudioExtensionTypeRef> inModule = cilnat::NewObject<AudioExtensionTypeRef>();
    inModule->nameSpace = Str("TolvaEngine");
    inModule->typeName = Str("AudioSourceExtensionBase");
    // With the assembly left empty, the type can be found only through the audio module's assembly
    // being filled in.
    inModule->assemblyName = Str("");
    Ref<System::Type> resolved = inModule->ResolveType();
    ASSERT_NE(resolved.Get(), nullptr);
    EXPECT_EQ(resolved->m_Impl, cilnat::ClassOf<AudioSourceExtensionBase>());
    // Resolving again gives the same type object, not a second one for the same class.
    EXPECT_EQ(inModule->ResolveType().Get(), resolved.Get());
}

TEST_F(AudioModule, UnbuiltNativesRaiseMissingMethodWithTheirSignature)
{
    Ref<Audio::AudioMixer> mixer = Live<Audio::AudioMixer>();
    System::Exception* e = CatchManaged([&] { mixer->SetFloat(Str("Volume"), -10.0f); });
    EXPECT_EQ(ClassNameOf(e), "System.MissingMethodException");
    // Several parameter types are joined by a comma without a space, and the nested namespace is
    // part of the class name.
    EXPECT_EQ(ApiTests::MessageOf(e), "TolvaEngine.Audio.AudioMixer::SetFloat(System.String,System.Single)");
}
