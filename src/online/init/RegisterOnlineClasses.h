#pragma once
// The engine classes of the online library (CloudWebServicesManager, TolvaConnectSettings).
// Programs pass this to InitializeObjectModel with the other libraries' lists.
void RegisterOnlineClasses();
