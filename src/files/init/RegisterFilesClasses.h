#pragma once
// The engine classes of the files library. The program passes this to InitializeObjectModel
// (with its own classes, if any) so they join the runtime type table before it is built.
void RegisterFilesClasses();
