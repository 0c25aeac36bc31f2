#pragma once
// Values, records and callback types of the sound kit. The numbers of modes, formats, sound
// types, time units, delay types and open states are the ones the engine's audio code stores
// and passes, so they are fixed.
#include <cstdint>

namespace sound
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

typedef int Result;
typedef uint32_t Mode;

// Modes of a sound or channel (bits).
enum : uint32_t
{
    kModeDefault = 0x0,
    kLoopOff = 0x1,
    kLoopNormal = 0x2,
    kLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kHardware = 0x20,
    kSoftware = 0x40,
    kCreateStream = 0x80,
    kCreateSample = 0x100,
    kCreateCompressedSample = 0x200,
    kOpenUser = 0x400,
    kOpenMemory = 0x800,
    kOpenRaw = 0x1000,
    kOpenOnly = 0x2000,
    kAccurateTime = 0x4000,
    kMPEGSearch = 0x8000,
    kNonBlocking = 0x10000,
    kUnique = 0x20000,
    kIgnoreTags = 0x2000000,
    kOpenMemoryPoint = 0x10000000,
};

// Formats of sample data.
enum SoundFormat : int32_t
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
    kFormatMPEG = 11,
    kFormatVorbis = 15,
};

// Kinds of sound data.
enum SoundType : int32_t
{
    kSoundTypeUnknown = 0,
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
};

enum TimeUnit : uint32_t
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
    kTimeUnitRawBytes = 8,
};

enum DelayType : int32_t
{
    kDelayEndMS = 0,
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
    kDelayDSPClockPause = 3,
    kDelayTypeCount = 4,
};

enum OpenState : int32_t
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
    kOpenStateConnecting = 3,
    kOpenStateBuffering = 4,
    kOpenStateSeeking = 5,
    kOpenStatePlaying = 6,
    kOpenStateSetPosition = 7,
};

enum SpeakerMode : int32_t
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeMatrix = 7,
};

// Where the mix goes. 2 (no sound) is fixed; the others are this kit's own.
enum OutputType : int32_t
{
    kOutputAutoDetect = 0,
    kOutputUnknown = 1,
    kOutputNoSound = 2,
    kOutputWavWriter = 3,
    kOutputSDL = 4,
};

// playSound / playDSP channel index: any free channel.
inline constexpr int kChannelFree = -1;

enum ChannelCallbackType : int32_t
{
    kChannelCallbackEnd = 0,
};

// DSP types for createDSPByType: 1 is a plain mixing unit; no effect types are built in.
enum DSPType : int32_t
{
    kDSPTypeUnknown = 0,
    kDSPTypeMixer = 1,
};

// Memory types passed to the memory callbacks.
enum MemoryType : uint32_t
{
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemoryNormal = 3,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
};

struct Vector
{
    float x, y, z;
};

// Per-channel reverb sends, stored and answered back.
struct ReverbChannelProperties
{
    int32_t Direct;
    int32_t Room;
    uint32_t Flags;
    DSP* ConnectionPoint;
};

// Environment of a reverb object, stored and answered back.
struct ReverbProperties
{
    int32_t Instance;
    int32_t Environment;
    float EnvDiffusion;
    int32_t Room;
    int32_t RoomHF;
    int32_t RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int32_t Reflections;
    float ReflectionsDelay;
    int32_t Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    uint32_t Flags;
};

// Callbacks -------------------------------------------------------------------------------

typedef void* (*MemoryAllocCallback)(unsigned int size, MemoryType type, const char* source);
typedef void* (*MemoryReallocCallback)(void* pointer, unsigned int size, MemoryType type, const char* source);
typedef void (*MemoryFreeCallback)(void* pointer, MemoryType type, const char* source);

typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned int position, void* userData);

typedef Result (*SoundPCMReadCallback)(Sound* sound, void* data, unsigned int dataLength);
typedef Result (*SoundPCMSetPosCallback)(Sound* sound, int subSound, unsigned int position, TimeUnit unit);
typedef Result (*SoundNonBlockCallback)(Sound* sound, Result result);

typedef Result (*ChannelCallback)(Channel* channel, ChannelCallbackType type, void* data1, void* data2);
// The system callback: type 0 is a change of the device list.
typedef Result (*SystemCallback)(System* system, int type, void* data1, void* data2);
// The weight a channel's audibility is multiplied by when real voices are chosen.
typedef float (*ChannelAudibilityCallback)(Channel* channel);
// The distance attenuation of a 3D channel, replacing the kit's own roll-off.
typedef float (*RolloffCallback)(Channel* channel, float distance);

// Sound creation details (createSound's last argument).
struct CreateSoundExInfo
{
    int32_t cbsize;                  // size of this record
    uint32_t length;                 // bytes of memory data, or of a file window; for user sounds the bytes of PCM
    uint32_t fileoffset;             // start of the file window
    int32_t numchannels;             // user and raw sounds
    int32_t defaultfrequency;        // user and raw sounds
    SoundFormat format;              // user and raw sounds
    uint32_t decodebuffersize;       // stream decode buffer in PCM frames (0: the kit's default)
    int32_t initialsubsound;
    int32_t numsubsounds;
    int32_t* inclusionlist;
    int32_t inclusionlistnum;
    SoundPCMReadCallback pcmreadcallback;
    SoundPCMSetPosCallback pcmsetposcallback;
    SoundNonBlockCallback nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int32_t maxpolyphony;
    void* userdata;                  // the sound's user data
    SoundType suggestedsoundtype;    // tried first; 0 = by content
    FileOpenCallback useropen;       // per-sound file callbacks
    FileCloseCallback userclose;
    FileReadCallback userread;
    FileSeekCallback userseek;
};

// Callbacks of a custom unit. The state carries the unit and the plug-in's own pointer.
struct DSPState
{
    DSP* instance;
    void* plugindata;
};

typedef Result (*DSPCreateCallback)(DSPState* state);
typedef Result (*DSPReleaseCallback)(DSPState* state);
typedef Result (*DSPResetCallback)(DSPState* state);
// Runs on the mixer thread once per block: length frames of inChannels in, outChannels out.
typedef Result (*DSPReadCallback)(DSPState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
typedef Result (*DSPSetPositionCallback)(DSPState* state, unsigned int position);
typedef Result (*DSPSetParamCallback)(DSPState* state, int index, float value);
typedef Result (*DSPGetParamCallback)(DSPState* state, int index, float* value, char* valueText);

struct DSPParameterDesc
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

struct DSPDescription
{
    char name[32];
    uint32_t version;
    int32_t channels;
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setposition;
    int32_t numparameters;
    DSPParameterDesc* paramdesc;
    DSPSetParamCallback setparameter;
    DSPGetParamCallback getparameter;
    void* userdata;  // copied into the new unit's user data
};

// An output plug-in registered with System::registerOutput.
struct OutputState
{
    void* plugindata;
};
struct OutputDescription
{
    const char* name;
    uint32_t version;
    Result (*getnumdrivers)(OutputState* state, int* numDrivers);
    Result (*getdrivername)(OutputState* state, int id, char* name, int nameLength);
    Result (*init)(OutputState* state, int selectedDriver, int* outputRate, int outputChannels, SoundFormat* outputFormat,
                   int dspBufferLength, int dspNumBuffers, void* extraDriverData);
    Result (*close)(OutputState* state);
};

// A driver's identity: 16 bytes derived from its name.
struct Guid
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

} // namespace sound
