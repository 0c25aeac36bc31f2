#pragma once
// The managed Collision2D that the 2D collision messages hand to scripts: made by the
// scripting layer from the values the 2D world gives, installed at start-up.
void InstallManagedCollision2DFactory();
void RemoveManagedCollision2DFactory();
