/*
 * Turns a scene's "gi" JSON entry into two results: the mapping value for the lightmap settings
 * and the system and probe set structs that become data files. ReadGIDescription reads the atlases
 * first, because systems refer to them by index, then the systems with their renderers, then the
 * probe sets, and attaches the finished arrays to the mapping last. MakeSceneGIFolder derives the
 * folder, which must be in SceneGIFiles::folder before WriteSceneGIFiles runs. Errors carry the
 * JSON path of the entry or, when writing, the folder. A failed read can leave the outputs partly
 * filled.
 */
#include "datatools/GIDescription.h"

#include <set>

#include "core/handles/Identifiers.h"
#include "datatools/DescriptionParser.h"
#include "datatools/FieldPatcher.h"
#include "files/archive/ArchiveFormat.h"
#include "lighting/gi/GIDataFiles.h"

namespace
{
// Real-time GI atlases are small; a bound keeps a description from asking for files of
// gigabytes (a system's chart map is four bytes a texel at twice its output size).
constexpr int32_t kMaxGISize = 1024;

// Returns false so that a caller can report and leave in one statement, as in "return Fail(...)".
bool Fail(std::string& error, const std::string& jp, const std::string& what)
{
    error = jp + ": " + what;
    return false;
}

// A list at `key`: absent is empty.
bool ReadList(const rapidjson::Value& entry, const char* key, const std::string& jp, const rapidjson::Value*& list, std::string& error)
{
    // The pointer refers into the caller's JSON document and stays null for an absent key, so
    // loops over a list test it before asking for its size.
    list = DescriptionMember(entry, key);
    if (list != nullptr && !list->IsArray())
        return Fail(error, jp + "." + key, "expected an array");
    return true;
}

// Unlike a list, the hash is required: an absent key fails with the same message as malformed
// digits.
bool ReadHash(const rapidjson::Value& entry, const std::string& jp, Hash128& hash, std::string& error)
{
    const rapidjson::Value* value = DescriptionMember(entry, "hash");
    if (value == nullptr || !value->IsString() || !ParseHashDigits(value->GetString(), value->GetStringLength(), hash))
        return Fail(error, jp + ".hash", "expected 32 hexadecimal digits");
    // Thirty-two zeros parse well but give an invalid hash, so they need a refusal of their own.
    if (!hash.IsValid())
        return Fail(error, jp + ".hash", "a hash of zero names nothing");
    return true;
}

// Two integers from `low` up to kMaxGISize; `fallback` when absent (null: required).
bool ReadPair(const rapidjson::Value& entry, const char* key, const std::string& jp, int32_t low, const int32_t* fallback,
              int32_t out[2], std::string& error)
{
    const rapidjson::Value* value = DescriptionMember(entry, key);
    // The fallback applies to an absent key only; a value that is present but malformed is an
    // error even where a default exists.
    if (value == nullptr && fallback != nullptr)
    {
        out[0] = fallback[0];
        out[1] = fallback[1];
        return true;
    }
    // The order of the tests matters: elements are indexed only once the value is known to be an
    // array of two, and GetInt is called only after IsInt.
    const bool ok = value != nullptr && value->IsArray() && value->Size() == 2 && (*value)[0].IsInt() && (*value)[1].IsInt() &&
                    (*value)[0].GetInt() >= low && (*value)[1].GetInt() >= low && (*value)[0].GetInt() <= kMaxGISize &&
                    (*value)[1].GetInt() <= kMaxGISize;
    if (!ok)
        return Fail(error, jp + "." + key, "expected two integers from " + std::to_string(low) + " to " + std::to_string(kMaxGISize));
    out[0] = (*value)[0].GetInt();
    out[1] = (*value)[1].GetInt();
    return true;
}

std::string Digits(const Hash128& hash)
{
    return UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64)).c_str();
}

// The allocator makes rapidjson copy the digits. The string from Digits is a temporary, so a value
// that merely pointed at it would dangle.
rapidjson::Value HashValue(const Hash128& hash, rapidjson::Document::AllocatorType& a)
{
    return rapidjson::Value(Digits(hash).c_str(), a);
}

// Each kind of entry has its own set, so an atlas and a system may share a hash. Two systems may
// not: their files would have the same names and the second would overwrite the first.
bool AddHash(std::set<Hash128>& seen, const Hash128& hash, const std::string& jp, std::string& error)
{
    if (!seen.insert(hash).second)
        return Fail(error, jp + ".hash", "the hash is given twice");
    return true;
}

