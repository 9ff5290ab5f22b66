#pragma once
// What a copied text adds to the store while the clipboard is watched.

#include <QList>
#include <QString>

struct ClipboardAddition {
    QString strURL;
    QString strTitle;
};

// A pasted log file or book must not flood the store: longer texts are ignored, and one copy
// adds at most this many bookmarks.
constexpr qsizetype kClipboardTextLimit = 100000;
constexpr int kClipboardAdditionsLimit = 100;

// The bookmarks a copied text stands for: every line that, without surrounding blanks, begins
// with "http://", "https://", "www." or "ftp://" (any case), as address and title. Nothing when
// the text is the edit panel's address or title (the user copied from the panel).
QList<ClipboardAddition> ClipboardAdditions(const QString& strText, const QString& strPanelURL,
                                            const QString& strPanelTitle);
