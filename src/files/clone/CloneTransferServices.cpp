/*
 * Copies an object's data by serializing the source into temporary memory blocks and reading them
 * back into the copy. A separate pass then runs the copy through a remapper that replaces its
 * instance IDs by way of the clone's table. Both passes sit behind one static service object,
 * which the install function hands to the object model as a plain pointer.
 */
#include "files/clone/CloneTransferServices.h"

#include "core/logging/Log.h"
#include "files/cache/MemoryCacher.h"
#include "files/serialized/ObjectTransfer.h"
#include "objects/clone/CloneObject.h"

namespace
{
// Transfer flags of the copy: owner links are skipped both ways (the object model sets them),
// and the read side also marks the data as coming from a duplicate.
constexpr uint32_t kCloneWriteFlags = 0x4000;
constexpr uint32_t kCloneReadFlags = 0x10004080;
// The read flags without 0x10000000.
constexpr uint32_t kCloneRemapFlags = 0x4080;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    // Keeps a reference, so the table must outlive the functor; RemapReferences uses both within
    // one call.
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return RemapCloneInstanceID(m_Table, instanceID); }

private:
    const CloneRemapTable& m_Table;
};

class CloneTransferServices : public CloneDataServices
{
public:
    void CopyObjectData(Object& source, Object& copy) override
    {
        BlockMemoryCacheWriter blocks(kMemTempAlloc);
        TransferStreamWriter writer(kCloneWriteFlags);
        writer.GetCachedWriter().InitWrite(blocks);
        source.VirtualRedirectTransfer(writer);
        const uint64_t size = writer.GetCachedWriter().GetPosition();
        if (!writer.GetCachedWriter().CompleteWriting())
        {
            // Returning here leaves the copy as it was. After a read error, by contrast, it may
            // already hold part of the data.
            ErrorStringMsg("Error while writing serialized data.");
            return;
        }
        // The reader works on the blocks of the writer above, so that object has to stay alive
        // until the read ends.
        MemoryCacherReadBlocks reader(blocks.Blocks(), size, kMemoryCacheBlockSize);
        TransferStreamReader transfer(kCloneReadFlags, copy.GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, size);
        copy.VirtualRedirectTransfer(transfer);
        const uint64_t end = transfer.GetCachedReader().End();
        if (end > size || transfer.GetCachedReader().IsOutOfBounds())
            ErrorStringMsg("Error while reading serialized data.");
    }

    void RemapReferences(Object& copy, const CloneRemapTable& table) override
    {
        RemapFunctorTempRemapTable functor(table);
        TransferPPtrRemapper remapper(kCloneRemapFlags, functor, true);
        copy.VirtualRedirectTransfer(remapper);
    }
};

CloneTransferServices gServices;
}

void InstallCloneTransferServices() { SetCloneDataServices(&gServices); }

void UninstallCloneTransferServices()
{
    // Services that someone else installed in the meantime stay in place.
    if (GetCloneDataServices() == &gServices)
        SetCloneDataServices(nullptr);
}
