#pragma once
// The process-wide language table: every visible text is looked up by section and key.

#include <QString>
#include <QStringList>
#include <QVariant>

// Adds one text under section & key ("misc" when the section is empty). Returns false
// (and keeps the first text) when the key is already present.
bool AddLanguageText(const QString& strText, const QString& strKey, const QString& strSection);

// The text of section/key with %1..%n replaced by the values in ascending order; a missing
// or empty text gives "**** " + key + " ****".
QString GetLanguageTextList(const QString& strKey, const QString& strSection, const QStringList& values);

template <typename... Values>
QString GetLanguageText(const QString& strKey, const QString& strSection = QString(), const Values&... values) {
    return GetLanguageTextList(strKey, strSection, QStringList{QVariant(values).toString()...});
}

// Only "0.0" fills the table with the built-in German texts; any other version leaves it unchanged.
void LoadLanguage(const QString& strVersion);

// The built-in German texts, added in table order (modLanguageTexts.cpp).
void FillGermanLanguageTable();

int LanguageTableCount();
// Every text of the table, in no particular order.
QStringList LanguageTableTexts();
void ClearLanguageTable();
