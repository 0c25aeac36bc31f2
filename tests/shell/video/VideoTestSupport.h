#pragma once
// Shared pieces of the video tests: clips encoded into the test's folder, a recording audio
// system behind the video audio slot, and pumping of the main run loop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apple/RunLoop.h"
#include "apple/media/ClipEncoder.h"
#include "player/services/VideoAudioServices.h"

// Runs the main run loop until the condition holds or the real seconds pass.
inline bool PumpMainUntil(const std::function<bool()>& condition, double seconds = 20.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!RunLoop::GetMain().RunOnce())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The audio system as the video sees it: instance IDs listed as live resolve, and each ring
// is plain memory of a chosen capacity.
class RecordingVideoAudio : public VideoAudioServices
{
public:
    bool ResolvesToAudioSource(int32_t id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(live.begin(), live.end(), id) != live.end();
    }
    VideoAudioData* CreateVideoAudioData(int32_t id, uint16_t channels, uint32_t sampleRate) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        created.push_back({id, channels, sampleRate});
        auto data = std::make_unique<VideoAudioData>();
        data->channelCount = channels;
        rings.push_back(std::vector<uint8_t>(ringCapacity));
        data->ring = rings.back().data();
        data->capacity = ringCapacity;
        datas.push_back(std::move(data));
        return datas.back().get();
    }
    void DestroyVideoAudioData(VideoAudioData* data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        destroyed.push_back(data);
    }

    struct Creation
    {
        int32_t source;
        uint16_t channels;
        uint32_t sampleRate;
    };
    std::mutex mutex;
    std::vector<int32_t> live;
    uint32_t ringCapacity = 1 << 20;
    std::vector<Creation> created;
    std::vector<VideoAudioData*> destroyed;
    std::vector<std::unique_ptr<VideoAudioData>> datas;
    std::vector<std::vector<uint8_t>> rings;
};

struct ScopedVideoAudio
{
    RecordingVideoAudio services;
    ScopedVideoAudio() { SetVideoAudioServices(&services); }
    ~ScopedVideoAudio() { SetVideoAudioServices(nullptr); }
};
