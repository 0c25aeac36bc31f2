#pragma once
// A property list value: the tree of dictionaries, arrays, strings, numbers, booleans, dates
// and data that bundles, provisioning profiles and the defaults store are written in. This is
// the one place that reads and writes the property-list formats (XML and binary, through
// libplist); everything else works on this tree.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class PropertyList
{
public:
    enum Kind : uint8_t
    {
        kNone = 0,
        kBoolean,
        kInteger,
        kReal,
        kString,
        kDate,
        kData,
        kArray,
        kDictionary,
    };
    typedef std::vector<PropertyList> Array;
    typedef std::map<std::string, PropertyList> Dictionary;

    PropertyList() = default;
    static PropertyList Boolean(bool value) { return PropertyList(value); }
    static PropertyList Integer(int64_t value) { return PropertyList(value); }
    static PropertyList Real(double value) { return PropertyList(value); }
    static PropertyList String(std::string value) { return PropertyList(std::move(value)); }
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PropertyList Date(double seconds) { return PropertyList(DateValue{seconds}); }
    static PropertyList Data(std::string bytes) { return PropertyList(DataValue{std::move(bytes)}); }
    static PropertyList MakeArray(Array items = {}) { return PropertyList(std::move(items)); }
    static PropertyList MakeDictionary(Dictionary entries = {}) { return PropertyList(std::move(entries)); }

    Kind GetKind() const { return Kind(m_Value.index()); }
    bool Is(Kind kind) const { return GetKind() == kind; }

    // Each accessor answers the neutral value (false, 0, empty) for a value of another kind.
    bool AsBoolean() const;
    int64_t AsInteger() const;
    double AsReal() const;
    const std::string& AsString() const;
    double AsDate() const;
    const std::string& AsData() const;
    const Array& AsArray() const;
    const Dictionary& AsDictionary() const;
    // A value of another kind becomes an empty array / dictionary first.
    Array& MutableArray();
    Dictionary& MutableDictionary();

    // Dictionary entries: null when this is no dictionary or the key is absent.
    const PropertyList* Find(const std::string& key) const;
    void Set(const std::string& key, PropertyList value) { MutableDictionary()[key] = std::move(value); }
    bool Remove(const std::string& key);

    bool operator==(const PropertyList& other) const { return m_Value == other.m_Value; }

    // Reads an XML or binary property list. False, with `out` left empty, for anything that
    // is not a well-formed property list.
    static bool Parse(const void* bytes, size_t size, PropertyList& out);
    // The XML form; a value of kind none writes as an empty dictionary.
    std::string ToXML() const;

private:
    struct DateValue
    {
        double seconds;
        bool operator==(const DateValue& o) const { return seconds == o.seconds; }
    };
    struct DataValue
    {
        std::string bytes;
        bool operator==(const DataValue& o) const { return bytes == o.bytes; }
    };
    // The order of the alternatives is the order of Kind.
    typedef std::variant<std::monostate, bool, int64_t, double, std::string, DateValue, DataValue, Array, Dictionary> Value;

    template<class T>
    explicit PropertyList(T value) : m_Value(std::move(value)) {}

    Value m_Value;
};
