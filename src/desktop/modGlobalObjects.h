#pragma once
// Creation and release of the application-wide service objects of core/modClasses.h.

// Creates the eight objects in the order of their declaration.
void InitGlobalObjects();
// Releases them in the same order as they were created.
void FreeGlobalObjects();
