#pragma once
#include <QString>

// Scrambles the SMTP password value in the settings store. This only keeps the value from
// being read at a glance; where a keyring runs, the mail issue keeps the secret there.
class clsSecurity {
public:
    // XOR of every character with one fixed byte: applying it twice gives the input back.
    static QString SoftEncryption(const QString& strText);
};
