#pragma once
// The procedural texture kit's package format: a small binary description of graphs
// (prototypes), each with inputs and outputs. An output has a UID and one generator that
// makes its pixels from the prototype's inputs. The format is the kit's own; WritePackage
// (with proctex/PackageBuilder.h) writes it for the tools and the tests.
//
// Layout (little-endian):
//   "TPKG", u32 version (1), u32 prototype count
//   prototype: string name, u32 input count, inputs, u32 output count, outputs
//   input: u32 identifier, u8 kit type, string name, f32[4] default
//   output: u32 UID, u8 generator, then the generator's parameters:
//     0 constant colour: u32 identifier of a float4 input
//     1 gradient (left to right): f32[4] from, f32[4] to
//     2 checker: f32[4] first, f32[4] second, u32 log2 of the cell size (0..12); the cell
//       parity is flipped by the prototype's "$randomseed" input
//     3 image pass-through: u32 identifier of an image input (kit type 5)
//   string: u16 length, bytes (no terminator)
// Input identifiers and output UIDs are unique in the package and never 0. "$outputsize"
// (integer2, log2 of width and height) sizes the outputs; "$randomseed" (integer) seeds the
// checkers; "$time" (float) is an ordinary input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace proctex
{
enum GeneratorKind : uint8_t
{
    kGeneratorConstant = 0,
    kGeneratorGradient = 1,
    kGeneratorChecker = 2,
    kGeneratorImage = 3,
};

inline constexpr uint32_t kPackageVersion = 1;
inline constexpr uint32_t kMaxPackageEntries = 256;
inline constexpr uint32_t kMaxSizeLog2 = 12;

struct PackageInput
{
    uint32_t identifier = 0;
    uint8_t kitType = 0;
    std::string name;
    float defaultValue[4] = {0, 0, 0, 0};
};

struct Generator
{
    uint8_t kind = kGeneratorConstant;
    uint32_t input = 0; // constant colour and image pass-through
    float colorA[4] = {0, 0, 0, 0};
    float colorB[4] = {0, 0, 0, 0};
    uint32_t cellLog2 = 0;
};

struct PackageOutput
{
    uint32_t uid = 0;
    Generator generator;
};

struct Prototype
{
    std::string name;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

struct Package
{
    std::vector<Prototype> prototypes;
};

// Reads package bytes; false (with a reason) for anything malformed: bad magic or version,
// counts above the limits or past the end, unknown kit types or generators, duplicate or zero
// identifiers, generators naming a missing input or one of the wrong type.
bool ReadPackage(const void* bytes, size_t size, Package& out, std::string* error = nullptr);
std::vector<uint8_t> WritePackage(const Package& package);

// Value components of a kit input type (0 for image, string and font inputs).
int KitTypeComponents(uint8_t kitType);
bool IsIntegerKitType(uint8_t kitType);

// Little-endian byte reader shared by the kit's formats: every read checks what is left.
class ByteReader
{
public:
    ByteReader(const void* bytes, size_t size) : m_Bytes(static_cast<const uint8_t*>(bytes)), m_Size(size) {}
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool I32(int32_t& v);
    bool F32(float& v);
    bool String(std::string& v);
    bool AtEnd() const { return m_Offset == m_Size; }

private:
    bool Take(void* out, size_t n);
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Offset = 0;
};

class ByteWriter
{
public:
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    void String(const std::string& v);
    void Raw(const void* data, size_t n);
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

void WriteGenerator(ByteWriter& w, const Generator& g);
bool ReadGenerator(ByteReader& r, Generator& g);
} // namespace proctex
