#pragma once
// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks), as the SMTP login needs.

#include <QByteArray>
#include <QString>

class clsBase64 {
public:
    // The text's UTF-8 bytes, encoded.
    static QString Encode(const QString& strText);
    static QString Encode(const QByteArray& data);
    // Leading blanks are dropped and decoding stops at the first character outside the
    // alphabet, so a server's trailing text or line end does no harm.
    static QByteArray DecodeBytes(const QString& strText);
    // The decoded bytes read as UTF-8.
    static QString Decode(const QString& strText);
};
