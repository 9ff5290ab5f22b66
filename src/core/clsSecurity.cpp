/*
 * XORs each UTF-16 code unit with the fixed kKey, leaving the length unchanged.
 */
#include "core/clsSecurity.h"

namespace {
constexpr char16_t kKey = 0x5A;
}

QString clsSecurity::SoftEncryption(const QString& strText) {
    QString out(strText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < strText.size(); ++i)
        out[i] = QChar(char16_t(strText.at(i).unicode() ^ kKey));
    return out;
}
