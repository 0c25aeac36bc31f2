/*
 * Hashes a fixed list of names once and serves the results by position. The first
 * GetBindingNameTable call builds a function-local static and GetBindingNameID indexes into it, so
 * both give the same IDs and no set-up call is needed.
 */
#include "animation/runtime/BindingNameTable.h"

#include <cstring>

#include "core/hash/CRC32.h"

namespace kinetor
{
namespace animation
{
namespace
{
// Position is the contract: inserting or moving a name changes the ID that later indices return,
// so 43 could stop being GravityWeight. The list must also fill all 103 places, since a missing
// one would be a null pointer handed to strlen.
const char* const kNames[kBindingNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX",
    "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT",
    "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX",
    "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY",
    "ScaleZ", "DynamicCurve"};

struct Table
{
    BindingName entries[kBindingNameCount];
    Table()
    {
        for (int32_t i = 0; i < kBindingNameCount; ++i)
            entries[i] = BindingName{ComputeCRC32(kNames[i], strlen(kNames[i])), kNames[i]};
    }
};
} // namespace

const BindingName* GetBindingNameTable()
{
    static const Table table;
    return table.entries;
}

// The index must lie from 0 to 102; it goes straight into the array.
uint32_t GetBindingNameID(int32_t index)
{
    return GetBindingNameTable()[index].m_ID;
}
} // namespace animation
} // namespace kinetor
