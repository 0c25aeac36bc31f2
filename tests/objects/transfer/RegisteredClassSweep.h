#pragma once
// Every concrete class the type registry knows, through its own transfer slots: its tree
// describes exactly what its stream writer writes, and the stream reader and the converting
// reader (with that tree) read it back to the same bytes. A class that joins the registry
// joins this check; call it from each subsystem's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/type/TypeManager.h"
#include "serialize/transfer/TransferConformance.h"

// The names of the classes checked.
inline std::vector<std::string> ExpectEveryRegisteredClassTransfersThroughItsSlots()
{
    std::vector<std::string> checked;
    std::vector<const RuntimeTypeInfo*> types;
    FindAllDerivedTypes(TypeOf<Object>(), types, true);
    for (const RuntimeTypeInfo* type : types)
    {
        SCOPED_TRACE(type->className);
        Object* source = Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault);
        if (source == nullptr)
            continue;
        TypeTree tree;
        GenerateObjectTypeTree(*source, tree, 0);
        EXPECT_STREQ(RootOf(tree).GetName(), "Base");
        EXPECT_STREQ(RootOf(tree).GetType(), type->className);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObjectToMemory(*source, bytes, 0));
        EXPECT_EQ(conformance::Walk(RootOf(tree), bytes, 0, nullptr), bytes.size());

        Object* streamed = Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault);
        Object* converted = Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault);
        EXPECT_TRUE(ReadObjectBytesExactly(*streamed, bytes));
        EXPECT_TRUE(ReadObjectConverting(*converted, tree, bytes));
        std::vector<uint8_t> again;
        for (Object* copy : {streamed, converted})
        {
            EXPECT_TRUE(WriteObjectToMemory(*copy, again, 0));
            EXPECT_EQ(again, bytes);
            DestroySingleObject(copy);
        }
        DestroySingleObject(source);
        checked.push_back(type->className);
    }
    return checked;
}
