#include "proctex/Package.h"

#include <cstring>
#include <map>

namespace proctex
{
namespace
{
constexpr char kPackageMagic[4] = {'T', 'P', 'K', 'G'};

bool PackageFail(std::string* error, const char* text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

bool IsKnownKitType(uint8_t type) { return type <= 10 && type != 7; }
} // namespace

int KitTypeComponents(uint8_t kitType)
{
    switch (kitType)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

bool IsIntegerKitType(uint8_t kitType) { return kitType == 4 || (kitType >= 8 && kitType <= 10); }

bool ByteReader::Take(void* out, size_t n)
{
    if (n > m_Size - m_Offset)
        return false;
    std::memcpy(out, m_Bytes + m_Offset, n);
    m_Offset += n;
    return true;
}

bool ByteReader::U8(uint8_t& v) { return Take(&v, 1); }

bool ByteReader::U16(uint16_t& v)
{
    uint8_t b[2];
    if (!Take(b, 2))
        return false;
    v = uint16_t(b[0] | (b[1] << 8));
    return true;
}

bool ByteReader::U32(uint32_t& v)
{
    uint8_t b[4];
    if (!Take(b, 4))
        return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool ByteReader::I32(int32_t& v)
{
    uint32_t u;
    if (!U32(u))
        return false;
    v = int32_t(u);
    return true;
}

bool ByteReader::F32(float& v)
{
    uint32_t u;
    if (!U32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

bool ByteReader::String(std::string& v)
{
    uint16_t n;
    if (!U16(n) || n > m_Size - m_Offset)
        return false;
    v.assign(reinterpret_cast<const char*>(m_Bytes + m_Offset), n);
    m_Offset += n;
    return true;
}

void ByteWriter::U16(uint16_t v)
{
    m_Bytes.push_back(uint8_t(v));
    m_Bytes.push_back(uint8_t(v >> 8));
}

void ByteWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_Bytes.push_back(uint8_t(v >> (8 * i)));
}

void ByteWriter::F32(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
}

void ByteWriter::String(const std::string& v)
{
    const size_t n = v.size() > 0xFFFF ? 0xFFFF : v.size();
    U16(uint16_t(n));
    Raw(v.data(), n);
}

void ByteWriter::Raw(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + n);
}

void WriteGenerator(ByteWriter& w, const Generator& g)
{
    w.U8(g.kind);
    switch (g.kind)
    {
    case kGeneratorConstant:
    case kGeneratorImage:
        w.U32(g.input);
        break;
    case kGeneratorChecker:
    case kGeneratorGradient:
        for (float c : g.colorA)
            w.F32(c);
        for (float c : g.colorB)
            w.F32(c);
        if (g.kind == kGeneratorChecker)
            w.U32(g.cellLog2);
        break;
    default:
        break;
    }
}

bool ReadGenerator(ByteReader& r, Generator& g)
{
    if (!r.U8(g.kind))
        return false;
    switch (g.kind)
    {
    case kGeneratorConstant:
    case kGeneratorImage:
        return r.U32(g.input);
    case kGeneratorGradient:
    case kGeneratorChecker:
        for (float& c : g.colorA)
            if (!r.F32(c))
                return false;
        for (float& c : g.colorB)
            if (!r.F32(c))
                return false;
        if (g.kind == kGeneratorChecker)
            return r.U32(g.cellLog2) && g.cellLog2 <= kMaxSizeLog2;
        return true;
    default:
        return false;
    }
}

bool ReadPackage(const void* bytes, size_t size, Package& out, std::string* error)
{
    out.prototypes.clear();
    ByteReader r(bytes, size);
    char magic[4];
    uint32_t version = 0, prototypeCount = 0;
    for (char& c : magic)
    {
        uint8_t b;
        if (!r.U8(b))
            return PackageFail(error, "truncated header");
        c = char(b);
    }
    if (std::memcmp(magic, kPackageMagic, 4) != 0)
        return PackageFail(error, "not a package");
    if (!r.U32(version) || version != kPackageVersion)
        return PackageFail(error, "unsupported package version");
    if (!r.U32(prototypeCount) || prototypeCount == 0 || prototypeCount > kMaxPackageEntries)
        return PackageFail(error, "bad prototype count");

    std::map<uint32_t, uint8_t> inputTypes; // identifier -> kit type, package-wide
    std::map<uint32_t, bool> uids;
    for (uint32_t p = 0; p < prototypeCount; ++p)
    {
        Prototype proto;
        uint32_t inputCount = 0, outputCount = 0;
        if (!r.String(proto.name) || proto.name.empty())
            return PackageFail(error, "bad prototype name");
        if (!r.U32(inputCount) || inputCount > kMaxPackageEntries)
            return PackageFail(error, "bad input count");
        for (uint32_t i = 0; i < inputCount; ++i)
        {
            PackageInput in;
            if (!r.U32(in.identifier) || !r.U8(in.kitType) || !r.String(in.name))
                return PackageFail(error, "truncated input");
            for (float& v : in.defaultValue)
                if (!r.F32(v))
                    return PackageFail(error, "truncated input");
            if (in.identifier == 0 || !IsKnownKitType(in.kitType) || !inputTypes.emplace(in.identifier, in.kitType).second)
                return PackageFail(error, "bad input");
            proto.inputs.push_back(std::move(in));
        }
        if (!r.U32(outputCount) || outputCount > kMaxPackageEntries)
            return PackageFail(error, "bad output count");
        for (uint32_t o = 0; o < outputCount; ++o)
        {
            PackageOutput output;
            if (!r.U32(output.uid) || !ReadGenerator(r, output.generator))
                return PackageFail(error, "truncated output");
            if (output.uid == 0 || !uids.emplace(output.uid, true).second)
                return PackageFail(error, "bad output UID");
            const Generator& g = output.generator;
            if (g.kind == kGeneratorConstant || g.kind == kGeneratorImage)
            {
                // The input must be one of this prototype's, of the matching type.
                bool found = false;
                for (const PackageInput& in : proto.inputs)
                    if (in.identifier == g.input)
                        found = g.kind == kGeneratorImage ? in.kitType == 5 : in.kitType == 3;
                if (!found)
                    return PackageFail(error, "generator input missing");
            }
            proto.outputs.push_back(output);
        }
        out.prototypes.push_back(std::move(proto));
    }
    if (!r.AtEnd())
        return PackageFail(error, "trailing bytes");
    return true;
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    ByteWriter w;
    w.Raw(kPackageMagic, 4);
    w.U32(kPackageVersion);
    w.U32(uint32_t(package.prototypes.size()));
    for (const Prototype& proto : package.prototypes)
    {
        w.String(proto.name);
        w.U32(uint32_t(proto.inputs.size()));
        for (const PackageInput& in : proto.inputs)
        {
            w.U32(in.identifier);
            w.U8(in.kitType);
            w.String(in.name);
            for (float v : in.defaultValue)
                w.F32(v);
        }
        w.U32(uint32_t(proto.outputs.size()));
        for (const PackageOutput& output : proto.outputs)
        {
            w.U32(output.uid);
            WriteGenerator(w, output.generator);
        }
    }
    return std::move(w.Bytes());
}
} // namespace proctex
