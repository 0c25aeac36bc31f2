/*
 * Runs the signal graph, in which units with two stereo block buffers are linked by connections.
 * Sound is drawn from the output end: Pull asks a unit's inputs for their block, mixes them and
 * runs the unit's read callback. A chain is a run of units from head to tail whose input 0 and
 * output 0 link the neighbours, an order that Connect, Append and Detach keep. Public methods that
 * touch connections take the system's graph lock, and the helpers beneath them expect it to be
 * held.
 */
#include "sound/DSP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace sound
{
namespace
{
// True for NaN, infinities and subnormals such as 1e-40; both zeros pass.
bool IsBadFloat(float value)
{
    return !std::isfinite(value) || (value != 0.0f && std::fpclassify(value) == FP_SUBNORMAL);
}
} // namespace

Result DSPConnection::setMix(float volume)
{
    if (IsBadFloat(volume))
        return kErrInvalidFloat;
    m_Mix.store(volume, std::memory_order_relaxed);
    return kOK;
}

Result DSPConnection::getMix(float* volume) const
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Mix.load(std::memory_order_relaxed);
    return kOK;
}

DSP::DSP(System* system, Kind kind) : m_System(system), m_Kind(kind)
{
    // Room for one block of stereo floats: 1024 frames need 1024 x 2 x 4 = 8192 bytes. Pull must
    // not be asked for more than m_BlockLength frames.
    size_t bytes = size_t(system->m_BlockLength) * 2 * sizeof(float);
    m_Buffers[0] = static_cast<float*>(KitAlloc(bytes, kMemoryDSPBuffer));
    m_Buffers[1] = static_cast<float*>(KitAlloc(bytes, kMemoryDSPBuffer));
    m_Output = m_Buffers[0];
    m_State.instance = this;
}

DSP::~DSP()
{
    KitFree(m_Buffers[0], kMemoryDSPBuffer);
    KitFree(m_Buffers[1], kMemoryDSPBuffer);
    if (m_Parameters != nullptr)
    {
        for (int i = 0; i < m_ParameterCount; ++i)
            m_Parameters[i].~atomic<float>();
        KitFree(m_Parameters, kMemoryNormal);
    }
}

// With first set the connection takes index 0 in both lists, the place of a chain link; side
// connections go to the end.
void DSP::Connect(DSP* input, DSPConnection* connection, bool first)
{
    connection->m_Input = input;
    connection->m_Output = this;
    if (first)
    {
        m_Inputs.insert(m_Inputs.begin(), connection);
        input->m_Outputs.insert(input->m_Outputs.begin(), connection);
    }
    else
    {
        m_Inputs.push_back(connection);
        input->m_Outputs.push_back(connection);
    }
}

// The connection must be in both lists, because erasing after a failed find is undefined. It is
// deleted here, so pointers handed out by addInput or getInput end with it.
void DSP::Disconnect(DSPConnection* connection)
{
    DSP* input = connection->m_Input;
    DSP* output = connection->m_Output;
    input->m_Outputs.erase(std::find(input->m_Outputs.begin(), input->m_Outputs.end(), connection));
    output->m_Inputs.erase(std::find(output->m_Inputs.begin(), output->m_Inputs.end(), connection));
    KitDelete(connection);
}

void Chain::Append(DSP* unit, DSPConnection** connection)
{
    // The tail's chain output (output 0) now leaves from the unit.
    if (!tail->m_Outputs.empty())
    {
        // For a head H feeding P, appending A gives H to A to P, and B then gives H to A to B to
        // P. The onward connection stays the same object, with its mix and its place among P's
        // inputs; its source alone changes.
        DSPConnection* onward = tail->m_Outputs.front();
        tail->m_Outputs.erase(tail->m_Outputs.begin());
        onward->m_Input = unit;
        unit->m_Outputs.insert(unit->m_Outputs.begin(), onward);
    }
    DSPConnection* link = KitNew<DSPConnection>();
    unit->Connect(tail, link, true);
    unit->m_Chain = this;
    tail = unit;
    if (connection != nullptr)
        *connection = link;
}

