#pragma once
// The foundation: the first kit object, holding the allocator every kit allocation goes
// through and the error callback kit messages go to. One exists at a time.
#include <cstddef>

#include "physics3d/KitTypes.h"

namespace physics3d
{
class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    // Memory aligned to 16 bytes; typeName, file and line say who asks.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(ErrorCode code, const char* message, const char* file, int line) = 0;
};

class Foundation
{
public:
    // Null for another kit version, or while a foundation exists.
    static Foundation* create(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
    static Foundation* get();
    void release();

    // Codes outside the mask are not passed to the error callback.
    void setErrorLevel(int mask) { m_ErrorMask = mask; }
    int getErrorLevel() const { return m_ErrorMask; }
    // Passes a message to the error callback when its code is in the mask.
    void report(ErrorCode code, const char* message, const char* file, int line);
    AllocatorCallback& getAllocator() { return m_Allocator; }

private:
    Foundation(AllocatorCallback& allocator, ErrorCallback& errors);
    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    int m_ErrorMask = kErrorMaskAll;
};
} // namespace physics3d
