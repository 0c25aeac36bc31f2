/*
 * Pairs audio sources and the listener with extension components chosen by the spatializer and
 * ambisonic decoder plug-in names. The Attach methods search the registered entries, add the
 * component, link both sides and, for spatializers, hand over properties stored on the source or
 * listener. StartSourceExtension puts an extension in one shared list; Update then runs the
 * listener's extension and the listed ones, and checks a few for sources that no longer play. A
 * listed extension stores its own slot, so the list and the slots must change together.
 * ClassConstructor has to run first, as it creates the lists.
 */
#include "api/audio/AudioExtensionManager.h"

#include "api/audio/AudioSettings.h"
#include "api/bindings/InternalCall.h"
#include "cilnat/System/Reflection.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
const char kAudioModuleAssembly[] = "TolvaEngine.AudioModule, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// A null string counts as empty, so an unset name part does not stop ResolveType from building its
// text.
std::string Utf8(Ref<System::String> text)
{
    return text.Get() != nullptr ? text->ToUtf8() : std::string();
}

// The part after the first comma outside brackets, blank or not.
bool HasAssemblyPart(const std::string& name)
{
    // Depth keeps commas inside brackets, which separate generic arguments, from counting.
    // "A.B[[C, D]]" gives false, "A.B, E" gives true, and "A.B, " gives false because only blanks
    // follow the comma.
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '[')
            ++depth;
        else if (name[i] == ']')
            --depth;
        else if (name[i] == ',' && depth == 0)
            return name.find_first_not_of(' ', i + 1) != std::string::npos;
    }
    return false;
}

PropertyName NameOf(Ref<System::String> text) { return PropertyName(text); }

PropertyName TypeNameOf(Ref<System::Type> type) { return NameOf(System::String::New(type->m_Impl->name)); }

Ref<System::Type> RuntimeTypeOf(Ref<SpatializerExtensionEntry> entry) { return entry->runtimeType->ResolveType(); }
} // namespace

Ref<System::String> AudioExtensionTypeRef::WithAudioModuleAssembly(Ref<System::String> name)
{
    std::string text = Utf8(name);
    if (HasAssemblyPart(text))
        return name;
    // The name ends with the separator when its assembly part is empty.
    size_t end = text.find_last_not_of(' ');
    // "A.B" gets a whole separator, while "A.B, " is cut back to "A.B," and gets one blank, so
    // both read "A.B, " before the assembly is added. Empty or all-blank text gives npos, which
    // must be tested before text is indexed with it.
    if (end == std::string::npos || text[end] != ',')
        text += ", ";
    else
        text.resize(end + 1), text += ' ';
    return System::String::New(text + kAudioModuleAssembly);
}

Ref<System::Type> AudioExtensionTypeRef::ResolveType()
{
    // Only a successful lookup is reused: a stored null reads as not yet resolved, so the next
    // call searches again.
    if (resolvedType.Get() != nullptr)
        return resolvedType;
    Ref<System::String> name = System::String::New(Utf8(nameSpace) + "." + Utf8(typeName) + ", " + Utf8(assemblyName));
    // An entry without an assembly name is looked up in the audio module first, then by the name
    // as built. When an assembly is named, both lookups get the same text.
    Ref<System::Type> type = System::TypeOps::GetType(WithAudioModuleAssembly(name));
    if (type.Get() == nullptr)
        type = System::TypeOps::GetType(name);
    resolvedType = type;
    return type;
}

void AudioExtensionManager::ClassConstructor()
{
    m_ListenerSpatializerExtensionTypes = ListOf<SpatializerExtensionEntry>::New();
    m_SourceSpatializerExtensionTypes = ListOf<SpatializerExtensionEntry>::New();
    m_SourceAmbisonicDecoderExtensionTypes = ListOf<AmbisonicExtensionEntry>::New();
    m_SourceExtensionsToUpdate = ListOf<AudioSourceExtensionBase>::New();
    // PropertyName(0) means no name yet; the ApplyPending methods for sources and listeners test
    // for it before taking the extension's own type name.
    m_SpatializerName = PropertyName(0);
    m_SpatializerExtensionName = PropertyName(0);
    m_ListenerSpatializerExtensionName = PropertyName(0);
}

