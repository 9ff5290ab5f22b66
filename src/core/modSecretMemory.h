#pragma once
// Secrets in this process's memory: the store password and the SMTP password. A crash dump
// would carry them in clear, and a text that is merely released leaves its bytes in freed memory
// until something else happens to reuse them.

#include <QByteArray>
#include <QString>

// Once a store password is held: no core dumps of this process (also none of its children,
// which inherit the limit), and no other process of the user may attach to it or read its
// memory. Idempotent; lasts for the rest of the run.
void ProtectProcessSecrets();

// Overwrites the text's characters (its whole buffer) and empties it. A buffer that other texts
// still share is theirs as well and is only let go: overwriting it would change their values.
void WipeSecret(QString& s);
void WipeSecret(QByteArray& b);
