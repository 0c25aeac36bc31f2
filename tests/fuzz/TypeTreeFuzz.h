#pragma once
// The record the type-tree fuzz target reads with each fuzzed tree, and the input layout
// shared by the target and its corpus generator:
//   byte 0: file version (low 5 bits), bit 5: byte order swapped;
//   then the type tree in that version's form, then the object's data.
#include <string>
#include <vector>

#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializedValueTypes.h"

struct FuzzRecord
{
    int32_t m_Count = 0;
    std::string m_Name;
    std::vector<std::string> m_Tags;
    std::vector<ObjectReference> m_Targets;
    AnimationCurve m_Curve;
    Gradient m_Gradient;
    Vector3f m_Position;
    std::vector<int16_t> m_Values;

    static const char* GetTypeString() { return "FuzzRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tags, "m_Tags");
        transfer.Transfer(m_Targets, "m_Targets");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Gradient, "m_Gradient");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Values, "m_Values");
    }
};