Ref<Component> AudioExtensionManager::GetAudioListener()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.AudioExtensionManager::GetAudioListener()");
    return Ref<Component>::FromObject(get());
}

void AudioExtensionManager::EnsureBuiltinEntries()
{
    // No plug-in of this build ships a managed extension: the names are read and nothing is added.
    if (m_BuiltinDefinitionsRegistered.Get())
        return;
    (void)AudioSettings::GetSpatializerPluginName();
    (void)AudioSettings::GetAmbisonicDecoderPluginName();
    // Set last, so if reading a plug-in name raises, the next call tries again.
    m_BuiltinDefinitionsRegistered = true;
}

Ref<AudioSourceExtensionBase> AudioExtensionManager::AttachSourceSpatializer(Ref<AudioSource> source)
{
    if (!source->get_spatialize())
        return nullptr;
    // An extension already attached is returned as it is, so repeated calls add no second
    // component. The spatialize test comes first: with it off the result is null even when one is
    // attached.
    if (source->spatializerExtension)
        return source->spatializerExtension;
    EnsureBuiltinEntries();
    PropertyName plugin = NameOf(AudioSettings::GetSpatializerPluginName());
    Ref<ListOf<SpatializerExtensionEntry>> entries = m_SourceSpatializerExtensionTypes.Get();
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<SpatializerExtensionEntry> entry = (*entries)[i];
        if (!(entry->name == plugin))
            continue;
        Ref<System::Type> type = RuntimeTypeOf(entry);
        Ref<AudioSourceExtensionBase> extension = source->AddSpatializerExtension(type);
        // A failed add does not end the search; a later entry with the same plug-in name may still
        // give an extension.
        if (!extension)
            continue;
        // The link must be set before ApplyPendingSourceProperties, which reaches the source's
        // stored properties through the extension's get_audioSource.
        extension->set_audioSource(source);
        source->spatializerExtension = extension;
        ApplyPendingSourceProperties(extension, System::String::New(type->m_Impl->name));
        return extension;
    }
    return nullptr;
}

Ref<AudioSourceExtensionBase> AudioExtensionManager::AttachSourceAmbisonicDecoder(Ref<AudioSource> source)
{
    // Unlike the spatializer path, this one does not ask get_spatialize and hands over no stored
    // properties.
    if (source->ambisonicExtension)
        return source->ambisonicExtension;
    EnsureBuiltinEntries();
    PropertyName plugin = NameOf(AudioSettings::GetAmbisonicDecoderPluginName());
    Ref<ListOf<AmbisonicExtensionEntry>> entries = m_SourceAmbisonicDecoderExtensionTypes.Get();
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<AmbisonicExtensionEntry> entry = (*entries)[i];
        if (!(entry->name == plugin))
            continue;
        Ref<AudioSourceExtensionBase> extension = source->AddAmbisonicExtension(entry->type->ResolveType());
        if (!extension)
            continue;
        extension->set_audioSource(source);
        source->ambisonicExtension = extension;
        return extension;
    }
    return nullptr;
}

Ref<AudioListenerExtensionBase> AudioExtensionManager::AttachListenerSpatializer(Ref<AudioListener> listener)
{
    if (listener->spatializerExtension)
        return listener->spatializerExtension;
    EnsureBuiltinEntries();
    PropertyName spatializer = NameOf(AudioSettings::GetSpatializerPluginName());
    PropertyName decoder = NameOf(AudioSettings::GetAmbisonicDecoderPluginName());
    Ref<ListOf<SpatializerExtensionEntry>> entries = m_ListenerSpatializerExtensionTypes.Get();
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<SpatializerExtensionEntry> entry = (*entries)[i];
        // An entry may match either plug-in name, so when both have entries the order of the list
        // decides which is tried first.
        if (!(entry->name == spatializer) && !(entry->name == decoder))
            continue;
        Ref<System::Type> type = RuntimeTypeOf(entry);
        Ref<AudioListenerExtensionBase> extension = listener->AddExtension(type);
        if (!extension)
            continue;
        extension->set_audioListener(listener);
        listener->spatializerExtension = extension;
        ApplyPendingListenerProperties(extension, System::String::New(type->m_Impl->name));
        return extension;
    }
    return nullptr;
}

