#pragma once
// One per-thread slot that script serialization keeps its per-thread state in. This layer
// only owns the key: it is created at static initialisation, deleted and created again by
// the runtime clean-up, and deleted at process exit.
void* GetScriptingThreadStorage();
void SetScriptingThreadStorage(void* value);
