/*
 * Checks that CloneObject copies a serialized node field by field while the clone transfer
 * services are installed. The fixture installs those services around each test, and the test then
 * compares the copy with its source. References to other objects must stay as they were, while a
 * reference to the source itself must point to the copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/clone/CloneTransferServices.h"
#include "files/persistent/PersistentTestSupport.h"
#include "objects/clone/CloneObject.h"

namespace
{
class CloneTransferTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        InstallCloneTransferServices();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, so the services go while the base fixture's state still exists.
        UninstallCloneTransferServices();
        PersistentManagerTest::TearDown();
    }
};

TEST_F(CloneTransferTest, SerializedCopyThroughBlocksWithSelfReferenceRemapped)
{
    SerTestNode* source = MakeTestObject<SerTestNode>();
    SerTestNode* external = MakeTestObject<SerTestNode>();
    m_Made.push_back(source);
    m_Made.push_back(external);
    source->m_Value = 99;
    source->m_Scale = 2.5f;
    // Longer than one 256-byte block.
    source->m_Name = std::string(700, 'n');
    source->m_Parent = ObjectReference{external->GetInstanceID()};
    source->m_Children.push_back(ObjectReference{source->GetInstanceID()});
    source->m_Children.push_back(ObjectReference{external->GetInstanceID()});

    Object* copyObject = CloneObject(*source);
    ASSERT_NE(copyObject, nullptr);
    ASSERT_NE(copyObject, source);
    // Added after the checks above, so m_Made cannot receive a null or the source a second time.
    m_Made.push_back(copyObject);
    SerTestNode* copy = static_cast<SerTestNode*>(copyObject);
    EXPECT_EQ(copy->m_Value, 99);
    EXPECT_EQ(copy->m_Scale, 2.5f);
    EXPECT_EQ(copy->m_Name, std::string(700, 'n'));
    EXPECT_EQ(copy->m_Parent.GetInstanceID(), external->GetInstanceID());
    ASSERT_EQ(copy->m_Children.size(), 2u);
    EXPECT_EQ(copy->m_Children[0].GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(copy->m_Children[1].GetInstanceID(), external->GetInstanceID());
    // The source keeps its own references.
    EXPECT_EQ(source->m_Children[0].GetInstanceID(), source->GetInstanceID());
}
}
