#pragma once
// Shared parts of the store generator and the store benchmark: start-up without the user's
// settings, the layout of a generated store and its rows.

#include <QList>
#include <QString>
#include <QStringList>

class clsStore;

struct BenchLayout {
    long bookmarks = 100000;
    int levels = 5; // folder levels below the root; the bookmarks sit in the deepest folders
    int fanout = 4; // sub-folders per folder
    unsigned seed = 1;
};

// Takes --bookmarks, --levels, --fanout and --seed out of args; false with a message on bad values.
bool TakeLayoutOptions(QStringList& args, BenchLayout& layout, QString& error);

// Service objects, German texts and scripted prompts; settings come from Qt's test folder, so
// the user's own settings are neither read nor written.
void BenchInit();
void BenchDone();

struct BenchRow {
    long parent;
    QString title;
    QString url;
    QString description;
    QString keywords;
    int rating;
};

// Adds the folder levels below the root of an open store in one transaction; returns the Ids of
// the deepest folders.
QList<long> CreateFolders(clsStore& store, const BenchLayout& layout);

// The bookmarks of the layout, spread evenly over the given folders. A quarter of the titles
// have umlauts; no title repeats within a folder.
QList<BenchRow> BookmarkRows(const BenchLayout& layout, const QList<long>& folders);

// Adds the rows with AddFileToDb in one transaction.
void AddRows(clsStore& store, const QList<BenchRow>& rows);

// Creates a new store file and opens it in the given store object; false with a message.
bool CreateAndOpen(clsStore& store, const QString& file);

QString FormatCount(qint64 n);
