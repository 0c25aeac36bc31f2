/*
 * Turns an identifier, with or without settings from the caller, into one complete save or load.
 * SettingsFor folds the identifier into a settings object, which both opens the writer or reader
 * and gives, through GetTag, the tag its record goes by. Saves pass through SaveUnder to Writing,
 * which writes and then commits; loads pass through LoadWith to Reading, which hands the result
 * back out of the scope. Each call creates its own writer or reader, so no open one is shared
 * between calls. The callbacks capture by reference, which holds because they run before the call
 * returns.
 */
#pragma once
// The typed saves and loads of SaveKit, and the writer and reader scopes every entry point
// runs in.
#include <type_traits>

#include "cilnat/Using.h"
#include "savekit/api/SaveKit.h"
#include "savekit/io/SaveKitReaderTyped.h"
#include "savekit/io/SaveKitWriterTyped.h"

namespace savekit
{
// The return type of `write` decides how the commit happens. A callback returning bool can call it
// off with false; with any other return type the commit follows as soon as the callback is done.
// If `write` raises, Commit is not reached. `merge` goes to Commit unchanged.
template<class F>
void SaveKit::Writing(Ref<SaveKitSettings> settings, bool merge, F write)
{
    Ref<SaveKitWriter> writer = SaveKitWriter::Create(settings);
    cilnat::Using(writer, [&] {
        // decltype does not evaluate the call, so `write` runs once, in the branch chosen. The
        // type must be exactly bool: a callback returning the int 0 takes the other branch and
        // still commits, its result dropped.
        if constexpr (std::is_same_v<decltype(write(writer)), bool>)
        {
            if (write(writer))
                writer->Commit(merge);
        }
        else
        {
            write(writer);
            writer->Commit(merge);
        }
    });
}

// The auto return type is deduced from this body, so code that calls Reading must include this
// header and not just the class declaration.
template<class F>
auto SaveKit::Reading(Ref<SaveKitSettings> settings, F read)
{
    Ref<SaveKitReader> reader = SaveKitReader::Create(settings);
    // The lambda returns by value, so a reference given by `read` leaves as a copy and not as a
    // reference into the reader.
    return cilnat::Using(reader, [&] { return read(reader); });
}

namespace typed
{
// `settings` must be set, as its tag is read here. The lambda returns nothing, so Writing takes
// its unconditional branch and ends in Commit(true).
template<class T>
void SaveUnder(Ref<SaveKitSettings> settings, const T& value)
{
    SaveKit::Writing(settings, true, [&](Ref<SaveKitWriter> writer) { writer->Write<T>(value, settings->GetTag()); });
}
} // namespace typed

// T is deduced from the argument, handle included: saving a Ref<Mesh> writes with T = Ref<Mesh>,
// so the matching load has to ask for Ref<Mesh> and not for Mesh.
template<class T>
void SaveKit::Save(const T& value, Ref<String> identifier)
{
    typed::SaveUnder<T>(SettingsFor(identifier), value);
}

// The writer is opened on what SettingsFor returns for the pair, not directly on the caller's
// `settings`; the loads that take settings do the same.
template<class T>
void SaveKit::Save(const T& value, Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    typed::SaveUnder<T>(SettingsFor(identifier, settings), value);
}

namespace typed
{
namespace G = System::Collections::Generic;

// One tag-form read on a reader of the settings' own; its result (an into-read gives 0).
template<class F>
auto LoadWith(Ref<SaveKitSettings> settings, F read)
{
    // Adapts the two-argument callbacks of the loads to the one-argument form Reading takes, so
    // that reader and tag come from the same settings object.
    return SaveKit::Reading(settings, [&](Ref<SaveKitReader> reader) { return read(reader, settings->GetTag()); });
}
} // namespace typed

namespace G = System::Collections::Generic;

// T appears only in the return type and cannot be deduced, so callers name it, as in
// Load<Vector3>(identifier).
template<class T>
T SaveKit::Load(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read<T>(tag); });
}

template<class T>
T SaveKit::Load(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read<T>(tag); });
}

