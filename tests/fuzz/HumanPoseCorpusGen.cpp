// Writes the seed corpus of the human pose fuzz target: the default pose and a pose with
// every field set, in their stream form.
// Usage: human_pose_corpus_gen <output folder>
#include <memory>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "animation/runtime/HumanPose.h"
#include "serialize/transfer/TransferUtility.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    using namespace kinetor;
    using namespace kinetor::human;
    std::unique_ptr<HumanPose> empty(new HumanPose), full(new HumanPose);
    InitHumanPose(*empty);
    InitHumanPose(*full);
    full->m_RootX.t = math::float4{0.1f, 1, 0.2f, 0};
    full->m_LookAtWeight = math::float4{1, 0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < kGoalCount; ++i)
    {
        full->m_GoalArray[i].m_X.t = math::float4{float(i), 0.5f, 0, 0};
        full->m_GoalArray[i].m_WeightT = 1;
    }
    for (int32_t k = 0; k < kMuscleCount; ++k)
        full->m_DoFArray[k] = 0.01f * float(k);
    for (int32_t k = 0; k < kHandMuscleCount; ++k)
        full->m_RightHandPose.m_DoFArray[k] = -0.02f * float(k);
    for (int32_t k = 0; k < kTDoFCount; ++k)
        full->m_TDoFArray[k] = math::float3{0.001f * float(k), 0, 0, 0};
    std::vector<uint8_t> emptyBytes, fullBytes;
    if (!WriteToBytes(*empty, emptyBytes, 0) || !WriteToBytes(*full, fullBytes, 0))
        return 1;
    const std::string folder = argv[1];
    return WriteCorpusFile(folder + "/pose_default.bin", emptyBytes) && WriteCorpusFile(folder + "/pose_filled.bin", fullBytes) ? 0 : 1;
}
