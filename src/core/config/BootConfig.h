#pragma once
// The boot configuration: "boot.config" (key=value lines in the bundle's Data folder)
// merged with the start-up arguments into one store of keys, each with an ordered list of
// values. Written at start-up on the main thread, only read afterwards.
//
// Nodes are allocated with the system malloc: the memory manager may not exist yet.
#include <cstdarg>
#include <cstddef>

class BootConfig
{
public:
    BootConfig();
    ~BootConfig();
    BootConfig(const BootConfig&) = delete;
    BootConfig& operator=(const BootConfig&) = delete;

    // Formats the path and reads the file, then applies the arguments. False (and nothing
    // changed) when the file cannot be opened or is not a regular file.
    bool InitFromFile(const char* const* args, size_t count, const char* pathFormat, ...) __attribute__((format(printf, 4, 5)));
    bool InitFromFileVA(const char* const* args, size_t count, const char* pathFormat, va_list formatArgs);
    // Applies arguments: values before the first option go to the empty key; an option
    // ("-key", told from values as IsCommandLineValue does) drops the key's values and takes
    // the values that follow it.
    void Init(const char* const* args, size_t count);
    // Adds the keys and values of a boot.config text.
    void ParseText(const char* text);

    bool HasKey(const char* key) const;
    // The index-th value of a key, or null when the key or that value is missing.
    const char* GetValue(const char* key, size_t index = 0) const;
    size_t GetValueCount(const char* key) const;
    size_t GetKeyCount() const;
    // The index-th key in insertion order, or null.
    const char* GetKeyAt(size_t index) const;

    // Finds or appends the key; a given value (non-null) is appended to its values.
    void Append(const char* key, const char* value);
    // Finds or appends the key, drops all its values, then stores the value when given.
    void Set(const char* key, const char* value);
    void Clear();

    // Null, "true", "yes", "1" -> true; "false", "no", "0" -> false (ASCII case ignored);
    // anything else -> the default.
    static bool ParseBool(const char* value, bool defaultValue);

    template<typename T>
    class Parameter;

private:
    struct ValueNode;
    struct KeyNode;
    KeyNode* FindKey(const char* key, size_t length) const;
    KeyNode* FindOrAddKey(const char* key, size_t length);
    static void AppendValue(KeyNode* key, const char* value, size_t length);
    static void ClearValues(KeyNode* key);

    KeyNode* m_First;
    KeyNode* m_Last;
};

// A typed start-up switch: the default when the key is missing, else ParseBool of the
// key's first value (a key given without a value reads as true).
template<>
class BootConfig::Parameter<bool>
{
public:
    Parameter(const BootConfig& config, const char* name, bool defaultValue)
        : m_Config(config), m_Name(name), m_Default(defaultValue) {}
    bool operator()() const
    {
        if (!m_Config.HasKey(m_Name))
            return m_Default;
        return BootConfig::ParseBool(m_Config.GetValue(m_Name, 0), m_Default);
    }
    const char* GetName() const { return m_Name; }

private:
    const BootConfig& m_Config;
    const char* m_Name;
    bool m_Default;
};

// The process's boot configuration.
BootConfig& GetBootConfig();

// Start-up: reads "<bundle>/Data/boot.config" with the arguments after the program name;
// without the file logs the warning "no boot config - using default values" and applies
// the arguments alone. Returns whether the file was read.
bool InitializeBootConfig(BootConfig& config, const char* bundlePath, int argc, const char* const* argv);
// The same over a Data folder named directly: "<dataFolder>/boot.config".
bool InitializeBootConfigInDataFolder(BootConfig& config, const char* dataFolder, int argc, const char* const* argv);

// The engine's two start-up switches, both false unless set.
const BootConfig::Parameter<bool>& GetWaitForNativeDebuggerParameter();
const BootConfig::Parameter<bool>& GetWaitForManagedDebuggerParameter();