// An atlas as described, plus what the systems reveal about it later.
struct Atlas
{
    int32_t size = 0;
    Hash128 hash;
    // Stays -1 until a system names this atlas; one still at -1 after all systems are read is
    // refused.
    int32_t firstSystem = -1;
};

bool ReadAtlases(const rapidjson::Value* list, const std::string& jp, std::vector<Atlas>& atlases, std::string& error)
{
    std::set<Hash128> hashes;
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string ap = jp + "[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*list)[i];
        if (!CheckDescriptionKeys(entry, {"size", "hash"}, ap, error))
            return false;
        Atlas atlas;
        const rapidjson::Value* size = DescriptionMember(entry, "size");
        // The value is tested as an integer before GetInt, and a size of 0 is refused because no
        // output of at least one texel could fit.
        if (size == nullptr || !size->IsInt() || size->GetInt() < 1 || size->GetInt() > kMaxGISize)
            return Fail(error, ap + ".size", "expected an atlas size from 1 to " + std::to_string(kMaxGISize));
        atlas.size = size->GetInt();
        if (!ReadHash(entry, ap, atlas.hash, error) || !AddHash(hashes, atlas.hash, ap, error))
            return false;
        atlases.push_back(atlas);
    }
    return true;
}

bool ReadSamplePoints(const rapidjson::Value& entry, const std::string& jp, gidata::System& system, std::string& error)
{
    const rapidjson::Value* list = nullptr;
    if (!ReadList(entry, "samplePoints", jp, list, error))
        return false;
    // Points are appended in list order, which is also their order in the input workspace chunk.
    for (rapidjson::SizeType i = 0; list != nullptr && i < list->Size(); ++i)
    {
        const std::string pp = jp + ".samplePoints[" + std::to_string(i) + "]";
        const rapidjson::Value& point = (*list)[i];
        if (!CheckDescriptionKeys(point, {"position", "normal"}, pp, error))
            return false;
        gidata::SamplePoint sample{};
        const rapidjson::Value* position = DescriptionMember(point, "position");
        const rapidjson::Value* normal = DescriptionMember(point, "normal");
        if (position == nullptr || !ReadDescriptionFloats(*position, 3, sample.position))
            return Fail(error, pp + ".position", "expected three numbers");
        if (normal == nullptr || !ReadDescriptionFloats(*normal, 3, sample.normal))
            return Fail(error, pp + ".normal", "expected three numbers");
        system.samplePoints.push_back(sample);
    }
    return true;
}
} // namespace

