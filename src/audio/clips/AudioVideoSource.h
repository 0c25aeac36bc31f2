#pragma once
// A video whose sound track feeds a clip (the video playback layer provides it). The clip
// keeps the pointer and opens an endless 16-bit mono 22050 Hz stream; the video queues its
// decoded samples with AudioClip::QueueAudioData as they come, from any thread, and the
// stream takes them from the front of the queue on the kit's stream thread. The clip asks
// nothing else of the video: the video outlives its use of the clip, and reaches the clip by
// instance ID.
class AudioVideoSource
{
public:
    virtual ~AudioVideoSource() = default;
};
