#pragma once
// The messages of the 2D world: contacts and triggers of colliders, broken joints, and the
// composite collider protocol.
#include "objects/messages/MessageIdentifier.h"

extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak2D;
extern MessageIdentifier kOnCompositeColliderAdded;
extern MessageIdentifier kOnCompositeColliderRemoved;
extern MessageIdentifier kOnSetPolygon2D;
// A sprite renderer's tiling record changed; box and polygon colliders follow it.
extern MessageIdentifier kOnSpriteTilingPropertyChange;

// Referenced from the object model's start-up so that the identifiers are always linked.
void LinkPhysics2DMessages();
