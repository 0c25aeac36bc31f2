#pragma once
// An engine object as the conformance harness sees it: every back end goes through the
// object's own transfer slots. A sample owns a fresh object.
#include <string>
#include <vector>

#include "ScriptingTestSupport.h"
#include "files/serialize/TransferUtility.h"
#include "files/serialize/TypeTreeListing.h"
#include "files/serialized/ObjectTransfer.h"

template<class T>
struct TransferView
{
    static const char* GetTypeString() { return TypeOf<T>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        RedirectObjectTransfer(*object, transfer);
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
