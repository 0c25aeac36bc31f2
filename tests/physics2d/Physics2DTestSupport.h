#pragma once
// A 2D physics object as a plain value for the transfer conformance harness: a new view
// owns a new, Reset object of the class; a view of an existing object leaves it alone.
#include "objects/base/Object.h"
#include "objects/base/ObjectModel.h"

template<class T>
T* ProduceResetObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
    object->Reset();
    return object;
}

template<class T>
struct ObjectView
{
    ObjectView() : object(ProduceResetObject<T>()), owned(true) {}
    explicit ObjectView(T* existing) : object(existing), owned(false) {}
    ~ObjectView()
    {
        if (owned)
            DestroySingleObject(object);
    }
    ObjectView(const ObjectView&) = delete;
    ObjectView& operator=(const ObjectView&) = delete;

    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }

    T* object;
    bool owned;
};
