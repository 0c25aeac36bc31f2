#pragma once
// System.Collections.Generic.List`1: a type-erased core with a typed facade. The engine
// reads the items array as the class's second declared field and the int32 size right
// after it.
#include "cilnat/System/Array.h"

namespace System::Collections::Generic
{
class ListBase : public Object
{
    CIL_CLASS(ListBase, Object)
public:
    static constexpr int32_t DefaultCapacity = 4;   // declared first, as the class library does

    ListBase() {}
    int32_t Count() const { return _size; }
    // Makes room for one more element of the given class and returns its slot.
    uint8_t* AddSlot(cilnat::ClassInfo* elementClass);

    cilnat::Ref<Array> _items;
    int32_t _size;
    int32_t _version;
};

template<class T>
class List : public ListBase
{
public:
    List() {}
    explicit List(cilnat::PrototypeTag t) : ListBase(t) {}
    // An object of the closed class List`1[T].
    static cilnat::Ref<List> New()
    {
        return cilnat::NewObjectOfClass<List>(
            cilnat::GenericInstance(cilnat::ClassSlot<ListBase>(), {cilnat::ClassOf<T>()}));
    }
    void Add(const T& value)
    {
        *reinterpret_cast<T*>(AddSlot(cilnat::ClassOf<T>())) = value;
    }
    T& operator[](int32_t index)
    {
        if (index < 0 || index >= _size)
            _items->CheckIndex(-1);
        return reinterpret_cast<T*>(_items->Data())[index];
    }
};
} // namespace System::Collections::Generic

CIL_ASSERT_OFFSET(System::Collections::Generic::ListBase, _items, 16)
CIL_ASSERT_OFFSET(System::Collections::Generic::ListBase, _size, 24)
