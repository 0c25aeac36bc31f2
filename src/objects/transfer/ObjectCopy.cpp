/*
 * Runs an object's virtual transfer against memory. A stream writer fills a byte vector, a stream
 * reader replays it into another object, and a remapper walks the references just to gather their
 * IDs. A copy needs both objects to lay out their fields alike, so the types are compared before a
 * byte is written.
 */
#include "objects/transfer/ObjectCopy.h"

#include "core/logging/Log.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/cache/MemoryCacher.h"

bool WriteObjectToMemory(Object& object, std::vector<uint8_t>& buffer, uint32_t flags)
{
    // The swap empties the vector, so old bytes cannot count in the size comparison below.
    std::vector<uint8_t>().swap(buffer);
    MemoryCacheWriter cacher(buffer);
    TransferStreamWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cacher);
    object.VirtualRedirectTransfer(writer);
    // Taken before completion; the finished buffer must hold exactly this many bytes.
    const uint64_t written = writer.GetCachedWriter().GetPosition();
    const bool completed = writer.GetCachedWriter().CompleteWriting();
    if (!completed || written != buffer.size())
    {
        ErrorStringMsg("Error while writing serialized data.");
        return false;
    }
    return true;
}

bool ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& buffer, uint32_t flags)
{
    MemoryCacheReader cacher(buffer);
    TransferStreamReader reader(flags, object.GetMemoryLabel());
    reader.GetCachedReader().InitRead(cacher, 0, buffer.size());
    object.VirtualRedirectTransfer(reader);
    const uint64_t end = reader.GetCachedReader().End();
    // Ending short of the buffer is accepted, running past it is not.
    if (end > buffer.size() || reader.GetCachedReader().IsOutOfBounds())
    {
        ErrorStringMsg("Error while reading serialized data.");
        return false;
    }
    return true;
}

void CopySerializedObject(Object& source, Object& destination)
{
    if (source.GetType() != destination.GetType())
    {
        ErrorStringMsg("Source and Destination Types do not match");
        return;
    }
    if (source.IsScriptBehaviour())
    {
        TypeTree a(kMemTypeTree);
        TypeTree b(kMemTypeTree);
        GenerateObjectTypeTree(source, a, kTransferSkipOwnerLinks);
        GenerateObjectTypeTree(destination, b, kTransferSkipOwnerLinks);
        if (!IsTypeTreeEqual(RootOf(a), RootOf(b)))
        {
            ErrorStringMsg("Source and Destination Types do not match");
            return;
        }
    }
    std::vector<uint8_t> buffer;
    WriteObjectToMemory(source, buffer, kTransferSkipOwnerLinks);
    ReadObjectFromMemory(destination, buffer, kTransferSkipOwnerLinks);
    // The repairs come first: a Transform's awake puts the repaired field values into its
    // hierarchy slot.
    destination.CheckConsistency();
    destination.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return instanceID;
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr)
        return instanceID;
    // Inserting before descending ends cycles: with A to B to A, the second A is already in the
    // set.
    if (!m_IDs->insert(instanceID).second)
        return instanceID;
    TransferPPtrRemapper remapper(0, *this, false);
    object->VirtualRedirectTransfer(remapper);
    return instanceID;
}

void CollectStrongReferences(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor functor(ids);
    functor.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
