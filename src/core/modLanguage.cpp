/*
 * Keeps one process-wide hash of texts, filled first-wins, and fills the %n markers of looked-up
 * texts with the values a caller passes.
 */
#include "core/modLanguage.h"

#include <QHash>

namespace {
QHash<QString, QString>& table() {
    static QHash<QString, QString> t;
    return t;
}

QString lookupKey(const QString& strKey, const QString& strSection) {
    // The section and the key are lowercased and joined with no separator, so lookups ignore case:
    // ("ButtonOK", "") becomes "miscbuttonok".
    return (strSection.isEmpty() ? QStringLiteral("misc") : strSection).toLower() + strKey.toLower();
}
} // namespace

bool AddLanguageText(const QString& strText, const QString& strKey, const QString& strSection) {
    const QString k = lookupKey(strKey, strSection);
    // The first text for a key stays, so a second fill cannot overwrite texts that are already
    // present.
    if (table().contains(k))
        return false;
    table().insert(k, strText);
    return true;
}

QString GetLanguageTextList(const QString& strKey, const QString& strSection, const QStringList& values) {
    QString result = table().value(lookupKey(strKey, strSection));
    if (result.isEmpty())
        result = QStringLiteral("**** ") + strKey + QStringLiteral(" ****");
    for (int i = 0; i < values.size(); ++i)
        result.replace(QLatin1Char('%') + QString::number(i + 1), values.at(i), Qt::CaseSensitive);
    return result;
}

void LoadLanguage(const QString& strVersion) {
    if (strVersion == QLatin1String("0.0"))
        FillGermanLanguageTable();
}

int LanguageTableCount() { return int(table().size()); }

QStringList LanguageTableTexts() { return table().values(); }

void ClearLanguageTable() { table().clear(); }
