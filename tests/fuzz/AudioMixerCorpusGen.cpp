// Writes the mixer fuzz target's seeds: mixers the constant builder lays out (a full graph, a
// mixer without snapshots, an empty constant).
#include <cstdio>
#include <string>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

using namespace audiomixer;

namespace
{
// A path that cannot be opened is skipped without a message, and the remaining seeds are still
// tried. fopen does not create folders, so the output folder has to exist already.
void WriteSeed(const std::string& path, AudioMixer& mixer)
{
    std::vector<uint8_t> bytes;
    WriteObjectToMemory(mixer, bytes, 0);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string folder = argv[1];
    InitializeObjectModel([] { RegisterAudioClasses(); });
    AudioMixer* mixer =
        static_cast<AudioMixer*>(Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemBaseObject, kCreateObjectDefault));
    mixer->Reset();
    mixer->SetName("Seed");
    AudioMixerConstantDescription d;
    // The second value links a group to an earlier one by its place in the list: Master has -1 for
    // none, Music has 0 and Voice has 1, which makes a chain three deep. The exposed names below
    // use the numbers of the third column: MusicVolume is 2 and VoiceVolume is 3.
    d.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 2, 3, 4)},
                {"Music", 0, 2, 1, true, false, false, GUID(5, 6, 7, 8)},
                {"Voice", 1, 3, 1, false, true, false, GUID(9, 10, 11, 12)}};
    // Indices here are places in these lists. The send's target is 2, the place of the receive
    // effect, so inserting or reordering effects means renumbering it.
    d.effects = {{kEffectEmbeddedFader, 0, kNoIndex, kNoIndex, kNoIndex, false, {}, GUID(21, 0, 0, 0)},
                 {kEffectSend, 1, 2, 4, kNoIndex, false, {}, GUID(22, 0, 0, 0)},
                 {kEffectReceive, 2, kNoIndex, kNoIndex, kNoIndex, false, {}, GUID(23, 0, 0, 0)},
                 {kEffectDuckVolume, 2, kNoIndex, 5, 0, false, {6, 4}, GUID(24, 0, 0, 0)},
                 {1001, 2, kNoIndex, 5, 3, true, {6}, GUID(25, 0, 0, 0)}};
    // Both snapshots hold seven values because the highest parameter index used above is 6. The
    // fuzz target aborts when a snapshot's value count differs from the parameter count. Quiet's
    // two short lists pair up entry by entry, so they need equal lengths.
    d.snapshots = {{"Snapshot", {0.0f, 1.0f, -6.0f, -3.0f, -80.0f, 0.0f, 0.5f}, {}, {}, GUID(31, 0, 0, 0)},
                   {"Quiet", {-20.0f, 1.0f, -40.0f, -10.0f, 0.0f, -80.0f, 0.25f}, {1, 4}, {0, 2}, GUID(32, 0, 0, 0)}};
    d.pluginEffectNames = {"First", "Second"};
    d.exposed = {{"MusicVolume", 2}, {"VoiceVolume", 3}};
    d.numSideChainBuffers = 2;
    // One mixer serves all three seeds, so each must be written before the next BuildConstant or
    // Unload replaces its constant.
    mixer->BuildConstant(d);
    WriteSeed(folder + "/audio_mixer_full.bin", *mixer);
    AudioMixerConstantDescription master;
    master.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 0, 0, 0)}};
    // Two values are enough here: the only group uses indices 0 and 1 and there are no effects.
    master.snapshots = {{"Snapshot", {0.0f, 1.0f}, {}, {}, GUID(2, 0, 0, 0)}};
    mixer->BuildConstant(master);
    WriteSeed(folder + "/audio_mixer_master.bin", *mixer);
    mixer->Unload();
    WriteSeed(folder + "/audio_mixer_empty.bin", *mixer);
    DestroySingleObject(mixer);
    CleanupObjectModel();
    return 0;
}
