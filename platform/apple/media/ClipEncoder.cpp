/*
 * Encodes a recipe of solid colours and sine tones into a clip file. EncodeClip first sets up an
 * MPEG-4 video stream and one AAC stream per audio recipe, then opens the file and writes the
 * header, the frames and the trailer. Video and audio frames alike go through Drain, which passes
 * one frame to an encoder and moves the finished packets to the muxer. Encoder and Output release
 * their FFmpeg objects on destruction, so an early return needs no cleanup code.
 */
#include "apple/media/ClipEncoder.h"

#include "apple/media/MediaClip.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace
{
// Owns the codec context and the reusable frame. The stream belongs to the format context and is
// not freed here. For audio, next is the index of the first sample not yet generated.
struct Encoder
{
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    int64_t next = 0;
    ~Encoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

struct Output
{
    AVFormatContext* format = nullptr;
    ~Output()
    {
        if (format != nullptr)
        {
            // Formats flagged AVFMT_NOFILE have no file opened by EncodeClip, so there is none to
            // close. In the other case avio_closep also accepts a null pb, as after a failure
            // before avio_open.
            if ((format->oformat->flags & AVFMT_NOFILE) == 0)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Returns false so that a caller can store the text and leave in one statement.
bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

// Sends one frame, or null to flush, then writes out the packets the encoder has ready. EAGAIN
// means it wants another frame and EOF that the flush is complete; both count as success.
bool Drain(Output& out, Encoder& enc, AVFrame* frame)
{
    if (avcodec_send_frame(enc.codec, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    int result;
    while ((result = avcodec_receive_packet(enc.codec, packet)) >= 0)
    {
        // The encoder stamps packets in its own time base, while the muxer may have chosen another
        // for the stream. Frame 3 at 1/10 becomes 3072 if the stream uses 1/10240.
        av_packet_rescale_ts(packet, enc.codec->time_base, enc.stream->time_base);
        packet->stream_index = enc.stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the loop can
        // reuse it without an unref.
        if (av_interleaved_write_frame(out.format, packet) < 0)
        {
            av_packet_free(&packet);
            return false;
        }
    }
    av_packet_free(&packet);
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

// White gives Y 235, U 128, V 128; black gives Y 16 with the same chroma; pure red gives about 81,
// 90, 240.
void FillColour(AVFrame* frame, ClipColour c)
{
    // BT.601 limited range, as the mpeg4 encoder and the BGRA converter both assume.
    double y = 16 + 65.481 * c.r / 255 + 128.553 * c.g / 255 + 24.966 * c.b / 255;
    double u = 128 - 37.797 * c.r / 255 - 74.203 * c.g / 255 + 112.0 * c.b / 255;
    double v = 128 + 112.0 * c.r / 255 - 93.786 * c.g / 255 - 18.214 * c.b / 255;
    for (int row = 0; row < frame->height; row++)
        std::fill_n(frame->data[0] + row * frame->linesize[0], frame->width, uint8_t(std::lround(y)));
    // Chroma planes have half the size, rounded up: a picture 5 rows high has 3 chroma rows.
    for (int row = 0; row < (frame->height + 1) / 2; row++)
    {
        std::fill_n(frame->data[1] + row * frame->linesize[1], (frame->width + 1) / 2, uint8_t(std::lround(u)));
        std::fill_n(frame->data[2] + row * frame->linesize[2], (frame->width + 1) / 2, uint8_t(std::lround(v)));
    }
}
}

bool EncodeClip(const std::string& path, const ClipRecipe& recipe, std::string* error)
{
    SilenceMediaLibraryLog();
    // Declared before the encoders and therefore destroyed after them.
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, recipe.container.c_str(), path.c_str()) < 0)
        return Fail(error, "unknown container " + recipe.container);

    std::vector<std::unique_ptr<Encoder>> encoders;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (videoCodec == nullptr || audioCodec == nullptr)
        return Fail(error, "encoders missing");

    // Keeps a null codec when the recipe has no frames; the flush after the frame loop tests for
    // that.
    auto video = std::make_unique<Encoder>();
    if (!recipe.frames.empty())
    {
        video->stream = avformat_new_stream(out.format, nullptr);
        video->codec = avcodec_alloc_context3(videoCodec);
        video->codec->width = recipe.width;
        video->codec->height = recipe.height;
        video->codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so a frame's index serves as its pts.
        video->codec->time_base = AVRational{1, recipe.framesPerSecond};
        video->codec->framerate = AVRational{recipe.framesPerSecond, 1};
        // Asks for a key frame at least once per second of video, which bounds how far a seek has
        // to decode.
        video->codec->gop_size = recipe.framesPerSecond;
        if (recipe.videoBitRate > 0)
            video->codec->bit_rate = recipe.videoBitRate;
        else
        {
            // Without a bit rate the encoder works at a fixed quantiser of 2, expressed in lambda
            // units.
            video->codec->flags |= AV_CODEC_FLAG_QSCALE;
            video->codec->global_quality = FF_QP2LAMBDA * 2;
        }
        // Such containers keep the codec headers in one place instead of in the packets. The flag
        // has effect only if set before avcodec_open2.
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            video->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video->codec, videoCodec, nullptr) < 0)
            return Fail(error, "cannot open the video encoder");
        // Copied after opening, because opening the encoder fills in its header data.
        avcodec_parameters_from_context(video->stream->codecpar, video->codec);
        video->stream->time_base = video->codec->time_base;
        video->stream->avg_frame_rate = video->codec->framerate;
        video->frame = av_frame_alloc();
        video->frame->format = AV_PIX_FMT_YUV420P;
        video->frame->width = recipe.width;
        video->frame->height = recipe.height;
        if (av_frame_get_buffer(video->frame, 0) < 0)
            return Fail(error, "out of memory");
    }
    for (const ClipAudioRecipe& a : recipe.audioTracks)
    {
        auto enc = std::make_unique<Encoder>();
        enc->stream = avformat_new_stream(out.format, nullptr);
        enc->codec = avcodec_alloc_context3(audioCodec);
        enc->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->codec->sample_rate = a.sampleRate;
        av_channel_layout_default(&enc->codec->ch_layout, a.channels);
        // Scales with the layout: stereo gets 128000 bits per second.
        enc->codec->bit_rate = 64000 * a.channels;
        enc->codec->time_base = AVRational{1, a.sampleRate};
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            enc->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc->codec, audioCodec, nullptr) < 0)
            return Fail(error, "cannot open the audio encoder");
        avcodec_parameters_from_context(enc->stream->codecpar, enc->codec);
        enc->stream->time_base = enc->codec->time_base;
        if (!a.language.empty())
            av_dict_set(&enc->stream->metadata, "language", a.language.c_str(), 0);
        enc->frame = av_frame_alloc();
        enc->frame->format = AV_SAMPLE_FMT_FLTP;
        // The encoder's frame size is known only once it is open, and av_frame_get_buffer needs it
        // to size the planes.
        enc->frame->nb_samples = enc->codec->frame_size;
        av_channel_layout_copy(&enc->frame->ch_layout, &enc->codec->ch_layout);
        enc->frame->sample_rate = a.sampleRate;
        if (av_frame_get_buffer(enc->frame, 0) < 0)
            return Fail(error, "out of memory");
        encoders.push_back(std::move(enc));
    }

    if ((out.format->oformat->flags & AVFMT_NOFILE) == 0 && avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create " + path);
    // Must follow the creation of the streams. The muxer may change their time bases here, which
    // is why Drain rescales.
    if (avformat_write_header(out.format, nullptr) < 0)
        return Fail(error, "cannot write the header");

    for (size_t i = 0; i < recipe.frames.size(); i++)
    {
        // The encoder may still hold a reference to the last picture; this gives the frame a
        // buffer of its own before it is painted over.
        av_frame_make_writable(video->frame);
        FillColour(video->frame, recipe.frames[i]);
        video->frame->pts = int64_t(i);
        if (!Drain(out, *video, video->frame))
            return Fail(error, "video encoding failed");
    }
    if (video->codec != nullptr && !Drain(out, *video, nullptr))
        return Fail(error, "video encoding failed");

    // Audio runs as long as the pictures: 25 frames at 10 per second give 2.5 seconds. A clip
    // without pictures gets one second.
    double seconds = recipe.frames.empty() ? 1.0 : double(recipe.frames.size()) / recipe.framesPerSecond;
    for (size_t t = 0; t < encoders.size(); t++)
    {
        Encoder& enc = *encoders[t];
        const ClipAudioRecipe& a = recipe.audioTracks[t];
        int64_t total = int64_t(seconds * a.sampleRate);
        // Whole frames are written, so a track can run slightly over: one second at 44100 Hz in
        // frames of 1024 samples takes 44 frames, or 45056 samples.
        while (enc.next < total)
        {
            av_frame_make_writable(enc.frame);
            for (int c = 0; c < a.channels; c++)
            {
                float* samples = reinterpret_cast<float*>(enc.frame->data[c]);
                // The phase comes from the absolute sample index, so the tone continues without a
                // click from one frame to the next.
                for (int s = 0; s < enc.frame->nb_samples; s++)
                    samples[s] = float(a.amplitude * std::sin(2 * M_PI * a.toneHz * double(enc.next + s) / a.sampleRate));
            }
            enc.frame->pts = enc.next;
            enc.next += enc.frame->nb_samples;
            if (!Drain(out, enc, enc.frame))
                return Fail(error, "audio encoding failed");
        }
        // Flushes the samples the encoder holds back; without this the end of the tone would be
        // lost.
        if (!Drain(out, enc, nullptr))
            return Fail(error, "audio encoding failed");
    }
    if (av_write_trailer(out.format) < 0)
        return Fail(error, "cannot finish the clip");
    return true;
}