// In H to A to B to P, detaching A deletes the H-A link and lets the A-B link start at H;
// detaching B makes A the tail feeding P. The deleted link's mix is lost and the onward link's
// stays. A chain's head skips the joining and just loses its connections.
void DSP::Detach()
{
    if (m_Chain != nullptr && m_Chain->head != this && !m_Inputs.empty())
    {
        // Join the neighbours: the previous unit takes over this unit's chain output.
        DSP* previous = m_Inputs.front()->m_Input;
        Disconnect(m_Inputs.front());
        if (!m_Outputs.empty())
        {
            DSPConnection* onward = m_Outputs.front();
            m_Outputs.erase(m_Outputs.begin());
            onward->m_Input = previous;
            previous->m_Outputs.insert(previous->m_Outputs.begin(), onward);
        }
        if (m_Chain->tail == this)
            m_Chain->tail = previous;
    }
    m_Chain = nullptr;
    // What is left here are side connections, or all of them for a head or a unit outside a chain.
    while (!m_Inputs.empty())
        Disconnect(m_Inputs.back());
    while (!m_Outputs.empty())
        Disconnect(m_Outputs.back());
}

Result DSP::addInput(DSP* input, DSPConnection** connection)
{
    if (input == nullptr || input == this)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    DSPConnection* link = KitNew<DSPConnection>();
    Connect(input, link, false);
    if (connection != nullptr)
        *connection = link;
    return kOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (index < 0 || index >= static_cast<int>(m_Inputs.size()))
    {
        if (input != nullptr)
            *input = nullptr;
        if (connection != nullptr)
            *connection = nullptr;
        return kErrInvalidParam;
    }
    if (input != nullptr)
        *input = m_Inputs[index]->m_Input;
    if (connection != nullptr)
        *connection = m_Inputs[index];
    return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (index < 0 || index >= static_cast<int>(m_Outputs.size()))
    {
        if (output != nullptr)
            *output = nullptr;
        if (connection != nullptr)
            *connection = nullptr;
        return kErrInvalidParam;
    }
    if (output != nullptr)
        *output = m_Outputs[index]->m_Output;
    if (connection != nullptr)
        *connection = m_Outputs[index];
    return kOK;
}

Result DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    *count = static_cast<int>(m_Inputs.size());
    return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (m_Kind != kUnit)
        return kErrInvalidParam;
    // In a chain both sides go together and the neighbours are joined; any other combination of
    // flags is refused there. Outside a chain each side can be cut by itself.
    if (m_Chain != nullptr && inputs && outputs)
    {
        Detach();
        return kOK;
    }
    if (m_Chain != nullptr)
        return kErrInvalidParam;  // half a chain unit cannot be cut out
    while (inputs && !m_Inputs.empty())
        Disconnect(m_Inputs.back());
    while (outputs && !m_Outputs.empty())
        Disconnect(m_Outputs.back());
    return kOK;
}

Result DSP::remove()
{
    std::lock_guard<std::mutex> lock(m_System->m_GraphLock);
    if (m_Kind != kUnit)
        return kErrInvalidParam;
    if (m_PlayingChannel != nullptr)
        return kOK;  // stays with the channel that plays it until that ends
    Detach();
    return kOK;
}

// An inactive unit gives silence and does not pull its inputs, while a bypassed one still mixes
// them and skips just its read callback.
Result DSP::setActive(bool active)
{
    m_Active.store(active, std::memory_order_relaxed);
    return kOK;
}

Result DSP::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    *active = m_Active.load(std::memory_order_relaxed);
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    m_Bypass.store(bypass, std::memory_order_relaxed);
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    *bypass = m_Bypass.load(std::memory_order_relaxed);
    return kOK;
}

Result DSP::setParameter(int index, float value)
{
    if (IsBadFloat(value))
        return kErrInvalidFloat;
    if (index < 0 || index >= m_ParameterCount)
        return kErrInvalidParam;
    const DSPParameterDesc& desc = m_Description.paramdesc[index];
    // With a range of 0 to 10, a value of 12 is stored as 10. NaN has to be refused earlier
    // because it would pass through both comparisons. The store comes before the callback, so the
    // value stays even if the callback reports an error.
    value = std::min(std::max(value, desc.min), desc.max);
    m_Parameters[index].store(value, std::memory_order_relaxed);
    if (m_Description.setparameter != nullptr)
        return m_Description.setparameter(&m_State, index, value);
    return kOK;
}

Result DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    if (index < 0 || index >= m_ParameterCount)
        return kErrInvalidParam;
    float current = m_Parameters[index].load(std::memory_order_relaxed);
    // The callback starts from the stored value and may replace it. Its text is dropped: the
    // caller's text is made from the number, 0.333 as 0.33. If it fails, the outputs are left
    // untouched.
    if (m_Description.getparameter != nullptr)
    {
        char text[32] = {};
        Result result = m_Description.getparameter(&m_State, index, &current, text);
        if (result != kOK)
            return result;
    }
    if (value != nullptr)
        *value = current;
    if (valueText != nullptr && valueTextLength > 0)
        std::snprintf(valueText, size_t(valueTextLength), "%.2f", current);
    return kOK;
}

