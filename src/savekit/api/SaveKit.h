#pragma once
// SaveKit: the kit's static entry points. Every call is one whole transaction: settings made
// for the identifier (a new SaveKitSettings, or a clone of the given template, which is never
// changed), one writer or reader of its own, one operation, the commit for a save, and the
// writer or reader disposed on every path before an exception goes on to the caller.
// The typed saves and loads are declared here and defined in SaveKitTyped.h, which only the
// code that calls them includes.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Collections/Generic/HashSet.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Queue.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/MultiArray.h"
#include "savekit/settings/SaveKitSettings.h"

namespace TolvaEngine
{
class TextAsset;
class Texture2D;
class AudioClip;
} // namespace TolvaEngine

namespace savekit
{
class SaveKitLoadedData;
class SaveKitReader;
class SaveKitWriter;

class SaveKit : public System::Object
{
    CIL_CLASS(SaveKit, System::Object)
public:
    using String = System::String;
    using Bytes = cilnat::Array<uint8_t>;
    using Strings = cilnat::Array<Ref<System::String>>;

    // The settings of a call: new ones from the text, or the template cloned with the text
    // (a null template raises NullReferenceException before anything is opened).
    static Ref<SaveKitSettings> SettingsFor(Ref<String> identifier);
    static Ref<SaveKitSettings> SettingsFor(Ref<String> identifier, Ref<SaveKitSettings> settings);

    // Raw data: stored as given, without records; a save replaces, an append adds at the end.
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<Bytes> bytes, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<Bytes> bytes, Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<String> text, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<String> text, Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, SaveRaw, (Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<Bytes> bytes, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<Bytes> bytes, Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<String> text, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<String> text, Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, AppendRaw, (Ref<TolvaEngine::TextAsset> asset, Ref<String> identifier, Ref<SaveKitSettings> settings));
    // Stored as PNG whatever the extension (another one is logged).
    CIL_STATIC_METHOD(public, void, SaveImage, (Ref<TolvaEngine::Texture2D> texture, Ref<String> identifier));

    CIL_STATIC_METHOD(public, Ref<Bytes>, LoadRaw, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<Bytes>, LoadRaw, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    // The value of the identifier's tag as the record stores it; null for no such record.
    CIL_STATIC_METHOD(public, Ref<System::Object>, LoadObject, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<System::Object>, LoadObject, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    // Every record by tag; a later record of a tag replaces an earlier one.
    CIL_STATIC_METHOD(public, Ref<SaveKitLoadedData>, LoadAll, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<SaveKitLoadedData>, LoadAll, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<TolvaEngine::Texture2D>, LoadImage, (Ref<String> identifier));
    // A new 1 x 1 texture the bytes are loaded into, whatever the loader reports.
    CIL_STATIC_METHOD(public, Ref<TolvaEngine::Texture2D>, LoadImage, (Ref<Bytes> bytes));
    // The audio file downloaded from its local path and decoded into a new clip; null, with the
    // reason logged, when the file is missing or is not audio the engine decodes.
    CIL_STATIC_METHOD(public, Ref<TolvaEngine::AudioClip>, LoadAudio, (Ref<String> identifier));
    // Builds the tag index of the stored data, so later reads of it seek to their record.
    CIL_STATIC_METHOD(public, void, CacheFile, (Ref<String> identifier));

    // Storage operations. An empty identifier names no save (its path would be the whole
    // persistent data folder): it is logged and nothing is touched.
    CIL_STATIC_METHOD(public, bool, Exists, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, bool, Exists, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, bool, Exists, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, Delete, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, void, Delete, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, Delete, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, DeleteDefaultFolder, ());
    CIL_STATIC_METHOD(public, void, Rename, (Ref<String> from, Ref<String> to));
    CIL_STATIC_METHOD(public, void, Rename, (Ref<String> from, Ref<String> to, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, Rename, (Ref<SaveKitSettings> from, Ref<SaveKitSettings> to));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<String> identifier, Ref<String> searchPattern));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFiles, (Ref<SaveKitSettings> settings, Ref<String> searchPattern));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFolders, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFolders, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetFolders, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetTags, (Ref<String> identifier));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetTags, (Ref<String> identifier, Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, Ref<Strings>, GetTags, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, bool, TagExistsInBytes, (Ref<String> tag, Ref<Bytes> bytes));
    CIL_STATIC_METHOD(public, void, DeleteFileOrFolder, (Ref<SaveKitSettings> settings));
    CIL_STATIC_METHOD(public, void, MoveFileOrFolder, (Ref<SaveKitSettings> from, Ref<SaveKitSettings> to));

