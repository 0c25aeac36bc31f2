#pragma once
// Object references in serialized data. A reference is held in memory as an instance ID;
// on disk it is a record "PPtr<ClassName>" with "m_FileID" ("int") and "m_PathID"
// ("SInt64"), 12 bytes in the stream form.
//
// File IDs and path IDs are converted by the persistent manager (through the object
// model's InstanceIDToPPtrLocalIdentifier and PPtrLocalIdentifierToInstanceID). The record
// and its fields are the object model's ObjectReferenceField (the object model's classes
// transfer their references with it too); a reference type joins the transfer protocol with
// the members listed there.
#include "files/serialize/TransferFlags.h"
#include "objects/gameobject/ObjectReferenceField.h"

// A reference to any object ("PPtr<Object>"): the element type of reference arrays and
// the form in which converting reads request references.
template<>
const char* ObjectReferenceField<Object>::GetTypeString();
using ObjectReference = ObjectReferenceField<Object>;
