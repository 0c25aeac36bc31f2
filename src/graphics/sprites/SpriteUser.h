#pragma once
// The base of everything that draws a sprite (renderers, masks). The sprite keeps its users
// in a list, oldest first, and tells them when it goes away or its render data changes.
#include "core/containers/IntrusiveList.h"

class Sprite;

class SpriteUser
{
public:
    SpriteUser() { m_Node.owner = this; }
    SpriteUser(const SpriteUser&) = delete;
    SpriteUser& operator=(const SpriteUser&) = delete;
    virtual ~SpriteUser() { m_Node.RemoveFromList(); }

    // The sprite is going away: the user clears its cached sprite.
    virtual void OnSpriteDestroyed() {}
    // The sprite's render data changed (an atlas was applied): the user rebuilds.
    virtual void OnSpriteChanged() {}
    // Resolves the sprite reference again, relinks and (when asked) recomputes bounds.
    virtual void UpdateCachedSprite(bool) {}

    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    IntrusiveListNode<SpriteUser>& GetUserNode() { return m_Node; }

protected:
    // Caches the sprite and links the user at the end of its list (null unlinks).
    void SetCachedSprite(Sprite* sprite);

    Sprite* m_CachedSprite = nullptr;
    IntrusiveListNode<SpriteUser> m_Node;
};
