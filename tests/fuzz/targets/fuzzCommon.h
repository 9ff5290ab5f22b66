#pragma once
// Shared set-up of the fuzz targets: the service objects with silent scripted prompts, and an
// empty store in a temporary folder as the main store. Every input runs inside a transaction
// that is rolled back, so each one starts from the same empty store.

#include <QString>
#include <cstddef>
#include <cstdint>

class clsStore;

clsStore* FuzzStore();
// The input as a file in the temporary folder.
QString FuzzFile(const uint8_t* data, size_t size);
// Drops the prompts recorded so far, so that memory stays flat over millions of inputs.
void FuzzForgetPrompts();
