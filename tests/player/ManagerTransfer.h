#pragma once
// A manager as the object transfers see it: every back end goes through the object's
// redirect. A sample owns a fresh manager, so the conformance harness can make its own.
#include <string>
#include <vector>

#include "player/PlayerTestSupport.h"
#include "files/serialize/TransferUtility.h"
#include "files/serialize/TypeTreeListing.h"
#include "files/serialized/ObjectTransfer.h"

template<class Manager>
struct ManagerView
{
    static const char* GetTypeString() { return TypeOf<Manager>()->className; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        RedirectObjectTransfer(*manager, transfer);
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
