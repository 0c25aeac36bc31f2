#include "objects/lifecycle/BatchDelete.h"

#include <algorithm>

#include "objects/base/Object.h"
#include "objects/base/PersistentManagerServices.h"

namespace
{
size_t gCommittedBatches = 0;
}

BatchDelete CreateBatchDelete(size_t count)
{
    BatchDelete batch;
    batch.reservedCount = std::min(count, kMaxBatchDeleteObjects);
    batch.count = 0;
    return batch;
}

bool AddToBatchDelete(BatchDelete& batch, Object* object)
{
    if (batch.count >= kMaxBatchDeleteObjects)
        return false;
    batch.objects[batch.count++] = object;
    return true;
}

void CommitBatchDelete(BatchDelete& batch)
{
    // Detach from the files first: that may take the loading locks, which rank above the
    // object-creation lock.
    PersistentManagerServices* persistent = GetPersistentManagerServices();
    for (size_t i = 0; i < batch.count; ++i)
        if (batch.objects[i] != nullptr && batch.objects[i]->IsPersistent() && persistent != nullptr)
            persistent->MakeObjectUnpersistent(batch.objects[i]->GetInstanceID(), true);
    LockObjectCreation();
    for (size_t i = 0; i < batch.count; ++i)
        DestroySingleObjectNoLock(batch.objects[i]);
    UnlockObjectCreation();
    batch.count = 0;
    ++gCommittedBatches;
}

size_t GetCommittedBatchDeleteCount() { return gCommittedBatches; }