bool ReadGIDescription(const rapidjson::Value& gi, const std::string& jp, ReferenceResolver& renderers,
                       rapidjson::Document& mapping, SceneGIFiles& files, std::string& error)
{
    // Keys are checked against the known names first, so that a misspelt one is reported and not
    // silently taken as absent.
    if (!CheckDescriptionKeys(gi, {"atlases", "systems", "probeSets"}, jp, error))
        return false;
    const rapidjson::Value *atlasList = nullptr, *systemList = nullptr, *probeSetList = nullptr;
    if (!ReadList(gi, "atlases", jp, atlasList, error) || !ReadList(gi, "systems", jp, systemList, error) ||
        !ReadList(gi, "probeSets", jp, probeSetList, error))
        return false;
    std::vector<Atlas> atlases;
    if (!ReadAtlases(atlasList, jp + ".atlases", atlases, error))
        return false;

    // All values of the mapping are made with its own allocator, so they live as long as the
    // document that receives them.
    auto& a = mapping.GetAllocator();
    mapping.SetObject();
    rapidjson::Value rendererRecords(rapidjson::kArrayType), systemRecords(rapidjson::kArrayType);
    std::set<Hash128> systemHashes;
    for (rapidjson::SizeType i = 0; systemList != nullptr && i < systemList->Size(); ++i)
    {
        const std::string sp = jp + ".systems[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*systemList)[i];
        if (!CheckDescriptionKeys(entry, {"hash", "atlas", "offset", "output", "samplePoints", "renderers"}, sp, error))
            return false;
        gidata::System system;
        if (!ReadHash(entry, sp, system.hash, error) || !AddHash(systemHashes, system.hash, sp, error))
            return false;
        const rapidjson::Value* atlasIndex = DescriptionMember(entry, "atlas");
        // With two atlases the accepted indices are 0 and 1; without any atlas every system fails
        // here.
        if (atlasIndex == nullptr || !atlasIndex->IsInt() || atlasIndex->GetInt() < 0 || size_t(atlasIndex->GetInt()) >= atlases.size())
            return Fail(error, sp + ".atlas", "expected the index of one of the " + std::to_string(atlases.size()) + " atlases");
        // A reference into the vector, so that firstSystem is kept for the atlas records below.
        // The vector no longer grows at this point, so the reference stays valid.
        Atlas& atlas = atlases[size_t(atlasIndex->GetInt())];
        // Systems are visited in rising order, so the first one to set this has the lowest index:
        // if systems 1 and 3 name the atlas, it stays 1.
        if (atlas.firstSystem < 0)
            atlas.firstSystem = int32_t(i);
        const int32_t origin[2] = {0, 0};
        int32_t offset[2], output[2];
        // An offset may be 0 and defaults to the atlas corner; an output needs at least one texel
        // each way and has no default.
        if (!ReadPair(entry, "offset", sp, 0, origin, offset, error) || !ReadPair(entry, "output", sp, 1, nullptr, output, error))
            return false;
        // Touching the edge is allowed: in an atlas of 8 an offset of 4 with an output of 4 ends
        // at 8 and fits, while an offset of 5 ends at 9 and fails. Both terms are at most 1024, so
        // the sum cannot overflow. Overlap between systems is not tested.
        if (offset[0] + output[0] > atlas.size || offset[1] + output[1] > atlas.size)
            return Fail(error, sp, "an output of " + std::to_string(output[0]) + "x" + std::to_string(output[1]) + " at (" +
                                       std::to_string(offset[0]) + ", " + std::to_string(offset[1]) +
                                       ") does not fit its atlas of " + std::to_string(atlas.size));
        // The rgbx image takes the output size as well. The chart map sizes keep their -1, so the
        // writer derives them as twice the output.
        system.outputWidth = system.rgbxWidth = output[0];
        system.outputHeight = system.rgbxHeight = output[1];
        gidata::FillRequiredBlocks(system);
        if (!ReadSamplePoints(entry, sp, system, error))
            return false;

        const rapidjson::Value* list = nullptr;
        if (!ReadList(entry, "renderers", sp, list, error))
            return false;
        // Taken before this system's renderers are appended: the index of its first record in the
        // one array shared by all systems. With 3 records present and 2 added, the system gets
        // rendererIndex 3 and rendererSize 2. A system without renderers gets size 0.
        const uint32_t firstRenderer = rendererRecords.Size();
        for (rapidjson::SizeType r = 0; list != nullptr && r < list->Size(); ++r)
        {
            const std::string rp = sp + ".renderers[" + std::to_string(r) + "]";
            const rapidjson::Value& described = (*list)[r];
            if (!CheckDescriptionKeys(described, {"renderer", "scaleOffset"}, rp, error))
                return false;
            const rapidjson::Value* reference = DescriptionMember(described, "renderer");
            int32_t instanceID = 0;
            std::string why;
            // Null is refused here and never reaches the resolver, since a record has to name a
            // renderer.
            if (reference == nullptr || reference->IsNull())
                return Fail(error, rp + ".renderer", "expected the name of a renderer");
            if (!renderers.Resolve(*reference, "PPtr<Renderer>", instanceID, why))
                return Fail(error, rp + ".renderer", why);
            float st[4] = {1, 1, 0, 0};
            const rapidjson::Value* scaleOffset = DescriptionMember(described, "scaleOffset");
            if (scaleOffset != nullptr && !ReadDescriptionFloats(*scaleOffset, 4, st))
                return Fail(error, rp + ".scaleOffset", "expected four numbers");
            rapidjson::Value record(rapidjson::kObjectType);
            record.AddMember("renderer", instanceID, a);
            rapidjson::Value stValue(rapidjson::kArrayType);
            for (float v : st)
                stValue.PushBack(double(v), a);
            // AddMember and PushBack move their argument and leave it null, so stValue and record
            // must be complete before they are handed over.
            record.AddMember("dynamicLightmapSTInSystem", stValue, a);
            // The index in the list is also the index in m_Systems, because each entry adds
            // exactly one record or ends the read.
            record.AddMember("systemId", int32_t(i), a);
            rendererRecords.PushBack(record, a);
        }
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("rendererIndex", firstRenderer, a);
        record.AddMember("rendererSize", rendererRecords.Size() - firstRenderer, a);
        record.AddMember("atlasIndex", atlasIndex->GetInt(), a);
        record.AddMember("atlasOffsetX", offset[0], a);
        record.AddMember("atlasOffsetY", offset[1], a);
        // HashValue is called once per member since a rapidjson value is moved when added; one
        // shared value would be null the second time.
        record.AddMember("inputSystemHash", HashValue(system.hash, a), a);
        record.AddMember("radiositySystemHash", HashValue(system.hash, a), a);
        systemRecords.PushBack(record, a);
        files.systems.push_back(system);
    }

    rapidjson::Value atlasRecords(rapidjson::kArrayType);
    for (size_t i = 0; i < atlases.size(); ++i)
    {
        // This can be decided only after all systems are read, since any of them may claim the
        // atlas.
        if (atlases[i].firstSystem < 0)
            return Fail(error, jp + ".atlases[" + std::to_string(i) + "]", "no system lies in this atlas");
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("atlasSize", atlases[i].size, a);
        record.AddMember("atlasHash", HashValue(atlases[i].hash, a), a);
        record.AddMember("firstSystemId", atlases[i].firstSystem, a);
        atlasRecords.PushBack(record, a);
    }

    rapidjson::Value probeSetHashes(rapidjson::kArrayType);
    std::set<Hash128> probeHashes;
    for (rapidjson::SizeType i = 0; probeSetList != nullptr && i < probeSetList->Size(); ++i)
    {
        const std::string pp = jp + ".probeSets[" + std::to_string(i) + "]";
        const rapidjson::Value& entry = (*probeSetList)[i];
        if (!CheckDescriptionKeys(entry, {"hash", "positions"}, pp, error))
            return false;
        gidata::ProbeSet probeSet;
        if (!ReadHash(entry, pp, probeSet.hash, error) || !AddHash(probeHashes, probeSet.hash, pp, error))
            return false;
        const rapidjson::Value* positions = nullptr;
        if (!ReadList(entry, "positions", pp, positions, error))
            return false;
        for (rapidjson::SizeType p = 0; positions != nullptr && p < positions->Size(); ++p)
        {
            float xyz[3];
            if (!ReadDescriptionFloats((*positions)[p], 3, xyz))
                return Fail(error, pp + ".positions[" + std::to_string(p) + "]", "expected three numbers");
            // The description has no fourth component; the record's w is written as 0.
            probeSet.positions.push_back({xyz[0], xyz[1], xyz[2], 0.0f});
        }
        probeSetHashes.PushBack(HashValue(probeSet.hash, a), a);
        files.probeSets.push_back(probeSet);
    }

    // The arrays are moved into the mapping, so this has to follow the last use of each, including
    // the Size() calls on rendererRecords.
    mapping.AddMember("m_Renderers", rendererRecords, a);
    mapping.AddMember("m_Systems", systemRecords, a);
    mapping.AddMember("m_Probesets", probeSetHashes, a);
    mapping.AddMember("m_SystemAtlases", atlasRecords, a);
    // Terrain chunks cannot be described, but the member is still given, as an empty array.
    mapping.AddMember("m_TerrainChunks", rapidjson::Value(rapidjson::kArrayType), a);
    return true;
}

