/*
 * Turns an identifier text into path parts, a tag and changes to a settings object. Parse cuts the
 * text at '?', derives folder, filename, extension and full path from the first part, and hands
 * the key and value pairs of the second to ParseOption. The tag stays in the identifier while the
 * other options write straight into the settings passed in, so those settings must already hold
 * their defaults. Relative paths hang off GetDefaultFolder, which picks a configured folder or the
 * engine's persistent path, cached after first use. Options that cannot be used are logged and
 * change nothing.
 */
#include "savekit/settings/SaveKitIdentifier.h"

#include <string_view>

#include "api/logging/Debug.h"
#include "api/runtime/Application.h"
#include "cilnat/System/IO/Path.h"
#include "savekit/SaveKitText.h"
#include "savekit/settings/SaveKitDefaults.h"
#include "savekit/settings/SaveKitSettings.h"

namespace savekit
{
using System::String;
using Strings = cilnat::Array<Ref<String>>;

namespace
{
Ref<String> Text(const char* utf8) { return String::New(utf8); }
Ref<String> OrEmpty(Ref<String> s) { return s.Get() != nullptr ? s : String::Empty(); }

bool IsWord(Ref<String> value, const char* word) { return value.Get() != nullptr && value->ToUtf8() == word; }
template<size_t N>
bool IsOneOf(Ref<String> value, const char* const (&words)[N])
{
    for (const char* word : words)
        if (IsWord(value, word))
            return true;
    return false;
}

// Platforms whose saves sit beside the program under their bare file names.
bool IsBareFilePlatform(int32_t platform) { return platform >= 18 && platform <= 20; }

void LogError(Ref<String> message) { TolvaEngine::Debug::LogError(message); }

// The option string split at every '=' and '&', empty pieces kept (in a managed array: the
// collector sees no std:: container).
Ref<Strings> SplitOptions(Ref<String> options)
{
    const std::u16string_view view = options->View();
    // One more piece than separators: "tag=coins&encrypt=true" has three separators and gives four
    // pieces. There is no escaping, so a value cannot contain '=' or '&'.
    int32_t count = 1;
    for (char16_t c : view)
        count += c == u'=' || c == u'&';
    Ref<Strings> pieces = Strings::New(count);
    size_t start = 0;
    int32_t next = 0;
    // Runs one index past the end so that the last piece is closed too; "tag=" gives "tag" and an
    // empty text.
    for (size_t i = 0; i <= view.size(); ++i)
    {
        if (i == view.size() || view[i] == u'=' || view[i] == u'&')
        {
            (*pieces)[next++] = options->Substring(int32_t(start), int32_t(i - start));
            start = i + 1;
        }
    }
    return pieces;
}

enum class Option
{
    Unknown,
    Tag,
    Encrypt,
    EncryptionType,
    Location,
    Password,
    WebUsername,
    WebPassword,
    WebFilename,
    Normals,
    UV,
    UV2,
    Tangents,
    Reserved,
};

Option OptionOf(const std::string& key)
{
    namespace t = text;
    auto in = [&key](const auto& spellings) {
        for (const char* spelling : spellings)
            if (key == spelling)
                return true;
        return false;
    };
    if (key == t::kTagKey)
        return Option::Tag;
    if (key == t::kEncryptKey)
        return Option::Encrypt;
    if (in(t::kEncryptionTypeKeys))
        return Option::EncryptionType;
    if (key == t::kLocationKey)
        return Option::Location;
    if (in(t::kPasswordKeys))
        return Option::Password;
    if (in(t::kWebUsernameKeys))
        return Option::WebUsername;
    if (in(t::kWebPasswordKeys))
        return Option::WebPassword;
    if (in(t::kWebFilenameKeys))
        return Option::WebFilename;
    if (key == t::kNormalsKey)
        return Option::Normals;
    if (key == t::kUVKey)
        return Option::UV;
    if (key == t::kUV2Key)
        return Option::UV2;
    if (key == t::kTangentsKey)
        return Option::Tangents;
    if (key == t::kReservedKey)
        return Option::Reserved;
    return Option::Unknown;
}

// The errors name the key but never the value: a value in the wrong place may be a password.
void SetBoolean(bool& flag, Ref<String> key, Ref<String> value)
{
    // Values are matched exactly, as Parse lower-cases only keys; with any other text the flag
    // keeps its value.
    if (IsWord(value, text::kTrueWord))
        flag = true;
    else if (IsWord(value, text::kFalseWord))
        flag = false;
    else
        LogError(Text(text::kBooleanOptionMessage) + key);
}
} // namespace

void SaveKitIdentifierCache::ClassConstructor() { persistentDataPath = String::Empty(); }

SaveKitIdentifier SaveKitIdentifier::Fresh()
{
    SaveKitIdentifier id{};
    id.rawIdentifier = String::Empty();
    id.folder = String::Empty();
    id.filename = String::Empty();
    id.extension = String::Empty();
    id.tag = String::Empty();
    Ref<String> folder = GetDefaultFolder();
    id.baseFolder = folder;
    id.relativePath = folder;
    id.fullPath = folder;
    id.pathType = kFolder;
    id.isAbsolute = false;
    return id;
}

SaveKitIdentifier::SaveKitIdentifier(Ref<String> identifier, SaveKitSettings& settings, bool parseOptions) : SaveKitIdentifier(Fresh())
{
    Parse(identifier, settings, parseOptions);
}

void SaveKitIdentifier::Parse(Ref<String> identifier, SaveKitSettings& settings, bool parseOptions)
{
    // Null or empty text changes nothing, so an identifier under construction keeps the Fresh
    // state, including its empty tag.
    if (String::IsNullOrEmpty(identifier))
        return;
    isAbsolute = IsAbsolutePath(identifier);
    rawIdentifier = identifier;
    baseFolder = isAbsolute ? String::Empty() : GetDefaultFolder();

    Ref<Strings> parts = Ref<Strings>::FromObject(identifier->Split(u'?').Object());
    Ref<String> path = (*parts)[0];
    pathType = GetPathType(path);
    // For "saves/game.dat" the parts are "saves", "game" and ".dat"; for "saves/" the folder is
    // "saves" and the other two stay empty.
    folder = OrEmpty(System::IO::Path::GetDirectoryName(path));
    filename = pathType == kFolder ? String::Empty() : OrEmpty(System::IO::Path::GetFileNameWithoutExtension(path));
    extension = OrEmpty(System::IO::Path::GetExtension(path));

    const Ref<String> separator = Text(text::kSeparator);
    // The bare-file platforms drop the folder even from an absolute path; only a URL is exempt.
    // Elsewhere "saves/game.dat" becomes base folder, separator, "saves", separator, "game.dat",
    // and "saves/" ends in a separator because filename and extension are empty.
    if (pathType != kURL && IsBareFilePlatform(TolvaEngine::Application::get_platform()))
        fullPath = filename + extension;
    else if (isAbsolute || pathType == kURL)
        fullPath = path;
    else if (folder->Length() > 0)
        fullPath = baseFolder + separator + folder + separator + filename + extension;
    else
        fullPath = baseFolder + separator + filename + extension;
    relativePath = folder->Length() > 0 ? folder + separator + filename + extension : filename + extension;
    // Starts from the tag the settings already have, which a tag option below may replace. When
    // SaveKitSettings builds an identifier, its old one is still in place here, because the
    // assignment follows the constructor.
    tag = OrEmpty(settings.identifier.tag);

    if (parts->Length() == 2)
    {
        // Keys and values alternate, so an odd count means a pair is broken and none of the
        // options are applied. Pairs are applied from left to right, so a repeated key ends with
        // its last usable value. Without parseOptions only the count is checked.
        Ref<Strings> pieces = SplitOptions((*parts)[1]);
        if (pieces->Length() % 2 != 0)
            LogError(Text(text::kOddOptionsMessage));
        else if (parseOptions)
            for (int32_t i = 0; i < pieces->Length(); i += 2)
                ParseOption((*pieces)[i]->ToLower(), (*pieces)[i + 1], settings);
    }
    else if (parts->Length() > 2)
        LogError(Text(text::kSeveralQuestionMarksMessage));
}

void SaveKitIdentifier::ParseOption(Ref<String> key, Ref<String> value, SaveKitSettings& settings)
{
    switch (OptionOf(key.Get() != nullptr ? key->ToUtf8() : std::string()))
    {
    case Option::Tag:
        tag = value;
        break;
    case Option::Encrypt:
        SetBoolean(settings.encrypt, key, value);
        break;
    case Option::EncryptionType:
        if (IsOneOf(value, text::kCipherWords))
            settings.encryptionType = 0;
        else if (IsOneOf(value, text::kObfuscationWords))
            settings.encryptionType = 1;
        else
            LogError(Text(text::kEncryptionTypeMessage) + key);
        break;
    case Option::Location:
        if (IsOneOf(value, text::kPreferencesWords))
            settings.saveLocation = SaveKitSettings::kPreferences;
        else if (IsOneOf(value, text::kResourcesWords))
            settings.saveLocation = SaveKitSettings::kResources;
        else if (IsOneOf(value, text::kFileWords))
            settings.saveLocation = SaveKitSettings::kFile;
        else if (IsOneOf(value, text::kMemoryWords))
            settings.saveLocation = SaveKitSettings::kMemory;
        else
            LogError(Text(text::kLocationMessage) + key);
        break;
    case Option::Password:
        settings.encryptionPassword = value;
        break;
    case Option::WebUsername:
        settings.webUsername = value;
        break;
    case Option::WebPassword:
        settings.webPassword = value;
        break;
    case Option::WebFilename:
        settings.webFilename = value;
        break;
    case Option::Normals:
        SetBoolean(settings.saveNormals, key, value);
        break;
    case Option::UV:
        SetBoolean(settings.saveUV, key, value);
        break;
    case Option::UV2:
        SetBoolean(settings.saveUV2, key, value);
        break;
    case Option::Tangents:
        SetBoolean(settings.saveTangents, key, value);
        break;
    // A known key without effect: it is accepted so that it does not end in the unknown-option
    // error.
    case Option::Reserved:
        break;
    case Option::Unknown:
        LogError(Text(text::kUnknownOptionMessage) + key);
        break;
    }
}

Ref<String> SaveKitIdentifier::GetPath(int32_t kind) const
{
    if (IsURL() || kind == 1)
        return fullPath;
    return kind == 0 ? relativePath : String::Empty();
}

Ref<String> SaveKitIdentifier::GetFolderPath() const
{
    if (isAbsolute)
        return folder;
    if (String::IsNullOrEmpty(folder))
        return baseFolder;
    return baseFolder + Text(text::kSeparator) + folder;
}

Ref<String> SaveKitIdentifier::GetResourcePath() const
{
    if (String::IsNullOrEmpty(folder))
        return filename;
    Ref<String> path = folder + Text(text::kSeparator) + filename;
    // A folder such as "/saves" is joined with "game" first and then loses its leading '/'.
    // Leading backslashes are kept.
    int32_t start = 0;
    while (start < path->Length() && path->CharAt(start) == u'/')
        ++start;
    return path->Substring(start);
}

int32_t SaveKitIdentifier::GetPathType(Ref<String> path)
{
    // Tested first, so a URL that ends in a slash is still a URL and not a folder.
    if (IsURL(path))
        return kURL;
    return EndsWithSlash(path) ? kFolder : kFile;
}

bool SaveKitIdentifier::IsURL(Ref<String> path)
{
    if (path.Get() == nullptr)
        return false;
    const std::u16string_view p = path->View();
    auto is = [&p](size_t i, char16_t lower) { return p[i] == lower || p[i] == char16_t(lower - u'a' + u'A'); };
    // The length test guards the indexes read here and below. At least one character must follow
    // the colon, whatever it is: "http:/" passes with six characters, while "https:" needs a
    // seventh.
    if (p.size() < 6 || !is(0, u'h') || !is(1, u't') || !is(2, u't') || !is(3, u'p'))
        return false;
    return p[4] == u':' || (p.size() >= 7 && is(4, u's') && p[5] == u':');
}

bool SaveKitIdentifier::IsAbsolutePath(Ref<String> path)
{
    if (String::IsNullOrEmpty(path))
        return false;
    const std::u16string_view p = path->View();
    // Looks at the start alone: a slash of either kind, or a drive with its slash as in "C:/".
    // "C:game.dat" has no slash after the colon and counts as relative.
    return p[0] == u'/' || p[0] == u'\\' || (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/'));
}

bool SaveKitIdentifier::EndsWithSlash(Ref<String> path)
{
    if (String::IsNullOrEmpty(path))
        return false;
    const char16_t last = path->View().back();
    return last == u'/' || last == u'\\';
}

Ref<String> SaveKitIdentifier::GetDefaultFolder()
{
    const int32_t platform = TolvaEngine::Application::get_platform();
    // The order matters: bare-file platforms take no folder, then a configured folder wins over
    // the engine's path. The configured folders are read on each call and not cached, so new
    // defaults take effect at the next one.
    if (IsBareFilePlatform(platform))
        return String::Empty();
    Ref<String> a = SaveKitDefaults::defaultFolderA;
    if (!String::IsNullOrEmpty(a) && (platform == 2 || platform == 7))
        return a;
    Ref<String> b = SaveKitDefaults::defaultFolderB;
    if (!String::IsNullOrEmpty(b) && (platform == 1 || platform == 0))
        return b;
    Ref<String> cached = SaveKitIdentifierCache::persistentDataPath;
    if (!String::IsNullOrEmpty(cached))
        return cached;
    // An empty answer is stored too but does not count as cached, so the engine is asked again
    // next time.
    Ref<String> path = OrEmpty(TolvaEngine::Application::get_persistentDataPath());
    SaveKitIdentifierCache::persistentDataPath = path;
    return path;
}
} // namespace savekit
