#pragma once
// Services built from the transfer routines alone: copying the serialized state of one
// object into another of the same class, and collecting every object an object reaches
// through strong references.
#include <cstdint>
#include <set>
#include <vector>

#include "serialize/transfer/TransferPPtrRemapper.h"

class Object;

// Both log their failure and return false.
bool WriteObjectToMemory(Object& object, std::vector<uint8_t>& buffer, uint32_t flags);
bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& buffer, uint32_t flags);
void CopySerializedObject(Object& source, Object& destination);

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int32_t>& ids) : m_IDs(&ids) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>* m_IDs;
};

// Adds the object and everything it reaches strongly; the caller clears the set first for
// a fresh collection.
void CollectStrongReferences(Object& object, std::set<int32_t>& ids);
