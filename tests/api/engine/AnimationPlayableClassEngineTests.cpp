// The animation playables' managed classes over the running bridge: each kind answers its
// wrapper class from the animation module's image; a kind without one answers the core's
// playable class.
#include <gtest/gtest.h>

#include <new>

#include "EngineTestWorld.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/AnimationPosePlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "core/memory/MemoryManager.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/playables/ScriptingPlayableBridge.h"

namespace
{
// Builds the playable in place in 16-byte aligned director memory and hands it to the graph. The
// caller gets a plain pointer for its checks and does not free it.
template<class T>
T* NewPlayable(PlayableGraph& graph)
{
    T* playable = new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16)) T();
    graph.AddPlayable(playable);
    return playable;
}
} // namespace

TEST(AnimationPlayableClasses, EachKindAnswersItsModuleWrapperClass)
{
    // Destroying first drops whatever manager an earlier test left, so the graph below is made in
    // a fresh one.
    DestroyPlayableGraphManager();
    CreatePlayableGraphManager();
    InstallScriptingPlayableBridge();
    PlayableGraph& graph = *GetPlayableGraphManager()->CreatePlayableGraph();
    AnimationMixerPlayable* mixer = NewPlayable<AnimationMixerPlayable>(graph);
    AnimationPosePlayable* pose = NewPlayable<AnimationPosePlayable>(graph);

    // The expected classes are looked up by assembly, namespace and name, without going through
    // the playables, so the comparisons below really check which class each kind maps to.
    const PlayableScriptClass mixerClass = FindClassInAssembly("TolvaEngine.AnimationModule.dll", "TolvaEngine.Animations", "AnimationMixerPlayable");
    const PlayableScriptClass clipClass = FindClassInAssembly("TolvaEngine.AnimationModule.dll", "TolvaEngine.Animations", "AnimationClipPlayable");
    const PlayableScriptClass playableClass = GetPlayableScriptBridge().GetCoreClass(kPlayableCoreClassPlayable);
    ASSERT_NE(mixerClass, nullptr);
    ASSERT_NE(playableClass, nullptr);
    EXPECT_EQ(GetAnimationPlayableWrapperClass(kAnimationClipPlayableClass), clipClass);
    EXPECT_EQ(mixer->GetManagedType(), mixerClass);
    // A mixer counts as its own wrapper class and as the core playable class, but not as the
    // sibling clip class.
    EXPECT_TRUE(mixer->IsManagedType(mixerClass));
    EXPECT_TRUE(mixer->IsManagedType(playableClass));
    EXPECT_FALSE(mixer->IsManagedType(clipClass));
    EXPECT_EQ(pose->GetManagedType(), playableClass);

    // Without scripting every animation playable is a plain playable again.
    RemoveScriptingPlayableBridge();
    // The bridge supplies the classes, so once it is removed the same kind of lookup has nothing
    // to answer.
    EXPECT_EQ(GetAnimationPlayableWrapperClass(kAnimationMixerPlayableClass), nullptr);
    DestroyPlayableGraphManager();
}
