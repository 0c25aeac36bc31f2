/*
 * Fills a LightProbes object from JSON: positions first, then optional coefficients and occlusion
 * with one entry per probe, and last the tetrahedra that connect the probes. The probe's index in
 * "positions" ties all of these together, so the order of the positions must not change between
 * the steps. The cells come from qhull as index quadruples, and BuildProbeMesh turns them into the
 * stored tetrahedralization. Data is written as it is read, so a failure after the positions check
 * can leave the object partly changed.
 */
#include "datatools/LightProbesDescription.h"

#include <array>
#include <vector>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "datatools/DescriptionParser.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/probes/ProbeMeshBuilder.h"

namespace
{
// Delaunay tetrahedra of the points; false (with qhull's complaint) for input it cannot
// tetrahedralize, such as fewer than five points or points in one plane.
bool Tetrahedralize(const dynamic_array<Vector3f>& positions, std::vector<std::array<int32_t, 4>>& cells, std::string& error)
{
    // qhull gets a flat array of three coordinates per point. It is told not to free the array
    // (False below), so this vector owns it and must outlive the facet loop.
    std::vector<coordT> coordinates;
    for (const Vector3f& p : positions)
        coordinates.insert(coordinates.end(), {coordT(p.x), coordT(p.y), coordT(p.z)});
    // The name `qh` is needed: qhull's macros, such as FORALLfacets, use a variable of that name,
    // as they use `facet`, `vertex` and `vertexp`.
    qhT context;
    qhT* qh = &context;
    qh_zero(qh, nullptr);
    // Qt makes qhull split cells with more than four corners, as the eight corners of a cube would
    // give, into tetrahedra. Qz adds a point at infinity to the input, which is not a probe.
    char options[] = "qhull d Qt Qbb Qz";
    // qhull reports its errors through a stream; a memory stream keeps them for the message.
    char* messages = nullptr;
    size_t messagesSize = 0;
    FILE* errors = open_memstream(&messages, &messagesSize);
    const int code = qh_new_qhull(qh, 3, int(positions.size()), coordinates.data(), False, options, nullptr, errors);
    if (code == 0)
    {
        facetT* facet;
        FORALLfacets
        {
            if (facet->upperdelaunay)
                continue;
            std::array<int32_t, 4> cell{};
            int corner = 0;
            bool inside = true;
            vertexT* vertex;
            vertexT** vertexp;
            FOREACHvertex_(facet->vertices)
            {
                const int id = qh_pointid(qh, vertex->point);
                // Refuses vertices that are not probes, such as the point added by Qz, and a fifth
                // corner. With 10 probes the valid ids are 0 to 9; one bad vertex drops the whole
                // cell.
                if (id < 0 || id >= int(positions.size()) || corner >= 4)
                    inside = false;
                else
                    cell[size_t(corner++)] = id;
            }
            if (inside && corner == 4)
                cells.push_back(cell);
        }
    }
    int curlong = 0, totlong = 0;
    // Both calls are needed, on success and on failure: the first frees qhull's long memory, the
    // second its short memory.
    qh_freeqhull(qh, !qh_ALL);
    qh_memfreeshort(qh, &curlong, &totlong);
    // The stream is closed before `messages` is read, because the buffer of a memory stream is
    // only up to date after a flush or close. The buffer itself is freed separately below.
    fclose(errors);
    if (code != 0)
        error = "qhull could not tetrahedralize the probes: " + std::string(messages != nullptr ? messages : "");
    free(messages);
    return code == 0 && !cells.empty();
}
} // namespace

bool ApplyLightProbesDescription(LightProbes& probes, const rapidjson::Value& description, const std::string& jp, std::string& error)
{
    const rapidjson::Value* positions = description.IsObject() && description.HasMember("positions") ? &description["positions"] : nullptr;
    // Tested before the object is touched, so a description refused here leaves the probes as they
    // were.
    if (positions == nullptr || !positions->IsArray() || positions->Size() < 5)
    {
        error = jp + ".positions: expected at least five [x, y, z] positions";
        return false;
    }
    LightProbeSetData& data = probes.GetWritableData();
    data.m_Positions.clear();
    for (rapidjson::SizeType i = 0; i < positions->Size(); ++i)
    {
        Vector3f p;
        // Three floats are written starting at p.x, which relies on x, y and z lying next to each
        // other.
        if (!ReadDescriptionFloats((*positions)[i], 3, &p.x))
        {
            error = jp + ".positions[" + std::to_string(i) + "]: expected [x, y, z]";
            return false;
        }
        data.m_Positions.push_back(p);
    }
    const size_t count = data.m_Positions.size();

    dynamic_array<SphericalHarmonicsL2>& sh = probes.GetWritableBakedCoefficients();
    // Sized even when no coefficients are described, so that there is one entry per probe.
    sh.resize_initialized(count);
    if (description.HasMember("coefficients"))
    {
        const rapidjson::Value& list = description["coefficients"];
        if (!list.IsArray() || list.Size() != count)
        {
            error = jp + ".coefficients: expected one entry per probe";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
            if (!ReadDescriptionFloats(list[i], 27, sh[i].sh))
            {
                error = jp + ".coefficients[" + std::to_string(i) + "]: expected 27 numbers";
                return false;
            }
    }

    dynamic_array<LightProbeOcclusion>& occlusion = probes.GetWritableBakedLightOcclusion();
    // Cleared first, so a description without "occlusion" leaves no entries from an earlier state.
    occlusion.clear();
    if (description.HasMember("occlusion"))
    {
        const rapidjson::Value& list = description["occlusion"];
        if (!list.IsArray() || list.Size() != count)
        {
            error = jp + ".occlusion: expected one entry per probe";
            return false;
        }
        occlusion.resize_initialized(count);
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i)
        {
            const rapidjson::Value& entry = list[i];
            const std::string ep = jp + ".occlusion[" + std::to_string(i) + "]";
            const rapidjson::Value* lights = entry.IsObject() && entry.HasMember("lights") ? &entry["lights"] : nullptr;
            const size_t n = lights != nullptr && lights->IsArray() ? lights->Size() : 0;
            // The buffers hold four values each, so more than four lights are refused before
            // anything is read into them.
            float values[4], channels[4], indices[4];
            if (n > 4 || !ReadDescriptionFloats(*lights, n, indices) || !entry.HasMember("occlusion") || !ReadDescriptionFloats(entry["occlusion"], n, values) ||
                !entry.HasMember("channels") || !ReadDescriptionFloats(entry["channels"], n, channels))
            {
                error = ep + ": expected \"lights\", \"occlusion\" and \"channels\" of up to four entries each";
                return false;
            }
            // With two lights only slots 0 and 1 are set; the others keep their initial values.
            // Indices and channels are read as floats and cut to integers here.
            for (size_t k = 0; k < n; ++k)
            {
                occlusion[i].m_ProbeOcclusionLightIndex[k] = int32_t(indices[k]);
                occlusion[i].m_Occlusion[k] = values[k];
                occlusion[i].m_OcclusionMaskChannel[k] = int8_t(channels[k]);
            }
        }
    }

    std::vector<std::array<int32_t, 4>> cells;
    if (!Tetrahedralize(data.m_Positions, cells, error))
    {
        // An empty error means that qhull succeeded but no cell passed the filter.
        error = jp + ".positions: " + (error.empty() ? std::string("no tetrahedra") : error);
        return false;
    }
    if (!BuildProbeMesh(data.m_Positions, cells, data.m_Tetrahedralization))
    {
        error = jp + ".positions: the tetrahedra do not form a mesh";
        return false;
    }
    return true;
}
