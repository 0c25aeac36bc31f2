#pragma once
// An animation event: when playback crosses its time, the animated object's scripts get the
// named method called with one optional argument.
#include <cstdint>

#include "core/strings/String.h"
#include "objects/transfer/ObjectReferenceField.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;

struct AnimationEvent
{
    float time = 0;
    core::string functionName;
    core::string data;
    ObjectReference objectReferenceParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set by the dispatcher for the duration of one call only; never stored.
    AnimationState* m_StateSender = nullptr;
    const AnimatorStateInfo* m_AnimatorStateInfo = nullptr;
    const AnimatorClipInfo* m_AnimatorClipInfo = nullptr;

    AnimationEvent() : functionName(kMemAnimation), data(kMemAnimation) {}
    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
