#pragma once
// The non-generic collections of System.Collections: ArrayList, Stack and Hashtable, over
// object references. Hashtable keeps the class library's double-hashing bucket table, so
// its enumeration order (highest bucket first) is the class library's for keys whose hash
// codes agree with it (numbers, enums).
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Stack.h"

namespace System::Collections
{
class ArrayList : public Object
{
    CIL_CLASS(ArrayList, Object)
public:
    ArrayList() {}
    static cilnat::Ref<ArrayList> New();

    int32_t Count() const { return m_List.Get() ? m_List.Get()->Count() : 0; }
    int32_t Add(cilnat::Ref<Object> value);
    cilnat::Ref<Object>& operator[](int32_t index) { return (*m_List)[index]; }
    void Insert(int32_t index, cilnat::Ref<Object> value) { m_List->Insert(index, value); }
    void RemoveAt(int32_t index) { m_List->RemoveAt(index); }
    void Remove(cilnat::Ref<Object> value) { m_List->Remove(value); }
    bool Contains(cilnat::Ref<Object> value) { return m_List->Contains(value); }
    int32_t IndexOf(cilnat::Ref<Object> value) { return m_List->IndexOf(value); }
    void Clear() { m_List->Clear(); }
    cilnat::Ref<Array> ToArray() { return m_List->ToArray(); }

    CIL_FIELD(internal, cilnat::Ref<Generic::List<cilnat::Ref<Object>>>, m_List);
};

class Stack : public Object
{
    CIL_CLASS(Stack, Object)
public:
    Stack() {}
    static cilnat::Ref<Stack> New();

    int32_t Count() const { return m_Stack.Get() ? m_Stack.Get()->Count() : 0; }
    void Push(cilnat::Ref<Object> value) { m_Stack->Push(value); }
    cilnat::Ref<Object> Pop() { return m_Stack->Pop(); }
    cilnat::Ref<Object> Peek() { return m_Stack->Peek(); }
    bool Contains(cilnat::Ref<Object> value) { return m_Stack->Contains(value); }
    void Clear() { m_Stack->Clear(); }
    cilnat::Ref<Object> At(int32_t i) { return m_Stack->At(i); }

    CIL_FIELD(internal, cilnat::Ref<Generic::Stack<cilnat::Ref<Object>>>, m_Stack);
};

class Hashtable : public Object
{
    CIL_CLASS(Hashtable, Object)
public:
    struct Bucket
    {
        Object* key;        // null: never used; the table's own sentinel: removed
        Object* val;
        int32_t hash_coll;  // hash code, top bit set when a collision passed through
        int32_t padding;
    };

    Hashtable() {}
    static cilnat::Ref<Hashtable> New();

    int32_t Count() const { return count; }
    void Add(cilnat::Ref<Object> key, cilnat::Ref<Object> value) { Insert(key, value, true); }
    void Set(cilnat::Ref<Object> key, cilnat::Ref<Object> value) { Insert(key, value, false); }
    // Null when the key is absent.
    cilnat::Ref<Object> Get(cilnat::Ref<Object> key);
    bool ContainsKey(cilnat::Ref<Object> key);
    void Remove(cilnat::Ref<Object> key);
    void Clear();
    // The keys and values of the used buckets (removed ones hold the table's sentinel).
    static void CilWalkStorage(const Object* self, RuntimeLivenessState* walk);
    // Calls f(key, value) in the class library's enumeration order.
    template<class F>
    void ForEach(F f)
    {
        int32_t v = version;
        for (int32_t b = bucketsLength - 1; b >= 0; --b)
        {
            Bucket& e = Buckets()[b];
            if (e.key != nullptr && e.key != Sentinel())
            {
                f(cilnat::Ref<Object>(e.key), cilnat::Ref<Object>(e.val));
                if (v != version)
                    cilnat::RaiseCollectionModified();
            }
        }
    }

    CIL_FIELD(internal, void*, buckets);   // Bucket[] in scanned collector memory
    CIL_FIELD(internal, int32_t, bucketsLength);
    CIL_FIELD(internal, int32_t, count);
    CIL_FIELD(internal, int32_t, occupancy);
    CIL_FIELD(internal, int32_t, loadsize);
    CIL_FIELD(internal, float, loadFactor);
    CIL_FIELD(internal, int32_t, version);

private:
    Bucket* Buckets() { return static_cast<Bucket*>(buckets); }
    Object* Sentinel() { return reinterpret_cast<Object*>(this); }
    void Insert(cilnat::Ref<Object> key, cilnat::Ref<Object> value, bool add);
    int32_t Find(cilnat::Ref<Object> key);
    void Rehash(int32_t newSize);
    void PutEntry(Bucket* table, int32_t length, Object* key, Object* value, int32_t hashcode);
};
} // namespace System::Collections
