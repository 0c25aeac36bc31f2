#include "files/persistent/InstanceIDRemapper.h"

#include "core/logging/Log.h"

namespace
{
constexpr int64_t kHighestUsableInstanceID = 0x7FFFFFFE;
}

int32_t InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;
    if (m_RangeFileIndex != -1 && identifier.fileIndex == m_RangeFileIndex)
    {
        // Inside the reserved range the ID is arithmetic; an identifier outside the range
        // would collide with IDs handed out after it, so it gets none.
        const int64_t id = int64_t(m_RangeFirst) + 2 * identifier.localIdentifier;
        if (identifier.localIdentifier < 0 || id > int64_t(m_RangeLast))
        {
            ErrorStringMsg("Local identifier %lld lies outside the instance IDs reserved for file %d.",
                           (long long)identifier.localIdentifier, identifier.fileIndex);
            return 0;
        }
        return int32_t(id);
    }
    auto it = m_IdentifierToID.find(identifier);
    if (it != m_IdentifierToID.end())
        return it->second;
    if (int64_t(m_HighestInstanceID) + 2 > kHighestUsableInstanceID)
    {
        ErrorStringMsg("No instance ID is left for objects of serialized files.");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_IdentifierToID.emplace(identifier, m_HighestInstanceID);
    m_IDToIdentifier.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool InstanceIDRemapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    if (m_RangeFileIndex != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast)
    {
        identifier = SerializedObjectIdentifier(m_RangeFileIndex, (int64_t(instanceID) - m_RangeFirst) / 2);
        return true;
    }
    auto it = m_IDToIdentifier.find(instanceID);
    if (it != m_IDToIdentifier.end())
    {
        identifier = it->second;
        return true;
    }
    identifier = SerializedObjectIdentifier(-1, 0);
    return false;
}

void InstanceIDRemapper::RemoveInstanceID(int32_t instanceID)
{
    auto it = m_IDToIdentifier.find(instanceID);
    if (it == m_IDToIdentifier.end())
        return;
    m_IdentifierToID.erase(it->second);
    m_IDToIdentifier.erase(it);
}

bool InstanceIDRemapper::PreallocateRange(int32_t fileIndex, int64_t highest)
{
    if (m_RangeFileIndex != -1 || fileIndex < 0 || highest < 0)
    {
        ErrorStringMsg("Cannot reserve instance IDs for file %d (highest local identifier %lld).", fileIndex, (long long)highest);
        return false;
    }
    const int64_t first = int64_t(m_HighestInstanceID) + 2;
    const int64_t last = first + 2 * highest;
    if (highest > kHighestUsableInstanceID || last > kHighestUsableInstanceID)
    {
        ErrorStringMsg("Cannot reserve instance IDs for file %d: its highest local identifier %lld needs more IDs than are left.",
                       fileIndex, (long long)highest);
        return false;
    }
    m_RangeFirst = int32_t(first);
    m_RangeLast = int32_t(last);
    m_HighestInstanceID = int32_t(last);
    m_RangeFileIndex = fileIndex;
    return true;
}

void InstanceIDRemapper::ReleaseRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}