namespace
{
// Hands the extension the properties its component holds under the extension name, then
// clears them there.
template<class C, class E>
void ApplyPending(Ref<C> component, Ref<E> extension, PropertyName extensionName)
{
    for (int32_t i = 0; i < component->GetNumExtensionProperties(); ++i)
    {
        if (!(component->ReadExtensionName(i) == extensionName))
            continue;
        PropertyName property = component->ReadExtensionPropertyName(i);
        float value = component->ReadExtensionPropertyValue(i);
        extension->ApplyProperty(property, value);
    }
    // Clearing waits until the loop is done, so the indices stay fixed while properties are read.
    // It also keeps a later attach from applying the same values again.
    component->ClearExtensionProperties(extensionName);
}
} // namespace

void AudioExtensionManager::ApplyPendingSourceProperties(Ref<AudioSourceExtensionBase> extension,
                                                         Ref<System::String> extensionName)
{
    // A name already set, for instance by Update from the registered type, takes precedence.
    // Otherwise the first extension's type name is taken and kept for later calls.
    if (m_SpatializerExtensionName.Get() == PropertyName(0))
        m_SpatializerExtensionName = NameOf(extensionName);
    ApplyPending(extension->get_audioSource(), extension, m_SpatializerExtensionName.Get());
}

void AudioExtensionManager::ApplyPendingListenerProperties(Ref<AudioListenerExtensionBase> extension,
                                                           Ref<System::String> extensionName)
{
    if (m_ListenerSpatializerExtensionName.Get() == PropertyName(0))
        m_ListenerSpatializerExtensionName = NameOf(extensionName);
    ApplyPending(extension->get_audioListener(), extension, m_ListenerSpatializerExtensionName.Get());
}

namespace
{
Ref<SpatializerExtensionEntry> EntryFor(Ref<AudioExtensionManager::ListOf<SpatializerExtensionEntry>> entries,
                                        PropertyName plugin)
{
    // The first match wins, and null means the plug-in has no entry. The type getters below turn
    // that null into a null type.
    for (int32_t i = 0; i < entries->Count(); ++i)
        if ((*entries)[i]->name == plugin)
            return (*entries)[i];
    return nullptr;
}
} // namespace

Ref<System::Type> AudioExtensionManager::ListenerSpatializerType()
{
    Ref<SpatializerExtensionEntry> entry =
        EntryFor(m_ListenerSpatializerExtensionTypes.Get(), NameOf(AudioSettings::GetSpatializerPluginName()));
    return entry.Get() != nullptr ? entry->runtimeType->ResolveType() : nullptr;
}

Ref<System::Type> AudioExtensionManager::ListenerSpatializerEditorType()
{
    Ref<SpatializerExtensionEntry> entry =
        EntryFor(m_ListenerSpatializerExtensionTypes.Get(), NameOf(AudioSettings::GetSpatializerPluginName()));
    return entry.Get() != nullptr ? entry->editorType->ResolveType() : nullptr;
}

Ref<System::Type> AudioExtensionManager::SourceSpatializerType()
{
    Ref<SpatializerExtensionEntry> entry =
        EntryFor(m_SourceSpatializerExtensionTypes.Get(), NameOf(AudioSettings::GetSpatializerPluginName()));
    return entry.Get() != nullptr ? entry->runtimeType->ResolveType() : nullptr;
}

void AudioExtensionManager::StartSourceExtension(Ref<AudioSourceExtensionBase> extension)
{
    if (extension.Get() == nullptr)
        return;
    // Runs at every start, even for an extension already listed; only the listing is guarded
    // against repeats.
    extension->OnSourcePlay();
    ListForUpdate(extension);
}

void AudioExtensionManager::ListForUpdate(Ref<AudioSourceExtensionBase> extension)
{
    EnsureBuiltinEntries();
    // An index of -1 marks an extension that is not listed; any other value keeps it from being
    // added, and so updated, twice.
    if (extension->m_ExtensionManagerUpdateIndex != -1)
        return;
    Ref<ListOf<AudioSourceExtensionBase>> list = m_SourceExtensionsToUpdate.Get();
    list->Add(extension);
    extension->m_ExtensionManagerUpdateIndex = list->Count() - 1;
}

