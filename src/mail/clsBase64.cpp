/*
 * Encodes text or bytes as Base64 and decodes it back: the input is trimmed to a run of alphabet
 * characters, decoded strictly, and on failure decoded leniently.
 */
#include "mail/clsBase64.h"

QString clsBase64::Encode(const QString& strText) {
    return Encode(strText.toUtf8());
}

QString clsBase64::Encode(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64());
}

QByteArray clsBase64::DecodeBytes(const QString& strText) {
    const auto inAlphabet = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('/') ||
               c == QLatin1Char('=');
    };
    // Only spaces are skipped, not tabs; for "  QUJD\r\n" start is 2 and end stops at the '\r' at
    // 6, so "QUJD" is decoded.
    qsizetype start = 0;
    while (start < strText.size() && strText.at(start) == QLatin1Char(' '))
        ++start;
    qsizetype end = start;
    while (end < strText.size() && inAlphabet(strText.at(end)))
        ++end;
    // "=" counts as alphabet, so padding stays inside the slice that the strict pass checks.
    const auto decoded = QByteArray::fromBase64Encoding(strText.mid(start, end - start).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        return *decoded;
    // Missing padding at the end is forgiven; anything else decodes as far as it goes.
    return QByteArray::fromBase64(strText.mid(start, end - start).toLatin1());
}

QString clsBase64::Decode(const QString& strText) {
    return QString::fromUtf8(DecodeBytes(strText));
}
