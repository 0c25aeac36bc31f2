/*
 * Sets up a leaderboard query with its defaults, prints it, and carries a load's results from the
 * native bridge into it. The bridge calls the setters of GcLeaderboard, which write through to the
 * SocialLeaderboard it holds. Requests travel the other way through internal calls named by
 * signature strings, and finalization leads to Dispose.
 */
#include "api/social/Leaderboards.h"

#include <string>

#include "api/bindings/InternalCall.h"
#include "api/objects/NativeOwner.h"
#include "cilnat/System/Number.h"

namespace TolvaEngine::SocialPlatforms
{
using cilnat::Array;
using cilnat::Ref;
using System::String;

namespace
{
constexpr const char* kPlaceholderLeaderboard = "Invalid";

// A null string becomes empty text, so a null title prints as Title: ''.
std::string Text(const Ref<String>& s) { return s.Get() != nullptr ? s->ToUtf8() : std::string(); }
// The 64-bit parameter holds both the signed range values and the unsigned m_MaxRange: 4294967295
// prints as such, not as -1.
std::string Number(int64_t value) { return System::Int64::ToString(value)->ToUtf8(); }
// An enumeration's default text form is its member's name, as the boxed value gives it.
template<class E>
std::string Name(E value)
{
    return Ref<System::Object>(value)->ToString()->ToUtf8();
}
} // namespace

SocialLeaderboard::SocialLeaderboard()
{
    m_ID = String::New(kPlaceholderLeaderboard);
    m_Range.from = 1;
    m_Range.count = 10;
    m_UserScope = UserScope::Global;
    m_TimeScope = TimeScope::AllTime;
    m_Loading = false;
    m_LocalUserScore = Ref<IScore>(cilnat::NewObject<SocialScore>(String::New(kPlaceholderLeaderboard), int64_t(0)));
    m_MaxRange = 0;
    // Empty instead of null, so a script can read the length before any load.
    m_Scores = Array<Ref<IScore>>::New(0);
    m_Title = String::New(kPlaceholderLeaderboard);
    m_UserIDs = Array<Ref<String>>::New(0);
}

Ref<String> SocialLeaderboard::ToString()
{
    // A new leaderboard prints Range: [1,10] MaxRange: '0' Scores: '0'. The null tests matter
    // because SetScores and SetUserFilter store whatever they are given.
    const std::string text = "ID: '" + Text(m_ID) + "' Title: '" + Text(m_Title) + "' Loading: '" +
                             System::Boolean::ToString(m_Loading)->ToUtf8() + "' Range: [" + Number(m_Range.from) + "," +
                             Number(m_Range.count) + "] MaxRange: '" + Number(m_MaxRange) + "' Scores: '" +
                             Number(m_Scores.Get() != nullptr ? m_Scores->Length() : 0) + "' UserScope: '" +
                             Name(m_UserScope) + "' TimeScope: '" + Name(m_TimeScope) +
                             "' UserFilter: '" + Number(m_UserIDs.Get() != nullptr ? m_UserIDs->Length() : 0) + "'";
    return String::New(text);
}

namespace GameCenter
{
GcLeaderboard::GcLeaderboard(Ref<SocialLeaderboard> board) { m_GenericLeaderboard = board; }

void GcLeaderboard::Finalize() { api::FinalizeNativeOwner(*this, &GcLeaderboard::Dispose); }

bool GcLeaderboard::Wraps(Ref<ILeaderboard> board)
{
    // Compares identity, not identifiers: two leaderboards with the same m_ID don't match.
    return board.Object() == static_cast<System::Object*>(m_GenericLeaderboard.Get());
}

void GcLeaderboard::SetScores(Ref<Array<GcScoreData>> scoreDatas)
{
    // Tested first, so without a leaderboard even a null array is ignored; with one, a null array
    // raises.
    if (m_GenericLeaderboard.Get() == nullptr)
        return;
    if (scoreDatas.Get() == nullptr)
        cilnat::RaiseNullReferenceException();
    // Replaces the previous array, so a script still holding the old one sees no change in it.
    m_GenericLeaderboard->SetScores(ToSocialScores(scoreDatas));
}

void GcLeaderboard::SetLocalScore(GcScoreData scoreData)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(Ref<IScore>(scoreData.ToSocialScore()));
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(Ref<String> title)
{
    if (m_GenericLeaderboard.Get() != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Internal_LoadScores(Ref<String> category, int32_t from, int32_t count, Ref<Array<Ref<String>>> userIDs,
                                        int32_t playerScope, int32_t timeScope, Ref<System::Object> callback)
{
    // The string must match the native registration exactly. It lists seven parameters, while the
    // call passes eight, the instance coming first.
    static constinit api::InternalCall<void(System::Object*, System::Object*, int32_t, int32_t, System::Object*, int32_t,
                                            int32_t, System::Object*)>
        load("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores(System.String,System.Int32,"
             "System.Int32,System.String[],System.Int32,System.Int32,System.Object)");
    load(this, category.Object(), from, count, userIDs.Object(), playerScope, timeScope, callback.Object());
}

bool GcLeaderboard::Loading()
{
    // Asks the native side on each call, independently of SocialLeaderboard's own m_Loading.
    static constinit api::InternalCall<bool(System::Object*)> loading("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading()");
    return loading(this);
}

void GcLeaderboard::Dispose()
{
    // Can be reached twice for one object, from a caller and later from Finalize.
    static constinit api::InternalCall<void(System::Object*)> dispose("TolvaEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose()");
    dispose(this);
}
} // namespace GameCenter
} // namespace TolvaEngine::SocialPlatforms
