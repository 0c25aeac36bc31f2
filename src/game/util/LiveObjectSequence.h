#pragma once
// A view of a list of engine objects that shows only the ones still alive: a destroyed
// object equals null and is skipped, so counting, minimum and maximum over a target set see
// its live members only. Scripts walk it with range-for (typed) or through its managed
// enumerator (untyped); neither can be reset.
#include <iterator>

#include "api/objects/Object.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class LiveObjectSequenceBase : public System::Object, public System::Collections::IEnumerable
{
    CIL_CLASS(LiveObjectSequenceBase, System::Object, System::Collections::IEnumerable)
public:
    // The list's untyped core: every List<T> is one, whatever its element type. Its elements
    // are read only through the typed view's reader, as the Ref<T> they are.
    using SourceList = System::Collections::Generic::ListBase;
    using ElementReader = cilnat::Ref<TolvaEngine::Object> (*)(SourceList* list, int32_t index);

    LiveObjectSequenceBase() {}
    CIL_FIELD(public, cilnat::Ref<SourceList>, source);

    class Enumerator : public System::Object, public System::Collections::IEnumerator
    {
        CIL_CLASS(Enumerator, System::Object, System::Collections::IEnumerator)
    public:
        Enumerator() {}
        CIL_FIELD(private, cilnat::Ref<LiveObjectSequenceBase>, sequence);
        CIL_FIELD(private, int32_t, index) = -1;
        CIL_FIELD(private, cilnat::Ref<TolvaEngine::Object>, current);

    public:
        static cilnat::Ref<Enumerator> New(cilnat::Ref<LiveObjectSequenceBase> sequence);
        CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Object>, get_Current, ());
        CIL_OVERRIDE_METHOD(public, bool, MoveNext, ());
        // NotSupportedException: a live view cannot start over.
        CIL_OVERRIDE_METHOD(public, void, Reset, ());
        CIL_PROPERTY(Current, get_Current, );
    };
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, GetEnumerator, ());

protected:
    int32_t Count() const { return source.Get()->Count(); }
    // The element at index, read through the list's element type.
    cilnat::Ref<TolvaEngine::Object> ElementAt(int32_t index)
    {
        SourceList* list = source.operator->();
        if (readElement == nullptr)   // a sequence the runtime made by its class alone
            cilnat::RaiseNullReferenceException();
        return reinterpret_cast<ElementReader>(readElement)(list, index);
    }
    // The index of the first live element from `from` on; the count when none is left.
    int32_t NextLive(int32_t from);

    // The ElementReader of the typed view that made the sequence: a function, not a
    // reference, so the collector has nothing to see in it.
    CIL_FIELD(protected, void*, readElement) = nullptr;
};

template<class T>
class LiveObjectSequence : public LiveObjectSequenceBase
{
public:
    using TypedList = System::Collections::Generic::List<cilnat::Ref<T>>;

    LiveObjectSequence() {}
    explicit LiveObjectSequence(cilnat::PrototypeTag t) : LiveObjectSequenceBase(t) {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::GenericInstance(cilnat::ClassSlot<LiveObjectSequenceBase>(), {cilnat::ManagedClassOf<T>()});
    }
    // A view of the list; the list itself stays the caller's.
    static cilnat::Ref<LiveObjectSequence> New(cilnat::Ref<TypedList> list)
    {
        cilnat::Ref<LiveObjectSequence> sequence = cilnat::NewObjectOfClass<LiveObjectSequence>(CilClosedClass());
        sequence->source = list;
        sequence->readElement = reinterpret_cast<void*>(&ReadElement);
        return sequence;
    }

    class Iterator
    {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = cilnat::Ref<T>;
        Iterator(LiveObjectSequence* sequence, int32_t index) : m_Sequence(sequence), m_Index(index) {}
        cilnat::Ref<T> operator*() const { return m_Sequence->Typed()[m_Index]; }
        Iterator& operator++()
        {
            m_Index = m_Sequence->NextLive(m_Index + 1);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Index != other.m_Index; }

    private:
        LiveObjectSequence* m_Sequence;
        int32_t m_Index;
    };
    Iterator begin() { return Iterator(this, NextLive(0)); }
    Iterator end() { return Iterator(this, Count()); }

private:
    TypedList& Typed() { return static_cast<TypedList&>(*source); }
    static cilnat::Ref<TolvaEngine::Object> ReadElement(SourceList* list, int32_t index)
    {
        return (*static_cast<TypedList*>(list))[index];
    }
};
} // namespace Game
