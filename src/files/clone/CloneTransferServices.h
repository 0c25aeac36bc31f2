#pragma once
// The data half of cloning for the object model: each copied object (other than game
// objects and transforms, which the object model copies itself) receives the source's
// serialized form through 256-byte memory blocks, then has its references remapped through
// the clone's remap table. Installed once at start-up.
void InstallCloneTransferServices();
void UninstallCloneTransferServices();
