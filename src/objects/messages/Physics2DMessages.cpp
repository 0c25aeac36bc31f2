/*
 * Defines the 2D physics messages as static objects whose constructors queue them for
 * registration.
 */
#include "objects/messages/Physics2DMessages.h"

#include "objects/type/TypeManager.h"

class Collider2D;
class Joint2D;
class CompositeCollider2D;

// Options 9 are kSendToScripts (1) plus kSupportedMessage (8), so these sort into the low IDs.
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", 9, TypeOf<Collision2D>());
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", 9, TypeOf<Collision2D>());
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", 9, TypeOf<Collision2D>());
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", 1, TypeOf<Collider2D>());
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", 1, TypeOf<Collider2D>());
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", 1, TypeOf<Collider2D>());
MessageIdentifier kOnJointBreak2D("OnJointBreak2D", 1, TypeOf<Joint2D>());
// With options 0, a generic script handler does not receive these; a class needs its own
// registered handler.
MessageIdentifier kOnCompositeColliderAdded("OnCompositeColliderAdded", 0, TypeOf<CompositeCollider2D>());
MessageIdentifier kOnCompositeColliderRemoved("OnCompositeColliderRemoved", 0, TypeOf<CompositeCollider2D>());
MessageIdentifier kOnSetPolygon2D("OnSetPolygon2D", 0, TypeOf<Polygon2D>());
MessageIdentifier kOnSpriteTilingPropertyChange("OnSpriteTilingPropertyChange", 0, TypeOf<SpriteTilingProperty>());

// Calling this empty function makes the linker keep the unit and its static constructors.
void LinkPhysics2DMessages() {}
