#pragma once
// The build settings the player loop reads each frame. The build settings manager installs
// itself once it is built; until then no script uses mouse events.
class BuildSettingsQueries
{
public:
    virtual ~BuildSettingsQueries() = default;
    // "usesOnMouseEvents": some script of the build has a mouse-event message.
    virtual bool UsesOnMouseEvents() = 0;
};

class NullBuildSettingsQueries : public BuildSettingsQueries
{
public:
    bool UsesOnMouseEvents() override { return false; }
};

BuildSettingsQueries& GetBuildSettingsQueries();
// Null restores the Null queries.
void SetBuildSettingsQueries(BuildSettingsQueries* queries);
