#pragma once
// The audio processing tap that takes a video track's decoded samples away from the player,
// interleaves them and pushes them into the engine's audio source for that track.
#include <atomic>
#include <cstdint>
#include <vector>

#include "apple/media/AudioProcessingTap.h"

struct PlayerPriv;

struct VideoTapStorage
{
    PlayerPriv* player = nullptr;
    std::vector<float> interleaveBuffer;
    uint16_t track = 0;
    // Written on the main thread by StopOutput, read on the audio thread.
    std::atomic<bool> terminated{false};
};

void VideoTapInit(MTAudioProcessingTap* tap, void* clientInfo, void** tapStorageOut);
void VideoTapFinalize(MTAudioProcessingTap* tap);
void VideoTapPrepare(MTAudioProcessingTap* tap, CMItemCount maxFrames, const AudioStreamBasicDescription* format);
void VideoTapProcess(MTAudioProcessingTap* tap, CMItemCount numberFrames, MTAudioProcessingTapFlags flags,
                     AudioBufferList* bufferListInOut, CMItemCount* numberFramesOut, MTAudioProcessingTapFlags* flagsOut);
// The callback record of the video tap, with the player record as client information.
MTAudioProcessingTapCallbacks VideoTapCallbacks(PlayerPriv* player);
void MarkVideoTapTerminated(MTAudioProcessingTap* tap);