// Reads into an object the caller already has instead of returning a new one. T is deduced from
// `target`, so its static type picks the ReadInto instance.
template<class T>
void SaveKit::LoadInto(Ref<String> identifier, const T& target)
{
    // The comma expression drops whatever ReadInto gives and yields 0, so the callback has a value
    // to pass back through Reading even when the read itself returns void.
    typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadInto<T>(tag, target), 0); });
}

template<class T>
void SaveKit::LoadInto(Ref<String> identifier, const T& target, Ref<SaveKitSettings> settings)
{
    typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadInto<T>(tag, target), 0); });
}

// T is the element type, not the array type: LoadArray<int> gives an Array<int>.
template<class T>
Ref<cilnat::Array<T>> SaveKit::LoadArray(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadArray<T>(tag); });
}

template<class T>
Ref<cilnat::Array<T>> SaveKit::LoadArray(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadArray<T>(tag); });
}

// The handle is passed by value: the read works on the array the caller holds, but cannot make the
// caller's own handle point to another array.
template<class T>
void SaveKit::LoadArrayInto(Ref<String> identifier, Ref<cilnat::Array<T>> target)
{
    typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadArrayInto<T>(tag, target), 0); });
}

template<class T>
void SaveKit::LoadArrayInto(Ref<String> identifier, Ref<cilnat::Array<T>> target, Ref<SaveKitSettings> settings)
{
    typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadArrayInto<T>(tag, target), 0); });
}

// The result is a single array of rank 2, a different type from an array of arrays, so a record of
// that other shape belongs to LoadArray with an array element type.
template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKit::Load2DArray(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read2DArray<T>(tag); });
}

template<class T>
Ref<cilnat::MultiArray<T, 2>> SaveKit::Load2DArray(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read2DArray<T>(tag); });
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKit::Load3DArray(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read3DArray<T>(tag); });
}

template<class T>
Ref<cilnat::MultiArray<T, 3>> SaveKit::Load3DArray(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template Read3DArray<T>(tag); });
}

// Neither K nor V can be deduced; callers name both, key type first.
template<class K, class V>
Ref<G::Dictionary<K, V>> SaveKit::LoadDictionary(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadDictionary<K, V>(tag); });
}

template<class K, class V>
Ref<G::Dictionary<K, V>> SaveKit::LoadDictionary(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadDictionary<K, V>(tag); });
}

template<class T>
Ref<G::List<T>> SaveKit::LoadList(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadList<T>(tag); });
}

template<class T>
Ref<G::List<T>> SaveKit::LoadList(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadList<T>(tag); });
}

// As with LoadArrayInto, the caller's list handle stays the same whatever the read does to the
// list behind it.
template<class T>
void SaveKit::LoadListInto(Ref<String> identifier, Ref<G::List<T>> target)
{
    typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadListInto<T>(tag, target), 0); });
}

template<class T>
void SaveKit::LoadListInto(Ref<String> identifier, Ref<G::List<T>> target, Ref<SaveKitSettings> settings)
{
    typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return (r->template ReadListInto<T>(tag, target), 0); });
}

template<class T>
Ref<G::HashSet<T>> SaveKit::LoadHashSet(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadHashSet<T>(tag); });
}

template<class T>
Ref<G::HashSet<T>> SaveKit::LoadHashSet(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadHashSet<T>(tag); });
}

template<class T>
Ref<G::Queue<T>> SaveKit::LoadQueue(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadQueue<T>(tag); });
}

template<class T>
Ref<G::Queue<T>> SaveKit::LoadQueue(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadQueue<T>(tag); });
}

// The element order is the one ReadStack builds; nothing on the way out reorders it.
template<class T>
Ref<G::Stack<T>> SaveKit::LoadStack(Ref<String> identifier)
{
    return typed::LoadWith(SettingsFor(identifier), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadStack<T>(tag); });
}

template<class T>
Ref<G::Stack<T>> SaveKit::LoadStack(Ref<String> identifier, Ref<SaveKitSettings> settings)
{
    return typed::LoadWith(SettingsFor(identifier, settings), [&](Ref<SaveKitReader> r, Ref<String> tag) { return r->template ReadStack<T>(tag); });
}
} // namespace savekit
