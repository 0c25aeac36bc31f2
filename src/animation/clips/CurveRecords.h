#pragma once
// The keyed curves of a clip: rotations, Euler rotations, positions and scales by path,
// float curves of any animatable property, and object-reference curves that switch a
// property between objects. Each record names what it animates by a path below the
// animated root and, for the float and object curves, a class, a script and an attribute.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/curves/AnimationCurve.h"
#include "core/strings/String.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializedValueTypes.h"

struct RuntimeTypeInfo;
struct ClipScriptTag;

template<> inline const char* ObjectReferenceField<ClipScriptTag>::GetTypeString() { return "PPtr<MonoScript>"; }
typedef ObjectReferenceField<ClipScriptTag> ClipScriptReference;

#define TOLVA_CURVE_TYPE_NAME(NAME)                                                   \
    static const char* GetTypeString()                                                \
    {                                                                                 \
        static const char* const name = FindSerializeCommonString(NAME) != nullptr    \
                                            ? FindSerializeCommonString(NAME)         \
                                            : NAME;                                   \
        return name;                                                                  \
    }

// The Vector3f and quaternion forms of the stored key and curve; the float ones belong to
// the serialization library.
template<>
struct SerializeTraits<KeyframeTpl<Vector3f>> : SerializeTraitsPlainRecord<KeyframeTpl<Vector3f>>
{
    TOLVA_CURVE_TYPE_NAME("Keyframe")
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<Vector3f>& k, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(k.time, "time");
        transfer.Transfer(k.value, "value");
        transfer.Transfer(k.inSlope, "inSlope");
        transfer.Transfer(k.outSlope, "outSlope");
    }
};

template<>
struct SerializeTraits<KeyframeTpl<Quaternionf>> : SerializeTraitsPlainRecord<KeyframeTpl<Quaternionf>>
{
    TOLVA_CURVE_TYPE_NAME("Keyframe")
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<Quaternionf>& k, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(k.time, "time");
        transfer.Transfer(k.value, "value");
        transfer.Transfer(k.inSlope, "inSlope");
        transfer.Transfer(k.outSlope, "outSlope");
    }
};
static_assert(sizeof(KeyframeTpl<Vector3f>) == 40 && sizeof(KeyframeTpl<Quaternionf>) == 52, "stream form of keys");

template<class T>
struct SerializeTraitsVectorCurve : SerializeTraitsRecord<AnimationCurveTpl<T>>
{
    TOLVA_CURVE_TYPE_NAME("AnimationCurve")
    template<class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& curve, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferAlignedArray(transfer, curve.m_Curve, "m_Curve", kMetaHideInEditor);
        transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", kMetaHideInEditor);
        transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", kMetaHideInEditor);
        transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder", kMetaHideInEditor);
        if constexpr (TransferFunction::kIsReading)
            curve.InvalidateCache();
    }
};
template<> struct SerializeTraits<AnimationCurveVector3> : SerializeTraitsVectorCurve<Vector3f> {};
template<> struct SerializeTraits<AnimationCurveQuaternion> : SerializeTraitsVectorCurve<Quaternionf> {};
#undef TOLVA_CURVE_TYPE_NAME

// The animated component's class, stored as its persistent class ID ("Type*", -1 for
// none). An ID no class has reads as the registry's placeholder record, so that writing
// keeps it.
struct SerializedClassType
{
    int32_t classID = -1;
    static const char* GetTypeString();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferBasicData(classID); }
};
int32_t ClassIDOfType(const RuntimeTypeInfo* type);
const RuntimeTypeInfo* TypeOfClassID(int32_t classID);

template<class TransferFunction>
void TransferClassType(TransferFunction& transfer, const RuntimeTypeInfo*& type, const char* name)
{
    SerializedClassType stored;
    if constexpr (!TransferFunction::kIsReading)
        stored.classID = ClassIDOfType(type);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
        type = TypeOfClassID(stored.classID);
}

template<class T>
struct VectorCurveRecord
{
    core::string path;
    AnimationCurveTpl<T> curve;
    int32_t m_BindingHash = 0; // the legacy sampler's cache; not stored

    VectorCurveRecord() : path(kMemAnimation) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// QuaternionCurve, the rotation form, sits with the curves of the core library.
struct Vector3Curve : VectorCurveRecord<Vector3f>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

struct FloatCurve
{
    core::string path;
    core::string attribute;
    const RuntimeTypeInfo* classID = nullptr;
    ClipScriptReference script;
    AnimationCurve curve;
    int32_t m_BindingHash = 0;

    FloatCurve() : path(kMemAnimation), attribute(kMemAnimation) {}
    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferClassType(transfer, classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0;
    ObjectReference value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    core::string path;
    core::string attribute;
    const RuntimeTypeInfo* classID = nullptr;
    ClipScriptReference script;
    dynamic_array<PPtrKeyframe> curve;

    PPtrCurve() : path(kMemAnimation), attribute(kMemAnimation), curve(kMemDynamicArray) {}
    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAlignedArray(transfer, curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        TransferClassType(transfer, classID, "classID");
        transfer.Transfer(script, "script");
    }
};