bool MakeSceneGIFolder(const std::string& scenePath, const std::string& jp, std::string& folder, std::string& error)
{
    folder = GetGIFolderOfScenePath(PathString(scenePath.c_str())).c_str();
    // A scene path with parent steps could lead out of the Data folder, so the derived folder is
    // tested before anything is written. On failure `folder` still holds the refused path.
    if (!IsSafeArchiveNodePath(folder.c_str(), folder.size()))
        return Fail(error, jp, "the GI folder \"" + folder + "\" of the scene path \"" + scenePath +
                                   "\" lies outside the Data folder");
    return true;
}

// Stops at the first system or probe set that fails and names it by its hash; files already
// written remain.
bool WriteSceneGIFiles(const std::string& dataFolder, const SceneGIFiles& files, std::string& error)
{
    const std::string folder = dataFolder + "/" + files.folder;
    for (const gidata::System& system : files.systems)
        if (!gidata::WriteSystemFiles(folder, system))
            return Fail(error, folder, "cannot write the files of GI system " + Digits(system.hash));
    for (const gidata::ProbeSet& probeSet : files.probeSets)
        if (!gidata::WriteProbeSetFiles(folder, probeSet))
            return Fail(error, folder, "cannot write the files of GI probe set " + Digits(probeSet.hash));
    return true;
}
