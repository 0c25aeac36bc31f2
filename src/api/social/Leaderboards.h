#pragma once
// Leaderboard queries: the record a script describes its query with and reads the results
// from (SocialLeaderboard), and the GcLeaderboard that stands between one load of it and the
// native bridge, owning the native request and receiving the results by name.
#include "api/social/SocialRecords.h"

namespace TolvaEngine::SocialPlatforms
{
// Player scope of a query.
enum class UserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};

// Time scope of a query.
enum class TimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

// A rank range: the first rank and how many.
struct Range
{
    CIL_VALUE_TYPE(Range)
    CIL_FIELD(public, int32_t, from);
    CIL_FIELD(public, int32_t, count);
};

class ILeaderboard : public cilnat::Interface
{
    CIL_INTERFACE(ILeaderboard)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_id, ());
    CIL_ABSTRACT_METHOD(public, UserScope, get_userScope, ());
    CIL_ABSTRACT_METHOD(public, Range, get_range, ());
    CIL_ABSTRACT_METHOD(public, TimeScope, get_timeScope, ());
    CIL_ABSTRACT_METHOD(public, bool, get_loading, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<IScore>, get_localUserScore, ());
    CIL_ABSTRACT_METHOD(public, uint32_t, get_maxRange, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>>, get_scores, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<System::String>, get_title, ());
};

class SocialLeaderboard : public System::Object, public ILeaderboard
{
    CIL_CLASS(SocialLeaderboard, System::Object, ILeaderboard)
public:
    CIL_FIELD(private, bool, m_Loading) = false;
    CIL_FIELD(private, cilnat::Ref<IScore>, m_LocalUserScore);
    CIL_FIELD(private, uint32_t, m_MaxRange) = 0;
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>>, m_Scores);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_Title);
    CIL_FIELD(private, cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>>, m_UserIDs);
    CIL_FIELD(private, cilnat::Ref<System::String>, m_ID);
    CIL_FIELD(private, UserScope, m_UserScope) = UserScope::Global;
    CIL_FIELD(private, Range, m_Range);
    CIL_FIELD(private, TimeScope, m_TimeScope) = TimeScope::AllTime;

public:
    // The placeholder identifier and title, ranks 1 to 10 of all players over all time, a
    // placeholder local score, no scores and no user filter.
    SocialLeaderboard();

    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_id, ()) { return m_ID; }
    CIL_METHOD(public, void, set_id, (cilnat::Ref<System::String> value)) { m_ID = value; }
    CIL_OVERRIDE_METHOD(public, UserScope, get_userScope, ()) { return m_UserScope; }
    CIL_METHOD(public, void, set_userScope, (UserScope value)) { m_UserScope = value; }
    CIL_OVERRIDE_METHOD(public, Range, get_range, ()) { return m_Range; }
    CIL_METHOD(public, void, set_range, (Range value)) { m_Range = value; }
    CIL_OVERRIDE_METHOD(public, TimeScope, get_timeScope, ()) { return m_TimeScope; }
    CIL_METHOD(public, void, set_timeScope, (TimeScope value)) { m_TimeScope = value; }
    CIL_OVERRIDE_METHOD(public, bool, get_loading, ()) { return m_Loading; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<IScore>, get_localUserScore, ()) { return m_LocalUserScore; }
    CIL_OVERRIDE_METHOD(public, uint32_t, get_maxRange, ()) { return m_MaxRange; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>>, get_scores, ()) { return m_Scores; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, get_title, ()) { return m_Title; }
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>>, GetUserFilter, ()) { return m_UserIDs; }
    CIL_METHOD(public, void, SetUserFilter, (cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>> ids)) { m_UserIDs = ids; }
    CIL_METHOD(public, void, SetLocalUserScore, (cilnat::Ref<IScore> score)) { m_LocalUserScore = score; }
    CIL_METHOD(public, void, SetMaxRange, (uint32_t value)) { m_MaxRange = value; }
    CIL_METHOD(public, void, SetScores, (cilnat::Ref<cilnat::Array<cilnat::Ref<IScore>>> scores)) { m_Scores = scores; }
    CIL_METHOD(public, void, SetTitle, (cilnat::Ref<System::String> title)) { m_Title = title; }
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ());
};

namespace GameCenter
{
class GcLeaderboard : public System::Object
{
    CIL_CLASS(GcLeaderboard, System::Object)
public:
    // Zero until the first load and after disposal.
    CIL_FIELD(internal, void*, m_InternalLeaderboard) = nullptr;
    CIL_FIELD(internal, cilnat::Ref<SocialLeaderboard>, m_GenericLeaderboard);

public:
    GcLeaderboard() {}
    CIL_CONSTRUCTOR(internal, GcLeaderboard, (cilnat::Ref<SocialLeaderboard> board));
    // Dispose, then the base finalizer (also when Dispose raises).
    void Finalize() override;

    CIL_METHOD(internal, bool, Wraps, (cilnat::Ref<ILeaderboard> board));
    // Called by the bridge by name, while a leaderboard is stored.
    CIL_METHOD(internal, void, SetScores, (cilnat::Ref<cilnat::Array<GcScoreData>> scoreDatas));
    CIL_METHOD(internal, void, SetLocalScore, (GcScoreData scoreData));
    CIL_METHOD(internal, void, SetMaxRange, (uint32_t maxRange));
    CIL_METHOD(internal, void, SetTitle, (cilnat::Ref<System::String> title));

    CIL_METHOD(internal, void, Internal_LoadScores,
               (cilnat::Ref<System::String> category, int32_t from, int32_t count,
                cilnat::Ref<cilnat::Array<cilnat::Ref<System::String>>> userIDs, int32_t playerScope, int32_t timeScope,
                cilnat::Ref<System::Object> callback));
    CIL_METHOD(internal, bool, Loading, ());
    CIL_METHOD(public, void, Dispose, ());

    struct Record
    {
        void* m_InternalLeaderboard;
        void* m_GenericLeaderboard;
    };
    using Marshal = api::FieldMarshalling<&GcLeaderboard::m_GenericLeaderboard, &Record::m_GenericLeaderboard>;
};
} // namespace GameCenter
} // namespace TolvaEngine::SocialPlatforms

CIL_ASSERT_OFFSET(TolvaEngine::SocialPlatforms::GameCenter::GcLeaderboard, m_InternalLeaderboard, 16)