    // Typed saves (SaveKitTyped.h): a single value, arrays of rank 1 to 3, dictionaries,
    // lists, hash sets, queues and stacks; the record of the identifier's tag is replaced,
    // every other stored record kept.
    template<class T> static void Save(const T& value, Ref<String> identifier);
    template<class T> static void Save(const T& value, Ref<String> identifier, Ref<SaveKitSettings> settings);

    // Typed loads (SaveKitTyped.h), each with and without a settings template.
    template<class T> static T Load(Ref<String> identifier);
    template<class T> static T Load(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static void LoadInto(Ref<String> identifier, const T& target);
    template<class T> static void LoadInto(Ref<String> identifier, const T& target, Ref<SaveKitSettings> settings);
    template<class T> static Ref<cilnat::Array<T>> LoadArray(Ref<String> identifier);
    template<class T> static Ref<cilnat::Array<T>> LoadArray(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static void LoadArrayInto(Ref<String> identifier, Ref<cilnat::Array<T>> target);
    template<class T> static void LoadArrayInto(Ref<String> identifier, Ref<cilnat::Array<T>> target, Ref<SaveKitSettings> settings);
    template<class T> static Ref<cilnat::MultiArray<T, 2>> Load2DArray(Ref<String> identifier);
    template<class T> static Ref<cilnat::MultiArray<T, 2>> Load2DArray(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static Ref<cilnat::MultiArray<T, 3>> Load3DArray(Ref<String> identifier);
    template<class T> static Ref<cilnat::MultiArray<T, 3>> Load3DArray(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class K, class V> static Ref<System::Collections::Generic::Dictionary<K, V>> LoadDictionary(Ref<String> identifier);
    template<class K, class V>
    static Ref<System::Collections::Generic::Dictionary<K, V>> LoadDictionary(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static Ref<System::Collections::Generic::List<T>> LoadList(Ref<String> identifier);
    template<class T> static Ref<System::Collections::Generic::List<T>> LoadList(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static void LoadListInto(Ref<String> identifier, Ref<System::Collections::Generic::List<T>> target);
    template<class T>
    static void LoadListInto(Ref<String> identifier, Ref<System::Collections::Generic::List<T>> target, Ref<SaveKitSettings> settings);
    template<class T> static Ref<System::Collections::Generic::HashSet<T>> LoadHashSet(Ref<String> identifier);
    template<class T> static Ref<System::Collections::Generic::HashSet<T>> LoadHashSet(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static Ref<System::Collections::Generic::Queue<T>> LoadQueue(Ref<String> identifier);
    template<class T> static Ref<System::Collections::Generic::Queue<T>> LoadQueue(Ref<String> identifier, Ref<SaveKitSettings> settings);
    template<class T> static Ref<System::Collections::Generic::Stack<T>> LoadStack(Ref<String> identifier);
    template<class T> static Ref<System::Collections::Generic::Stack<T>> LoadStack(Ref<String> identifier, Ref<SaveKitSettings> settings);

    // A writer on the settings for write, then the commit (merging or not), skipped when write
    // answers false; the writer disposed on every path.
    template<class F> static void Writing(Ref<SaveKitSettings> settings, bool merge, F write);
    // A reader on the settings for read; disposed on every path.
    template<class F> static auto Reading(Ref<SaveKitSettings> settings, F read);

private:
    static void WriteRaw(Ref<SaveKitSettings> settings, Ref<Bytes> bytes, bool append);
};
} // namespace savekit
