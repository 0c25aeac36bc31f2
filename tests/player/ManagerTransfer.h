#pragma once
// A manager as a record: the record runs the manager's own routine (the one its transfer
// slots run, instantiated for every back end in the manager's source file), so the record
// helpers and the conformance harness apply. A sample owns a fresh manager, so the harness can
// make its own. The slots themselves are checked by the registered-class sweep.
#include <string>
#include <vector>

#include "player/PlayerTestSupport.h"
#include "serialize/transfer/TransferUtility.h"
#include "serialize/transfer/TypeTreeListing.h"

template<class Manager>
struct ManagerView
{
    static const char* GetTypeString() { return TypeOf<Manager>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        manager->Transfer(transfer);
    }

    Manager* manager;
};

// A view that owns a fresh manager.
template<class Manager>
struct ManagerSample : ManagerView<Manager>
{
    ManagerSample() { this->manager = MakePlayerObject<Manager>(); }
    ~ManagerSample() { DestroySingleObject(this->manager); }
    ManagerSample(const ManagerSample&) = delete;
    ManagerSample& operator=(const ManagerSample&) = delete;
};
