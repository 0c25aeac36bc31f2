#pragma once
// The no-references class attribute: objects of a class that carries it hold no references
// worth following when the unused-asset collection marks what is reachable. Each class
// carries it itself (through its ObjectClassDescription); derived classes without it are
// not in the set, whatever their base carries.
#include <cstdint>

#include "objects/type/RuntimeTypeInfo.h"

struct ObjectClassDescription;

inline constexpr uint64_t kNoReferencesClassAttributeCount = 1;
// Gives a class's description the attribute, before the class is registered.
void MarkHoldsNoReferences(ObjectClassDescription& description);
// The attribute's key record.
const RuntimeTypeInfo* GetNoReferencesAttributeType();

// The kind's bit set, filled when the runtime type table is built.
RuntimeTypeAttributeKind& GetNoReferencesAttributeKind();
// One bit test: whether the exact class carries the attribute. False for null.
bool HasNoReferencesAttribute(const RuntimeTypeInfo* type);