Result DSP::getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight)
{
    if (name != nullptr)
    {
        // The caller's buffer must hold the whole name field, since all its bytes are copied
        // whatever the length of the name.
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
        name[sizeof(m_Description.name) - 1] = '\0';
    }
    if (version != nullptr)
        *version = m_Description.version;
    if (channels != nullptr)
        *channels = m_Description.channels;
    if (configWidth != nullptr)
        *configWidth = 0;
    if (configHeight != nullptr)
        *configHeight = 0;
    return kOK;
}

Result DSP::setUserData(void* userData)
{
    m_UserData.store(userData, std::memory_order_relaxed);
    return kOK;
}

Result DSP::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData.load(std::memory_order_relaxed);
    return kOK;
}

Result DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

Result DSP::release()
{
    if (m_Kind != kUnit)
        return kErrInvalidParam;
    System* system = m_System;
    Channel* playing = nullptr;
    {
        std::lock_guard<std::mutex> lock(system->m_GraphLock);
        playing = m_PlayingChannel;
    }
    // Called without the graph lock, since stop runs the end callback before returning, and a
    // callback using the graph, such as through getNumInputs, would wait on a mutex its own thread
    // holds.
    if (playing != nullptr)
        playing->stop();
    {
        std::lock_guard<std::mutex> lock(system->m_GraphLock);
        Detach();
        system->m_Units.erase(std::find(system->m_Units.begin(), system->m_Units.end(), this));
    }
    // Out of the graph: the mixer no longer reaches the unit.
    if (m_Description.release != nullptr)
        m_Description.release(&m_State);
    KitDelete(this);
    return kOK;
}

const float* DSP::Pull(unsigned int frames)
{
    uint64_t block = m_System->m_BlockCount;
    // A unit with several outputs runs once per block, and later readers get the same buffer. This
    // needs m_BlockCount to move on between blocks, or the old output is returned.
    if (m_PulledBlock == block)
        return m_Output;
    m_PulledBlock = block;
    const size_t samples = size_t(frames) * 2;
    float* sum = m_Buffers[0];
    std::memset(sum, 0, samples * sizeof(float));
    m_Output = sum;
    if (!m_Active.load(std::memory_order_relaxed))
        return m_Output;
    if (m_Kind == kChannelHead)
    {
        if (m_Channel != nullptr)
            m_Channel->Render(sum, frames, 1.0f);
        return m_Output;
    }
    for (DSPConnection* connection : m_Inputs)
    {
        float mix = connection->m_Mix.load(std::memory_order_relaxed);
        DSP* input = connection->m_Input;
        // With a second output the samples are needed in the input's own buffer, so it takes the
        // normal path below.
        if (input->m_Kind == kChannelHead && input->m_Outputs.size() == 1 && input->m_Channel != nullptr)
        {
            // A channel feeding only this unit mixes straight into the sum.
            input->m_PulledBlock = block;
            if (input->m_Active.load(std::memory_order_relaxed))
                input->m_Channel->Render(sum, frames, mix);
            continue;
        }
        const float* in = input->Pull(frames);
        // An input at mix 0 has still been pulled, so what lies behind it keeps running.
        if (mix == 0.0f)
            continue;
        for (size_t i = 0; i < samples; ++i)
            sum[i] += in[i] * mix;
    }
    if (m_Description.read != nullptr && !m_Bypass.load(std::memory_order_relaxed))
    {
        float* out = m_Buffers[1];
        std::memset(out, 0, samples * sizeof(float));
        // If read fails, m_Output stays on the sum and the unit passes its mixed input on.
        if (m_Description.read(&m_State, sum, out, frames, 2, 2) == kOK)
            m_Output = out;
    }
    if (m_Kind == kGroupHead && m_Group != nullptr)
    {
        // The gain is applied at the head, so units appended to the group receive the scaled
        // signal. Each parent's head adds its own: 0.5 under 0.5 leaves 0.25 of the level. Inputs
        // were pulled before this point, so muting does not stop them.
        float gain = m_Group->m_Mute.load(std::memory_order_relaxed) ? 0.0f
                                                                      : m_Group->m_Volume.load(std::memory_order_relaxed);
        if (gain != 1.0f)
            for (size_t i = 0; i < samples; ++i)
                m_Output[i] *= gain;
    }
    return m_Output;
}
} // namespace sound
