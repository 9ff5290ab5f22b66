#pragma once
// Store password change and the repair of lost entries, shared by their dialogs and lkh.

#include <QString>
#include <functional>

class clsStore;

enum class PasswordChange { Done, Exclusive, Failed };

// Sets, changes or removes (strNew "") the password of a closed store file. The file is opened
// exclusively; when another session holds it, "DBExclusive" is shown and nothing changes.
PasswordChange ChangeStorePassword(const QString& strFilename, const QString& strOld, const QString& strNew);

// Hangs every entry that is not connected to the root folder (a missing parent, or a parent
// chain that loops) into the target folder: lost folders first, then lost bookmarks. Returns
// the number of entries moved, or -1 (with a message) when the target is not a folder.
// onProgress runs after each examined row so that a window can let events run.
long RepairLostEntries(clsStore& store, long lngTarget, const std::function<void()>& onProgress = {});
