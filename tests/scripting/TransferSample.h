#pragma once
// An engine object as a record: the record runs the object's own routine (the one its
// transfer slots run, instantiated for every back end in the class's source file), so the
// record helpers and the conformance harness apply. A sample owns a fresh object. The slots
// themselves are checked by the registered-class sweep.
#include <string>
#include <vector>

#include "ScriptingTestSupport.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeListing.h"

template<class T>
struct TransferView
{
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        object->Transfer(transfer);
    }
    T* object;
};

template<class T>
struct TransferSample : TransferView<T>
{
    TransferSample() { this->object = MakeNative<T>(); }
    ~TransferSample() { DestroySingleObject(this->object); }
    TransferSample(const TransferSample&) = delete;
    TransferSample& operator=(const TransferSample&) = delete;
};
