#pragma once
// Records used by the serialization tests: one of every field kind.
#include <string>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializedValueTypes.h"

struct EveryKindRecord
{
    bool m_Enabled = false;
    uint8_t m_Layer = 0;
    int16_t m_Short = 0;
    int32_t m_Count = 0;
    uint32_t m_Mask = 0;
    int64_t m_Big = 0;
    float m_Speed = 0;
    double m_Precise = 0;
    std::string m_Name;
    Vector3f m_Position;
    Quaternionf m_Rotation;
    ColorRGBAf m_Color;
    Rectf m_Rect;
    Hash128 m_Hash;
    std::vector<int32_t> m_Values;
    std::vector<std::string> m_Tags;
    std::vector<Vector2f> m_Points;
    ObjectReference m_Target;
    std::vector<ObjectReference> m_Targets;
    std::vector<std::pair<std::string, ObjectReference>> m_Named;
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    StreamingInfo m_Stream;

    static const char* GetTypeString() { return "EveryKindRecord"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_Layer, "m_Layer");
        // The two one-byte fields are padded here before m_Short. A reader has to align at the
        // same point or every later field is read from the wrong offset.
        transfer.Align();
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Mask, "m_Mask");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Precise, "m_Precise");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Points, "m_Points");
        // Of the reference fields, just this one passes a meta flag, so references are covered
        // both with and without one.
        transfer.Transfer(m_Target, "m_Target", kMetaStrongReference);
        transfer.Transfer(m_Targets, "m_Targets");
        transfer.Transfer(m_Named, "m_Named");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Gradient, "m_Gradient");
        transfer.Transfer(m_Stream, "m_Stream");
    }
};

inline EveryKindRecord MakeEveryKindRecord()
{
    EveryKindRecord r;
    r.m_Enabled = true;
    // 200 does not fit a signed byte; read as signed it would come back as -56.
    r.m_Layer = 200;
    r.m_Short = -1234;
    r.m_Count = 123456;
    // The top bit is set, so a mix-up with a signed 32-bit value shows as a negative number.
    r.m_Mask = 0xDEADBEEF;
    // Negative and wider than 32 bits, so both truncation and lost sign extension change it.
    r.m_Big = -0x123456789ALL;
    r.m_Speed = 2.5f;
    // One third has no exact binary form, so passing through a float on the way would alter the
    // value.
    r.m_Precise = 1.0 / 3.0;
    r.m_Name = "Player";
    r.m_Position = {1, 2, 3};
    // Deliberately not of unit length (0.25 + 0.5625 = 0.8125), so normalizing it during a
    // transfer would be noticed.
    r.m_Rotation = {0, 0.5f, 0, 0.75f};
    r.m_Color = {0.1f, 0.2f, 0.3f, 0.4f};
    r.m_Rect = {1, 2, 30, 40};
    // All sixteen bytes of the hash differ, so swapped bytes or swapped halves cannot go
    // unnoticed.
    r.m_Hash.u64[0] = 0x0102030405060708ULL;
    r.m_Hash.u64[1] = 0x1112131415161718ULL;
    r.m_Values = {1, -2, 3, 0x7FFFFFFF};
    r.m_Tags = {"a", "", "longer tag text"};
    r.m_Points = {{1, 2}, {3, 4}};
    r.m_Target.m_InstanceID = 42;
    r.m_Targets.resize(3);
    r.m_Targets[0].m_InstanceID = 7;
    // A zero ID between a positive and a negative one checks that an empty reference keeps its
    // place in the array.
    r.m_Targets[1].m_InstanceID = 0;
    r.m_Targets[2].m_InstanceID = -8;
    r.m_Named = {{"first", ObjectReference{11}}, {"second one", ObjectReference{12}}};
    r.m_Curve.m_Curve = {{0, 1, 0, 0}, {1, 2, 0.5f, 0.5f}, {2, 0, -1, -1}};
    r.m_Curve.m_PreInfinity = 1;
    // The counts cover color times 0 to 2 and alpha times 0 to 1. The times at index 0 are not set
    // below and keep their defaults.
    r.m_Gradient.m_NumColorKeys = 3;
    r.m_Gradient.m_NumAlphaKeys = 2;
    r.m_Gradient.m_Keys[0] = {1, 0, 0, 1};
    r.m_Gradient.m_Keys[1] = {0, 1, 0, 0.5f};
    r.m_Gradient.m_Keys[2] = {0, 0, 1, 0};
    r.m_Gradient.m_ColorTimes[1] = 30000;
    r.m_Gradient.m_ColorTimes[2] = 65535;
    r.m_Gradient.m_AlphaTimes[1] = 65535;
    r.m_Gradient.m_Mode = 1;
    r.m_Stream.offset = 64;
    r.m_Stream.size = 1024;
    r.m_Stream.path = "archive:/data.resS";
    return r;
}

#include "objects/base/PersistentManagerServices.h"

// Stands in for the persistent manager's reference conversions: file ID 0 with the
// instance ID as path ID, except for the one mapped reference a test names.
class FakeReferenceServices : public PersistentManagerServices
{
public:
    // Saves the current services before replacing them. Nested instances must be destroyed in
    // reverse order, or a destructor would reinstall services that no longer exist.
    FakeReferenceServices() : m_Previous(GetPersistentManagerServices()) { SetPersistentManagerServices(this); }
    ~FakeReferenceServices() override { SetPersistentManagerServices(m_Previous); }

    // Zero means that no mapping is set, so instance ID 0 itself cannot be mapped.
    int32_t m_MappedID = 0;
    PPtrLocalIdentifier m_Mapped{0, 0};

    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t id) override
    {
        // The mapping is tested first in both directions so that it round-trips: with ID 42 mapped
        // to {3, 900}, 42 becomes {3, 900} and that becomes 42 again.
        if (m_MappedID != 0 && id == m_MappedID)
            return m_Mapped;
        // The sign is kept, so ID -8 becomes {0, -8} and converts back to -8.
        return PPtrLocalIdentifier{0, id};
    }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier& local) override
    {
        if (m_MappedID != 0 && local.fileID == m_Mapped.fileID && local.pathID == m_Mapped.pathID)
            return m_MappedID;
        // A reference into another file that is not the mapped one has no object here and becomes
        // 0.
        return local.fileID == 0 ? int32_t(local.pathID) : 0;
    }
    // The remaining overrides do nothing or report that nothing was found, so no object is loaded
    // through this class.
    void MakeObjectUnpersistent(int32_t, bool) override {}
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindLoadedNotIntegrated(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t) override { return false; }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char*, int64_t) override { return 0; }
    void LoadPreloadDataObjects(Object*) override {}
    bool LoadAndIntegrateAllObjects(const char*) override { return false; }

private:
    // Borrowed, not owned: it is put back by the destructor and must outlive this object.
    PersistentManagerServices* m_Previous;
};