void AudioExtensionManager::UnlistFromUpdate(Ref<AudioSourceExtensionBase> extension)
{
    Ref<ListOf<AudioSourceExtensionBase>> list = m_SourceExtensionsToUpdate.Get();
    int32_t slot = extension->m_ExtensionManagerUpdateIndex;
    if (slot >= 0 && slot < list->Count())
    {
        // Removal fills the gap with the last entry, so no other slot changes. Taking B out of A,
        // B, C, D moves D to slot 1, stores 1 in D and drops slot 3, leaving A, D, C.
        int32_t last = list->Count() - 1;
        Ref<AudioSourceExtensionBase> moved = (*list)[last];
        (*list)[slot] = moved;
        moved->m_ExtensionManagerUpdateIndex = slot;
        list->RemoveAt(last);
    }
    // Must follow the move: when the extension is itself the last entry, moved is the same object
    // and has just been given its old slot again. For one not listed, this is the only effect.
    extension->m_ExtensionManagerUpdateIndex = -1;
}

void AudioExtensionManager::Update()
{
    EnsureBuiltinEntries();
    PropertyName spatializer = NameOf(AudioSettings::GetSpatializerPluginName());
    // The extension names are worked out again only when the plug-in name differs from the one
    // seen by the previous Update.
    if (!(m_SpatializerName.Get() == spatializer))
    {
        m_SpatializerName = spatializer;
        Ref<System::Type> sourceType = SourceSpatializerType();
        if (sourceType.Get() != nullptr)
            m_SpatializerExtensionName = TypeNameOf(sourceType);
        if (ListenerSpatializerEditorType().Get() != nullptr)
            m_ListenerSpatializerExtensionName = TypeNameOf(ListenerSpatializerType());
    }

    System::Object* found = GetAudioListener().Get();
    // GetAudioListener promises no more than a Component, so the class is checked before the
    // object is typed as a listener. Null or another class skips the listener's part of the
    // update.
    Ref<AudioListener> listener =
        found != nullptr && cilnat::ClassHasParent(found->GetClass(), cilnat::ClassOf<AudioListener>())
            ? Ref<AudioListener>::FromObject(found)
            : Ref<AudioListener>(nullptr);
    if (listener)
    {
        Ref<AudioListenerExtensionBase> extension = AttachListenerSpatializer(listener);
        if (extension.Get() != nullptr)
            extension->OnUpdate();
    }

    Ref<ListOf<AudioSourceExtensionBase>> list = m_SourceExtensionsToUpdate.Get();
    // The count is read again each step: an extension's update may list or unlist others.
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        Ref<AudioSourceExtensionBase> extension = (*list)[i];
        extension->OnUpdate();
    }

    // The index is kept between updates, and the list may have shrunk since it was last used.
    if (m_NextStopIndex.Get() >= list->Count())
        m_NextStopIndex = 0;
    int32_t count = list->Count();
    if (count <= 0)
        return;
    // Spreads the stop checks over several updates: 5 listed extensions give 1 check and 20 give
    // 3, so an unchanged list of 20 is covered in 7 updates.
    int32_t checks = count / 8 + 1;
    for (int32_t check = 0; check < checks; ++check)
    {
        // An extension's stop may have unlisted others: never index past the list.
        if (m_NextStopIndex.Get() >= list->Count())
        {
            if (list->Count() == 0)
                return;
            m_NextStopIndex = 0;
        }
        Ref<AudioSourceExtensionBase> extension = (*list)[m_NextStopIndex.Get()];
        Ref<AudioSource> source = extension->get_audioSource();
        if (!source || !source->get_enabled() || !source->get_isPlaying())
        {
            extension->OnSourceStop();
            UnlistFromUpdate(extension);
            // UnlistFromUpdate has put the last entry into the freed slot, so the index stays
            // where it is and that entry is checked next. It goes back to 0 when the freed slot
            // was the end of the list.
            if (m_NextStopIndex.Get() >= list->Count())
                m_NextStopIndex = 0;
        }
        else
        {
            int32_t next = m_NextStopIndex.Get() + 1;
            m_NextStopIndex = next >= list->Count() ? 0 : next;
        }
    }
}
} // namespace TolvaEngine
