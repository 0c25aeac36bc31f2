#pragma once
// Processing units and the connections between them. Units form a graph that the mixer pulls
// once per block from the output: a unit sums its inputs, each scaled by its connection's mix,
// then runs its read callback (unless bypassed) to make its output. An inactive unit outputs
// silence and does not pull its inputs, so its whole subtree stops.
//
// Input 0 and output 0 of a unit in a group's or channel's chain are its chain neighbours:
// a group is a head unit followed by the units added to it, in adding order, and the group's
// channels and child groups are inputs of its head.
#include <atomic>
#include <vector>

#include "sound/Memory.h"
#include "sound/SoundTypes.h"

namespace sound
{
struct Chain;

class DSPConnection
{
public:
    // Scales the input's signal into the output; applied at the next block. NaN or infinity: 35.
    Result setMix(float volume);
    Result getMix(float* volume) const;

private:
    friend class DSP;
    friend class System;
    friend class Channel;
    friend class ChannelGroup;
    friend struct Chain;
    DSP* m_Input = nullptr;
    DSP* m_Output = nullptr;
    std::atomic<float> m_Mix{1.0f};
};

class DSP
{
public:
    // Connects input as a new (last) input of this unit; the connection is handed out.
    Result addInput(DSP* input, DSPConnection** connection);
    Result getInput(int index, DSP** input, DSPConnection** connection);
    Result getOutput(int index, DSP** output, DSPConnection** connection);
    Result getNumInputs(int* count);
    Result disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of its chain, joining its neighbours.
    Result remove();
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value, char* valueText, int valueTextLength);
    Result getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);
    Result release();

private:
    template<typename T, typename... Args>
    friend T* KitNew(Args&&... args);
    template<typename T>
    friend void KitDelete(T* object);
    friend class System;
    friend class Channel;
    friend class ChannelGroup;
    friend struct Chain;
    template<typename T>
    using Vec = std::vector<T, KitAllocator<T>>;

    enum Kind
    {
        kUnit,         // mixing unit or one made from a description
        kGroupHead,    // a channel group's head: applies the group's volume and mute
        kChannelHead,  // a channel's source: its sound or its played unit
    };

    DSP(System* system, Kind kind);
    ~DSP();
    void Connect(DSP* input, DSPConnection* connection, bool first);
    static void Disconnect(DSPConnection* connection);
    void Detach();
    // The unit's output for the current block (mixer thread, graph locked).
    const float* Pull(unsigned int frames);

    System* m_System;
    Kind m_Kind;
    DSPDescription m_Description{};
    DSPState m_State{};
    std::atomic<void*> m_UserData{nullptr};
    std::atomic<bool> m_Active{true};
    std::atomic<bool> m_Bypass{false};
    Vec<DSPConnection*> m_Inputs;
    Vec<DSPConnection*> m_Outputs;
    std::atomic<float>* m_Parameters = nullptr;
    int m_ParameterCount = 0;
    Chain* m_Chain = nullptr;  // the chain the unit is in, if any
    ChannelGroup* m_Group = nullptr;
    Channel* m_Channel = nullptr;
    Channel* m_PlayingChannel = nullptr;  // the channel that plays this unit (playDSP)
    uint64_t m_PulledBlock = ~0ull;
    float* m_Buffers[2] = {nullptr, nullptr};
    float* m_Output = nullptr;
};

// A head unit and the units added after it, in adding order.
struct Chain
{
    DSP* head = nullptr;
    DSP* tail = nullptr;
    // Places unit after the tail; the tail's output 0 moves to the unit.
    void Append(DSP* unit, DSPConnection** connection);
};
} // namespace sound
