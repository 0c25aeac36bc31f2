// Writes the seed corpus of the light probes fuzz target: probe meshes over grids of one and
// of 3 x 2 x 2 cubes with coefficients, occlusion and a probe set, in their stream form.
// Usage: light_probes_corpus_gen <output folder>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "lighting/ProbeGridMesh.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"

namespace
{
bool WriteGridSeed(const std::string& path, int nx, int ny, int nz)
{
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    bool ok = probetest::MakeGridProbes(nx, ny, nz, 1.5f, probes->GetWritableData());
    const size_t count = probes->GetData().m_Positions.size();
    probes->GetWritableBakedCoefficients().resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
        probes->GetWritableBakedCoefficients()[i].sh[0] = float(i);
    probes->GetWritableBakedLightOcclusion().resize_initialized(count);
    probes->GetWritableBakedLightOcclusion()[0].m_OcclusionMaskChannel[0] = 2;
    ProbeSetIndex set;
    set.m_Size = int32_t(count);
    probes->GetWritableData().m_ProbeSets.push_back(set);
    std::vector<uint8_t> bytes;
    ok = ok && WriteObjectToMemory(*probes, bytes, 0) && WriteCorpusFile(path, bytes);
    DestroySingleObject(probes);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    InitializeObjectModel([] { RegisterLightingClasses(); });
    const std::string folder = argv[1];
    return WriteGridSeed(folder + "/one_cube.bin", 1, 1, 1) && WriteGridSeed(folder + "/grid.bin", 3, 2, 2) ? 0 : 1;
}
