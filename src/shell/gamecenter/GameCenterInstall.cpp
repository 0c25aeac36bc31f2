/*
 * Connects the bridge with the scripting runtime in both directions. Inbound, BridgeForBindings
 * forwards the bindings' calls to the current bridge instance, turning textures into managed
 * objects and untyped leaderboard records into typed ones. Outbound, RuntimeGameCenterScripts
 * takes a GameCenterCall, finds its target method, converts the arguments to managed values and
 * invokes it on the calling thread. Value records are filled field by field through RecordWriter,
 * either alone in a box or side by side in an array. A missing runtime, class table, method or
 * record ends the call quietly before the script method is invoked. InstallGameCenter puts both
 * directions in place and RemoveGameCenter takes them out.
 */
#include "shell/gamecenter/GameCenterInstall.h"

#include <cstring>
#include <type_traits>

#include "cilnat/RuntimeApi.h"
#include "graphics/textures/Texture2D.h"
#include "player/platform/ShellGameCenter.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "shell/gamecenter/GameCenterBridge.h"
#include "shell/gamecenter/GameCenterTextures.h"

namespace
{
using namespace GameCenterModuleClass;

// Pairs the name a GameCenterCall carries with the class-table slot of that method. Target
// searches by this name, so a static method the bridge calls but the table lacks is dropped
// without a message.
struct MethodSlot
{
    const char* name;
    int slot;
};
// The platform's members the bridge calls, by their class-table slots.
constexpr MethodSlot kMethods[] = {
    {"AchievementCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_AchievementCallbackWrapper},
    {"AuthenticateCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_AuthenticateCallbackWrapper},
    {"ClearAchievementDescriptions", kSocialPlatforms_GameCenter_GameCenterPlatform_ClearAchievementDescriptions},
    {"ClearFriends", kSocialPlatforms_GameCenter_GameCenterPlatform_ClearFriends},
    {"ClearUsers", kSocialPlatforms_GameCenter_GameCenterPlatform_ClearUsers},
    {"LeaderboardCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_LeaderboardCallbackWrapper},
    {"PopulateLocalUser", kSocialPlatforms_GameCenter_GameCenterPlatform_PopulateLocalUser},
    {"ProgressCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_ProgressCallbackWrapper},
    {"SafeSetUserImage", kSocialPlatforms_GameCenter_GameCenterPlatform_SafeSetUserImage},
    {"ScoreCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_ScoreCallbackWrapper},
    {"ScoreLoaderCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper},
    {"SetAchievementDescription", kSocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescription},
    {"SetAchievementDescriptionImage", kSocialPlatforms_GameCenter_GameCenterPlatform_SetAchievementDescriptionImage},
    {"SetFriendImage", kSocialPlatforms_GameCenter_GameCenterPlatform_SetFriendImage},
    {"SetFriends", kSocialPlatforms_GameCenter_GameCenterPlatform_SetFriends},
    {"SetUser", kSocialPlatforms_GameCenter_GameCenterPlatform_SetUser},
    {"SetUserImage", kSocialPlatforms_GameCenter_GameCenterPlatform_SetUserImage},
    {"TriggerAchievementDescriptionCallback", kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerAchievementDescriptionCallback},
    {"TriggerFriendsCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerFriendsCallbackWrapper},
    {"TriggerResetAchievementCallback", kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerResetAchievementCallback},
    {"TriggerUsersCallbackWrapper", kSocialPlatforms_GameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper},
};

// The managed object of a texture, looked up now: null for none or one destroyed meanwhile.
ScriptingObjectPtr TextureObject(GameCenterTexture texture)
{
    Texture2D* native = texture ? dynamic_instanceID_cast<Texture2D>(texture.instanceID) : nullptr;
    return native != nullptr ? GetScriptingWrapper(native) : nullptr;
}

// Writes the fields of one value record in place (its memory without an object header),
// field by name as the value class declares it.
class RecordWriter
{
public:
    // `data` must point at the first field, past any object header, as the unboxed pointer and the
    // array element pointer do. `klass` must be the class of that same record, since the offsets
    // come from it.
    RecordWriter(ScriptingClassPtr klass, void* data) : m_Class(klass), m_Data(static_cast<char*>(data)) {}
    template<class V>
    void Set(const char* field, const V& value)
    {
        // The value is copied as raw bytes, so V has to be as wide as the managed field: an
        // int32_t writes 4 bytes, a double 8. A field the class does not declare is skipped,
        // leaving the rest of the record usable.
        static_assert(std::is_trivially_copyable_v<V>);
        if (ScriptingFieldPtr f = ScriptingClassGetFieldFromName(m_Class, field))
            std::memcpy(m_Data + ScriptingFieldGetOffset(f) - kObjectHeaderBytes, &value, sizeof(V));
    }
    void SetText(const char* field, const std::optional<std::string>& text)
    {
        // An absent text becomes a null reference and an empty one still makes a string. The text
        // is passed as a C string, so it ends at its first zero byte.
        Set(field, text ? ScriptingStringNew(text->c_str()) : ScriptingStringPtr(nullptr));
    }

private:
    // Field offsets count from the start of a boxed object, header included, while m_Data starts
    // after the header. A field at offset 24 is therefore written at m_Data + 8.
    static constexpr size_t kObjectHeaderBytes = 16;
    ScriptingClassPtr m_Class;
    char* m_Data;
};

// The Write overloads map each native record to the field names of its managed value class. The
// names are matched as text at run time, so renaming a managed field breaks only that field, and
// does so silently.
void Write(RecordWriter& w, const GameCenterUserProfile& p)
{
    w.SetText("userName", p.userName);
    w.SetText("userID", p.userID);
    w.Set("isFriend", p.isFriend);
    w.Set("image", TextureObject(p.image));
}
// The texts here are plain strings, so they reach the scripts as string objects even when empty,
// unlike the profile's optional name and ID. The image may still be null.
void Write(RecordWriter& w, const GameCenterAchievementDescription& d)
{
    w.SetText("m_Identifier", d.identifier);
    w.SetText("m_Title", d.title);
    w.Set("m_Image", TextureObject(d.image));
    w.SetText("m_AchievedDescription", d.achievedDescription);
    w.SetText("m_UnachievedDescription", d.unachievedDescription);
    w.Set("m_Hidden", d.hidden);
    w.Set("m_Points", d.points);
}
void Write(RecordWriter& w, const GameCenterAchievement& a)
{
    w.SetText("m_Identifier", a.identifier);
    w.Set("m_PercentCompleted", a.percentCompleted);
    w.Set("m_Completed", a.completed);
    w.Set("m_Hidden", a.hidden);
    w.Set("m_LastReportedDate", a.lastReportedDate);
}
// The field names do not all follow the native ones: the leaderboard's ID goes into m_Category.
void Write(RecordWriter& w, const GameCenterScore& s)
{
    w.SetText("m_Category", s.leaderboardID);
    w.Set("m_ValueLow", s.valueLow);
    w.Set("m_ValueHigh", s.valueHigh);
    w.Set("m_Date", s.date);
    w.SetText("m_FormattedValue", s.formattedValue);
    w.SetText("m_PlayerID", s.playerID);
    w.Set("m_Rank", s.rank);
}

// Gives null while no class table is there; the record makers below pass that null on, which
// cancels the call.
ScriptingClassPtr TableClass(int slot)
{
    const ModuleClassTable* table = GetGameCenterModuleClassTable();
    return table != nullptr ? table->GetClass(slot) : nullptr;
}

// One value record, boxed so the collector sees it while the call runs; the call reads
// the value inside the box.
template<class Record>
void* NewRecord(int slot, const Record& record)
{
    // Works in three steps: make the box, fill the memory inside it, hand out that inner pointer.
    // Null means that the class or the box was missing, and AddArgument then gives up on the call.
    ScriptingClassPtr klass = TableClass(slot);
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr box = ScriptingObjectNew(klass);
    if (box == nullptr)
        return nullptr;
    RecordWriter writer(klass, ScriptingObjectUnbox(box));
    Write(writer, record);
    return ScriptingObjectUnbox(box);
}

template<class Record>
ScriptingArrayPtr NewRecordArray(int slot, const std::vector<Record>& records)
{
    // Unlike NewRecord, this needs no box per record: the values lie inline in the array, one
    // element size apart. Were the size 40, record 2 would begin 80 bytes after record 0. The size
    // is asked of the array class, so it follows the managed layout and not that of the native
    // struct.
    ScriptingClassPtr klass = TableClass(slot);
    if (klass == nullptr)
        return nullptr;
    const int32_t size = ScriptingArrayClassElementSize(ScriptingArrayClassGet(klass, 1));
    ScriptingArrayPtr array = ScriptingArrayNew(klass, size, records.size());
    if (array == nullptr)
        return nullptr;
    // With no records the loop does nothing and the empty array is still returned, so the scripts
    // hear of an empty result; only a null array cancels the call.
    for (size_t i = 0; i < records.size(); ++i)
    {
        RecordWriter writer(klass, ScriptingArrayElementPtr(array, uint32_t(i), size));
        Write(writer, records[i]);
    }
    return array;
}

// False when a record could not be made: the call is then not made at all.
bool AddArgument(ScriptingCallArguments& arguments, const GameCenterValue& value)
{
    // Has one call operator for each alternative of GameCenterValue, and std::visit picks the one
    // for the value held. A new alternative that fits none of them does not compile.
    struct Adder
    {
        ScriptingCallArguments& arguments;
        bool operator()(int32_t v) const
        {
            arguments.AddInt(v);
            return true;
        }
        bool operator()(const std::optional<std::string>& v) const
        {
            // An absent string is still added, as null, so that the arguments after it keep their
            // positions.
            arguments.AddManagedString(v ? ScriptingStringNew(v->c_str()) : nullptr);
            return true;
        }
        bool operator()(GameCenterTexture v) const
        {
            // A texture that is gone also counts as success: null is a valid image for the
            // scripts, whereas a record that could not be made is not a valid argument.
            arguments.AddObject(TextureObject(v));
            return true;
        }
        bool Struct(void* data) const
        {
            if (data == nullptr)
                return false;
            arguments.AddStruct(data);
            return true;
        }
        bool Array(ScriptingArrayPtr array) const
        {
            if (array == nullptr)
                return false;
            arguments.AddArray(array);
            return true;
        }
        bool operator()(const GameCenterUserProfile& v) const { return Struct(NewRecord(kSocialPlatforms_GameCenter_GcUserProfileData, v)); }
        bool operator()(const GameCenterAchievementDescription& v) const
        {
            return Struct(NewRecord(kSocialPlatforms_GameCenter_GcAchievementDescriptionData, v));
        }
        bool operator()(const GameCenterScore& v) const { return Struct(NewRecord(kSocialPlatforms_GameCenter_GcScoreData, v)); }
        bool operator()(const std::vector<GameCenterAchievement>& v) const
        {
            return Array(NewRecordArray(kSocialPlatforms_GameCenter_GcAchievementData, v));
        }
        bool operator()(const std::vector<GameCenterScore>& v) const
        {
            return Array(NewRecordArray(kSocialPlatforms_GameCenter_GcScoreData, v));
        }
    };
    return std::visit(Adder{arguments}, value);
}

class RuntimeGameCenterScripts final : public GameCenterScripts
{
public:
    // Runs the whole call on the thread it arrives on, which may be one the framework completed
    // on. Nothing is reported back to the bridge when a call is dropped.
    void Invoke(const GameCenterCall& call) override
    {
        // Tested before anything else, because the domain, the handles and the class table below
        // all belong to a running scripting runtime.
        if (!RuntimeApiIsInitialized())
            return;
        // Attaching comes before Target and the argument conversion, as both already touch managed
        // objects: Target resolves the leaderboard object, and the arguments allocate strings,
        // boxes and arrays.
        AttachScriptingThreadIfNeeded(ScriptingDomainGet());
        ScriptingMethodCall method = Target(call);
        if (method.method == nullptr)
            return;
        // The callback takes the first parameter and the values follow in vector order. A call
        // with a callback and the values 1 and "a" passes callback, 1, "a"; without a callback it
        // passes 1, "a".
        if (call.callback)
            method.arguments.AddObject(call.callback->Get());
        for (const GameCenterValue& value : call.arguments)
            if (!AddArgument(method.arguments, value))
                return;
        ScriptingExceptionPtr exception = nullptr;
        method.Invoke(&exception);
        DetachScriptingThreadIfNeeded();
    }

private:
    // Chooses between two kinds of method: with an instance set, the method is looked up by name
    // on that object; otherwise the name is translated through kMethods to a static method's slot.
    // Both paths answer with a null method when there is nothing to call, which Invoke tests for.
    static ScriptingMethodCall Target(const GameCenterCall& call)
    {
        if (call.instance)
        {
            // A leaderboard object that was collected meanwhile gets nothing.
            ScriptingObjectPtr object = call.instance->Get();
            return object != nullptr ? ScriptingMethodCall::ScriptingMethodCallByName(object, call.method.c_str())
                                     : ScriptingMethodCall(nullptr);
        }
        const ModuleClassTable* table = GetGameCenterModuleClassTable();
        if (table == nullptr)
            return ScriptingMethodCall(nullptr);
        // Compares text, not pointers, and stops at the first match: "SetUser" passes over
        // "SetFriends" and ends at its own entry. The table is short, so a linear search is
        // enough.
        for (const MethodSlot& entry : kMethods)
            if (call.method == entry.name)
                return ScriptingMethodCall(table->GetMethod(entry.slot));
        return ScriptingMethodCall(nullptr);
    }
};

// The bindings' view of the bridge.
class BridgeForBindings final : public ShellGameCenter
{
public:
    void Authenticate() override { Bridge().Authenticate(); }
    bool IsAuthenticated() override { return Bridge().Authenticated(); }
    std::string GetUserName() override { return Bridge().UserName(); }
    std::string GetUserID() override { return Bridge().UserID(); }
    bool IsUnderage() override { return Bridge().Underage(); }
    // The bridge hands out only an instance ID; the managed object is looked up here, at the time
    // of asking, so an image destroyed since then comes back as null.
    ScriptingObjectPtr GetUserImage() override { return TextureObject(Bridge().UserImage()); }
    void LoadFriends(ScriptingObjectPtr callback) override { Bridge().LoadFriends(callback); }
    void LoadUsers(const std::vector<std::string>& ids, ScriptingObjectPtr callback) override { Bridge().LoadUsers(ids, callback); }
    void LoadAchievementDescriptions(ScriptingObjectPtr callback) override { Bridge().LoadAchievementDescriptions(callback); }
    void LoadAchievements(ScriptingObjectPtr callback) override { Bridge().LoadAchievements(callback); }
    void ReportProgress(const std::string& id, double progress, ScriptingObjectPtr callback) override
    {
        Bridge().ReportProgress(id, progress, callback);
    }
    void ReportScore(int64_t score, const std::string& board, ScriptingObjectPtr callback) override
    {
        Bridge().ReportScore(score, board, callback);
    }
    void LoadScores(const std::string& board, ScriptingObjectPtr callback) override { Bridge().LoadScores(board, callback); }
    void ShowAchievementsUI() override { Bridge().ShowAchievementsUI(); }
    void ShowLeaderboardUI() override { Bridge().ShowLeaderboardUI(); }
    void ShowSpecificLeaderboardUI(const std::string& board, int32_t timeScope) override
    {
        Bridge().ShowSpecificLeaderboardUI(board, timeScope);
    }
    void ResetAllAchievements() override { Bridge().ResetAllAchievements(); }
    void SetShowDefaultAchievementBanner(bool show) override { Bridge().ShowDefaultAchievementBanner(show); }
    void LoadLeaderboardScores(void*& record, ScriptingObjectPtr leaderboard, const std::string& identifier, int32_t firstRank,
                               int32_t count, const std::optional<std::vector<std::string>>& userIDs, int32_t playerScope,
                               int32_t timeScope, ScriptingObjectPtr callback) override
    {
        // The bindings keep the record as an untyped pointer, which cannot bind to the bridge's
        // typed reference, so a typed local carries it in and out. Writing it back is essential:
        // the bridge frees the old record and puts a new one in its place, and the caller would
        // otherwise keep the freed pointer.
        GcLeaderboardRecord* native = static_cast<GcLeaderboardRecord*>(record);
        Bridge().LoadLeaderboardScores(native, leaderboard, identifier, firstRank, count, userIDs, playerScope, timeScope, callback);
        record = native;
    }
    bool IsLeaderboardLoading(const void* record) override
    {
        // Loading and Dispose are static and work on the record alone, so neither of these two
        // calls creates the bridge.
        return GameCenterBridge::Loading(static_cast<const GcLeaderboardRecord*>(record));
    }
    void DisposeLeaderboard(void*& record) override
    {
        // The same round trip through a typed local, so that the caller's pointer ends up as
        // Dispose leaves it.
        GcLeaderboardRecord* native = static_cast<GcLeaderboardRecord*>(record);
        GameCenterBridge::Dispose(native);
        record = native;
    }
    void DeliverQueuedCallbacks() override { Bridge().DeliverQueuedCallbacks(); }

private:
    // Asks for the instance on each call and keeps no reference, because ResetForTests can drop
    // the bridge; the next call then reaches the new one.
    static GameCenterBridge& Bridge() { return GameCenterBridge::Instance(); }
};

// Both live as long as the process, so the hooks can hold plain pointers to them. Their addresses
// also tell RemoveGameCenter whether its own objects are still the installed ones.
RuntimeGameCenterScripts gRuntimeScripts;
BridgeForBindings gBindingsBridge;
} // namespace

GameCenterScripts& GetRuntimeGameCenterScripts() { return gRuntimeScripts; }

// The outbound hooks are set before the bindings can reach the bridge, so that an operation
// started at once already has somewhere to deliver its results and textures.
void InstallGameCenter()
{
    SetGameCenterScripts(&gRuntimeScripts);
    SetGameCenterTextures(&GetEngineGameCenterTextures());
    SetShellGameCenter(&gBindingsBridge);
}

// Undoes the installation starting with the bindings' side, so no new operations come in that way
// while the outbound hooks go. Each hook is cleared only if it still points at the object
// installed here; one that was replaced since, for example by a test, stays. Calling it twice or
// without an installation changes nothing.
void RemoveGameCenter()
{
    if (&GetShellGameCenter() == &gBindingsBridge)
        SetShellGameCenter(nullptr);
    if (&GetGameCenterScripts() == &gRuntimeScripts)
        SetGameCenterScripts(nullptr);
    if (&GetGameCenterTextures() == &GetEngineGameCenterTextures())
        SetGameCenterTextures(nullptr);
}
