#pragma once
// The save kit's fixed texts: path parts, option keys and words, and the messages it logs.
// An option's message names its key only, never a value or the identifier text, which may
// carry a password.
#include <cstdint>

namespace savekit::text
{
// Paths.
inline constexpr const char* kSeparator = "/";
inline constexpr const char* kTemporarySuffix = ".tmp";   // the streaming writer's file
inline constexpr const char* kCommitSuffix = ".commit";   // the commit's new content before its rename
inline constexpr const char* kResourceExtension = ".bytes";
inline constexpr const char* kImageExtensions[] = {".png", ".jpg", ".jpeg", kResourceExtension};

// Option keys, as matched after lower-casing (19 spellings).
inline constexpr const char* kTagKey = "tag";   // "progress.sav?tag=first"
inline constexpr const char* kEncryptKey = "encrypt";
inline constexpr const char* kEncryptionTypeKeys[] = {"encryptiontype", "enctype"};
inline constexpr const char* kLocationKey = "location";
inline constexpr const char* kPasswordKeys[] = {"password", "encryptionpassword"};
inline constexpr const char* kWebUsernameKeys[] = {"webusername", "webuser"};
inline constexpr const char* kWebPasswordKeys[] = {"webpassword", "webpass"};
inline constexpr const char* kWebFilenameKeys[] = {"webfilename", "webfile", "webname"};
inline constexpr const char* kNormalsKey = "savenormals";
inline constexpr const char* kUVKey = "saveuv";
inline constexpr const char* kUV2Key = "saveuv2";
inline constexpr const char* kTangentsKey = "savetangents";
inline constexpr const char* kReservedKey = "version";   // accepted, no effect

// Option values, compared exactly.
inline constexpr const char* kTrueWord = "true";
inline constexpr const char* kFalseWord = "false";
inline constexpr const char* kCipherWords[] = {"aes", "cipher"};
inline constexpr const char* kObfuscationWords[] = {"xor", "obfuscate"};
inline constexpr const char* kPreferencesWords[] = {"prefs", "playerprefs", "preferences"};
inline constexpr const char* kResourcesWords[] = {"resources", "resource"};
inline constexpr const char* kFileWords[] = {"file", "files"};
inline constexpr const char* kMemoryWords[] = {"memory", "mem"};

// Identifier and settings errors; the key follows.
inline constexpr const char* kUnknownOptionMessage = "Save kit: unknown identifier option: ";
inline constexpr const char* kBooleanOptionMessage = "Save kit: the option takes true or false: ";
inline constexpr const char* kEncryptionTypeMessage = "Save kit: the option takes aes, cipher, xor or obfuscate: ";
inline constexpr const char* kLocationMessage = "Save kit: the option takes prefs, playerprefs, preferences, resources, resource, file, files, memory or mem: ";
inline constexpr const char* kOddOptionsMessage = "Save kit: identifier options must be key=value pairs; no option was applied";
inline constexpr const char* kSeveralQuestionMarksMessage = "Save kit: an identifier may hold one '?'; no option was applied";
inline constexpr const char* kMeshSettingsMessage = "Save kit: too many mesh settings bytes: ";

// Storages.
inline constexpr const char* kNoFilesMessage = "Save kit: this platform keeps no save files; the preferences are used instead";
inline constexpr const char* kResourceExtensionMessage = "Save kit: a resource save needs the extension .bytes: ";
inline constexpr const char* kMissingResourceMessage = "Save kit: no text asset among the resources at ";
inline constexpr const char* kResourcesReadOnlyMessage = "Save kit: resources cannot be written";

// The static entry points and the storage operations by settings.
inline constexpr const char* kEmptyIdentifierMessage = "Save kit: an empty identifier names no save; nothing was touched";
inline constexpr const char* kResourcesNoDeleteMessage = "Save kit: resources cannot be deleted";
inline constexpr const char* kResourcesNoRenameMessage = "Save kit: resources cannot be given new names";
inline constexpr const char* kPreferencesNoFoldersMessage = "Save kit: the preferences hold no folders";
inline constexpr const char* kListingLocationMessage = "Save kit: only files can be listed";
inline constexpr const char* kListingFolderMessage = "Save kit: listing needs a folder path ending in '/'";
inline constexpr const char* kMatchAllPattern = "*";
inline constexpr const char* kDefaultFolderSuffix = "/";
inline constexpr const char* kPngExtension = ".png";
inline constexpr const char* kNotPngMessage = "Save kit: an image is stored as PNG; the identifier names another extension";
inline constexpr const char* kNoImagePathMessage = "Save kit: the identifier names no image file";
inline constexpr const char* kNoImagesMessage = "Save kit: this platform cannot load images from files";
inline constexpr const char* kNoAudioFilesMessage = "Save kit: this platform cannot load audio from files";
inline constexpr const char* kAudioExtensions[] = {".ogg", ".mp3"};
inline constexpr const char* kOggPlatformMessage = "Save kit: this platform cannot play .ogg files";
inline constexpr const char* kMp3PlatformMessage = "Save kit: this platform cannot play .mp3 files";
inline constexpr const char* kLocalFilePrefix = "file://";
inline constexpr const char* kMissingLoadedTagMessage = "Save kit: the loaded data holds no value under the tag";

// Delimited-text sheets.
inline constexpr const char* kSheetSeparator = ",";
inline constexpr const char* kSheetLineBreak = "\n";
inline constexpr char16_t kSheetQuote = u'"';
inline constexpr const char* kSheetEmptyRow = "(empty row)";
inline constexpr const char* kSheetRowOpen = "[";
inline constexpr const char* kSheetRowClose = "]";

// Tag cache listings.
inline constexpr const char* kCacheFileOpen = "File ";
inline constexpr const char* kCacheFileMiddle = ":\n";
inline constexpr const char* kCacheFileClose = "\n";
inline constexpr const char* kIndexTagOpen = "  ";
inline constexpr const char* kIndexRecordStart = ": record ";
inline constexpr const char* kIndexHeaderStart = ", header ";
inline constexpr const char* kIndexNextRecord = ", next ";
inline constexpr const char* kIndexClose = "\n";

// The registry's initialisation resource: a prefab carrying the SaveKitInit behaviour.
inline constexpr const char* kInitResourceName = "SaveKitInit";
inline constexpr const char* kNoInitResourceMessage =
    "Save kit: the \"SaveKitInit\" prefab could not be loaded from the build's resources; the type registry cannot start";

// The record stream.
inline constexpr const char* kMalformedStreamMessage = "Save kit: malformed save stream: ";
inline constexpr const char* kAtPosition = " at stream position ";
inline constexpr const char* kInRecord = " in the record '";
inline constexpr const char* kQuoteClose = "'";
inline constexpr const char* kWrongPasswordProblem = "wrong password or damaged record";
inline constexpr const char* kBodyOverrunProblem = "a body read ran past the end of its record";
inline constexpr const char* kRecordEndProblem = "a body read did not end at its record's terminator";
inline constexpr const char* kMissingTagProblem = "no record with the tag";
inline constexpr const char* kUnknownTypeProblem = "a type hash or code that names no serializer";
// The log's names of older headers' types.
inline constexpr const char* kUnknownTypeCodeText = "unknown type code ";
inline constexpr const char* kDictionaryTypeOpen = "Dictionary<";
inline constexpr const char* kDictionaryTypeMiddle = ", ";
inline constexpr const char* kCollectionTypeOpen = "Collection<";
inline constexpr const char* kCollectionTypeClose = ">";
inline constexpr const char* kArrayTypeSuffix = "[]";
inline constexpr const char* kNoSerializerOpen = "Save kit: no serializer for the type ";
inline constexpr const char* kNoSerializerClose = "; the record was not written";
inline constexpr const char* kNoReadSerializerClose = "; nothing was read";
inline constexpr const char* kNoReadIntoSerializerOpen = "Save kit: no serializer to read into a value of the type ";
inline constexpr const char* kNoReadIntoSerializerClose = "; the value was left as it was";
inline constexpr const char* kNoRecordSerializer = "Save kit: a record needs a value serializer; the record was not written";
inline constexpr const char* kCommitAfterFailedMergeMessage = "Save kit: a merge over a malformed stream failed; nothing was committed";
inline constexpr const char* kMissingTagMessage = "Save kit: no record with the tag ";
inline constexpr const char* kNoValueSerializerMessage = "Save kit: a read was asked without a serializer for the tag ";
inline constexpr const char* kExpectedSingleMessage = "Save kit: a single value was asked for, the record holds a collection: ";
inline constexpr const char* kExpectedCollectionMessage = "Save kit: a collection was asked for, the record holds another form: ";
inline constexpr const char* kKeyTypeMessage = "Save kit: the stored key type differs from the one asked for: ";
inline constexpr const char* kValueTypeMessage = "Save kit: the stored value type differs from the one asked for: ";
inline constexpr const char* kBaseReadOpen = "Save kit: the serializer of ";
inline constexpr const char* kBaseReadClose = " cannot read a new value";
inline constexpr const char* kBaseReadIntoOpen = "Save kit: the serializer of ";
inline constexpr const char* kBaseReadIntoClose = " cannot read into an existing object";
inline constexpr const char* kObjectNoSerializerOpen = "Save kit: no serializer for the run-time type ";
inline constexpr const char* kObjectNoSerializerClose = " of an object value";
inline constexpr const char* kObjectUnknownHash = "Save kit: an object value names a type hash that no serializer has";
inline constexpr const char* kTextureNoSerializerOpen = "Save kit: no serializer for the texture type ";
inline constexpr const char* kTextureNoSerializerClose = " of a texture value";
inline constexpr const char* kTextureUnknownOpen = "Save kit: a value declared as ";
inline constexpr const char* kTextureUnknownClose = " names a texture type hash that no serializer has";
inline constexpr const char* kRank2Open = "Save kit: a two-dimensional array was asked for, the body says rank ";
inline constexpr const char* kRank3Open = "Save kit: a three-dimensional array was asked for, the body says rank ";
inline constexpr const char* kRankClose = "; read on as asked";
inline constexpr const char* kNoUntypedSerializerOpen = "Save kit: no serializer was given for an untyped ";
inline constexpr const char* kNoErasedCollectionOpen = "Save kit: the kit cannot hold a collection of the type ";
inline constexpr const char* kNoErasedCollectionClose = "; nothing was made";
inline constexpr const char* kNotAComponentMessage = "Save kit: the record holds no component type, nothing was read into the game object: ";
// The game object a component read by value is put on.
inline constexpr const char* kComponentHolderName = "Save kit loaded component";

// Web storage: the texts the save server script agrees on (field names, modes, the type
// field's whole-file value, failure codes) and the kit's messages about web requests.
inline constexpr const char* kWebFileField = "filename";
inline constexpr const char* kWebTagField = "tag";
inline constexpr const char* kWebUserField = "user";
inline constexpr const char* kWebPasswordField = "password";
inline constexpr const char* kWebModeField = "mode";
inline constexpr const char* kWebDataField = "data";
inline constexpr const char* kWebTypeField = "type";
inline constexpr const char* kWebUploadMode = "upload";
inline constexpr const char* kWebDownloadMode = "download";
inline constexpr const char* kWebDeleteMode = "delete";
inline constexpr const char* kWebFileListMode = "filelist";
inline constexpr const char* kWebWholeFileType = "file";
struct WebFailure
{
    const char* code;      // the whole response body, two characters
    const char* message;
};
inline constexpr WebFailure kWebFailures[] = {
    {"NF", "Save kit: the web server has no such file or tag"},
    {"AU", "Save kit: the web server refused the user name or password"},
    {"WR", "Save kit: the web server could not store the data"},
    {"DE", "Save kit: the web server could not delete the data"},
    {"BR", "Save kit: the web server did not understand the request"},
};
inline constexpr const char* kWebNetworkCode = "NE";
inline constexpr const char* kWebNetworkPrefix = "Save kit: the web request failed: ";
inline constexpr const char* kWebRunningMessage = "Save kit: the web request has not finished yet";
inline constexpr const char* kWebNoDataMessage = "Save kit: the web request brought no data";
inline constexpr const char* kWebKeptLocalMessage = "Save kit: the download failed; the local save was left as it was: ";
// Engine objects: the material serializer's property names (the last colour name is also a
// texture name) and the shader a read material starts on; counts checked against the body.
inline constexpr const char* kMaterialMainColor = "_Color";
inline constexpr const char* kMaterialTextures[27] = {
    "_MainTex",   "_BumpMap",     "_DetailNormalMap", "_ParallaxMap", "_OcclusionMap", "_EmissionMap", "_DetailMask",
    "_DetailAlbedoMap", "_MetallicGlossMap", "_SpecGlossMap", "_Illum", "_DecalTex", "_LightMap", "_DetailTex",
    "_ReflectionTex", "_Mask", "_AlphaTex", "_ShadowTex", "_FalloffTex", "_NoiseTex", "_RampTex",
    "_GlowTex", "_SecondTex", "_ThirdTex", "_FourthTex", "_BlendTex", "_ToonShade"};
inline constexpr const char* kMaterialColors[4] = {"_SpecColor", "_EmissionColor", "_ReflectColor", "_Illum"};
inline constexpr const char* kMaterialFloats[2] = {"_Shininess", "_Cutoff"};
inline constexpr const char* kDefaultShaderName = "Sprites/Default";
inline constexpr const char* kPngLengthField = "PNG byte count";
inline constexpr const char* kSubMeshCountField = "sub-mesh count";
inline constexpr const char* kMaterialTextureCountField = "material texture count";
// Auto-save of scene objects. The value marker is also the data field of web uploads.
inline constexpr const char* kAutosaveFile = "autosave.sav";
inline constexpr const char* kSceneTag = "scene";
inline constexpr const char* kTagQuery = "?tag=";
inline constexpr const char* kRootMarker = "__root__";
inline constexpr const char* kMembersMarker = "__members__";
inline constexpr const char* kValueMarker = kWebDataField; // the web uploads' data field
inline constexpr const char* kTrueText = "True";     // the class library's texts of a bool
inline constexpr const char* kFalseText = "False";
inline constexpr const char* kActiveMemberName = "activeSelf";
inline constexpr const char* kNameMemberName = "name";
inline constexpr const char* kTagMemberName = "tag";
inline constexpr const char* kLayerMemberName = "layer";
inline constexpr const char* kParentMemberName = "parent";
// Base64 made safe for file names and tags: two characters replaced, the fill dropped.
inline constexpr const char* kIdReplacements[3][2] = {{"/", "_"}, {"+", "-"}, {"=", ""}};
inline constexpr int32_t kIdLength = 22;
inline constexpr const char* kKitAssemblySuffix = ", SaveKit, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr const char* kObjectBlockField = "object block length";
inline constexpr const char* kComponentBlockField = "component block length";
inline constexpr const char* kMemberBlockField = "member block length";
inline constexpr const char* kBlockOverrunField = "block contents past the block's end";
inline constexpr const char* kCreatedObjectName = "Save kit loaded object";
// The object saver: its default file and the tag suffix of each property.
inline constexpr const char* kObjectSaverFile = "objects.sav";
inline constexpr const char* kPositionSuffix = "_position";
inline constexpr const char* kRotationSuffix = "_rotation";
inline constexpr const char* kScaleSuffix = "_scale";
inline constexpr const char* kMeshSuffix = "_mesh";
inline constexpr const char* kSphereColliderSuffix = "_sphereCollider";
inline constexpr const char* kBoxColliderSuffix = "_boxCollider";
inline constexpr const char* kCapsuleColliderSuffix = "_capsuleCollider";
inline constexpr const char* kMeshColliderSuffix = "_meshCollider";

// The cipher's salt: data encrypted by one build opens only in a build with the same salt.
inline constexpr uint8_t kCipherSalt[15] = {0x54, 0x6f, 0x6c, 0x76, 0x61, 0x2d, 0x73, 0x61,
                                            0x76, 0x65, 0x2d, 0x6b, 0x69, 0x74, 0x31};
inline constexpr int32_t kCipherIterations = 50;
} // namespace savekit::text
