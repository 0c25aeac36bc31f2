#pragma once
// Deleting many objects in batches of at most 256: each object is detached from its
// serialized file when it has one; closing a batch takes the objects out of the instance-ID
// map under one hold of the object-creation lock and deletes them. Callers rely on the
// objects being gone from the map once the batch is closed.
#include <cstddef>

class Object;

inline constexpr size_t kMaxBatchDeleteObjects = 256;

struct BatchDelete
{
    Object* objects[kMaxBatchDeleteObjects];
    size_t reservedCount;
    size_t count;
};

// Opens a batch for `count` objects (clamped to 256).
BatchDelete CreateBatchDelete(size_t count);
// False (nothing added) when the batch is full.
bool AddToBatchDelete(BatchDelete& batch, Object* object);
void CommitBatchDelete(BatchDelete& batch);

// Number of batches closed since start (diagnostics and tests).
size_t GetCommittedBatchDeleteCount();
