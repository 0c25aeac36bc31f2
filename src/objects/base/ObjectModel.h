#pragma once
// Start-up and shut-down of the object model, in the order engine start-up drives them:
// type registry and instance-ID map, Object's record, the class list, non-object types,
// the numbered class tree, message IDs, the manager slot classes, class-init callbacks;
// then, with graphics, class post-init callbacks and handler resolution.
typedef void (*ClassRegistrationFunction)();

// `moreClasses` registers classes of other libraries (and of tests) before the tree is
// numbered; no class can register afterwards. This library's classes come first and the
// non-object types last.
void InitializeObjectModel(ClassRegistrationFunction moreClasses = nullptr);
// The same with the program's whole class list (the non-object types and every class but
// Object itself, which the object model registers), as the player's start-up runs it.
void InitializeObjectModelWithClassList(ClassRegistrationFunction classList);
void InitializeObjectModelGraphics();
void CleanupObjectModel();
bool IsObjectModelInitialized();
