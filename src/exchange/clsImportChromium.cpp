/*
 * Imports a Chromium-family Bookmarks file. DoImport resolves the file from the profile, and
 * ReadFile loads the file and checks its JSON. Then, inside one transaction, each non-empty root
 * listed by RootKeys becomes a folder under the target, and Writer adds that root's children
 * recursively. Writer keeps the progress count and the over-long addresses, which DoImport reports
 * once at the end along with the duplicates clsSkipExisting skipped.
 */
#include "exchange/clsImportChromium.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/modBrowserProfiles.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Dates are numbers written as texts; very old files wrote plain numbers.
qint64 timeOf(const QJsonObject& node, QLatin1String key) {
    // A missing key, or a text that is not a number, gives 0.
    const QJsonValue v = node.value(key);
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}

class Writer {
public:
    explicit Writer(bool blnOverwrite) : m_overwrite(blnOverwrite), m_data(MainData()) {}

    // Recursion is safe here: the JSON reader refuses nesting deeper than a small fixed limit.
    void Children(const QJsonArray& children, long target) {
        for (const QJsonValue& v : children) {
            const QJsonObject node = v.toObject();
            const QString type = node.value(QLatin1String("type")).toString();
            const QString name = node.value(QLatin1String("name")).toString();
            // The visited date stays empty; only the added and modified times come from the file.
            const EntryDates dates{StoreDateFromChromiumTime(timeOf(node, QLatin1String("date_added"))), QString(),
                                   StoreDateFromChromiumTime(timeOf(node, QLatin1String("date_modified")))};
            // The total is unknown during the walk, so every 1024 entries progress shows the count
            // against count + 1, e.g. 1024 of 1025.
            if ((++m_count & 1023) == 0)
                ExchangeProgress(m_count, m_count + 1);
            // Only "folder" and "url" entries are imported; any other type, such as a separator,
            // is passed over.
            if (type == QLatin1String("folder")) {
                // A folder without a name gets no folder of its own; its children go into the
                // enclosing target.
                long folder = target;
                if (!name.isEmpty()) {
                    folder = m_data.AddFolderToDb(target, name, QString(), QString(), 0, false, m_overwrite, &dates);
                }
                Children(node.value(QLatin1String("children")).toArray(), folder);
            } else if (type == QLatin1String("url")) {
                const QString url = node.value(QLatin1String("url")).toString();
                // A bookmark without an address is dropped; one without a name takes its address
                // as its title.
                if (url.isEmpty())
                    continue;
                const QString title = name.isEmpty() ? url : name;
                // Counted and named once at the end rather than one message each.
                if (url.size() > kMaxImportedURLLength) {
                    // Only the first over-long bookmark's title is kept, for the single closing
                    // message.
                    if (m_overlong++ == 0)
                        m_firstOverlong = title;
                    continue;
                }
                AddImportedBookmark(target, title, url, QString(), 0, true, m_overwrite, QString(), &dates);
            }
        }
    }

    qint64 Overlong() const { return m_overlong; }
    const QString& FirstOverlong() const { return m_firstOverlong; }

private:
    bool m_overwrite;
    clsDatabaseData& m_data;
    qint64 m_count = 0;
    qint64 m_overlong = 0;
    QString m_firstOverlong;
};
} // namespace

const QStringList& clsImportChromium::RootKeys() {
    static const QStringList keys{QStringLiteral("bookmark_bar"), QStringLiteral("other"), QStringLiteral("synced")};
    return keys;
}

QString clsImportChromium::DefaultRootName(const QString& strKey) {
    if (strKey == QLatin1String("bookmark_bar"))
        return QStringLiteral("Lesezeichenleiste");
    if (strKey == QLatin1String("other"))
        return QStringLiteral("Weitere Lesezeichen");
    return QStringLiteral("Mobile Lesezeichen");
}

QString clsImportChromium::BookmarksFile(const QString& strProfile, QString* strProblem) {
    return ChromiumBookmarksFile(strProfile, strProblem);
}

QJsonObject clsImportChromium::ReadFile(const QString& strFile) {
    // Far above what a browser writes (a file of 100,000 bookmarks has some 30 MB), but a bound
    // for what a mistaken or hostile path may make the reader hold.
    constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;
    QByteArray data;
    const FileRead read = ReadFileBytes(strFile, kMaxFileSize, data);
    // A pipe, a device or an over-size file gets a message that gives that reason; any other read
    // failure gets a general one.
    if (read == FileRead::NotRegular || read == FileRead::TooLarge) {
        cErrors->ErrorMsg(ReadErrorText(strFile, read, kMaxFileSize));
        return {};
    }
    if (read != FileRead::Ok) {
        cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(strFile));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // The raw bytes are released as soon as the document is parsed, so the file is not held twice
    // in memory.
    data = QByteArray();
    const QJsonObject top = doc.object();
    // A file that parses but has no "roots" object counts as no bookmark file. The empty object
    // returned tells the caller it failed.
    if (error.error != QJsonParseError::NoError || !top.value(QLatin1String("roots")).isObject()) {
        cErrors->ErrorMsg(
            QStringLiteral("Die Datei \"%1\" ist keine gültige Lesezeichen-Datei von Chromium.").arg(strFile));
        return {};
    }
    return top;
}

bool clsImportChromium::DoImport(const QString& strProfile, long lngToFolder, bool blnOverwrite) {
    QString problem;
    const QString file = BookmarksFile(strProfile, &problem);
    if (file.isEmpty()) {
        cErrors->ErrorMsg(problem);
        return false;
    }
    const QJsonObject top = ReadFile(file);
    // ReadFile returns an empty object only after it has shown its message, so nothing more is
    // reported here.
    if (top.isEmpty())
        return false;
    const QJsonObject roots = top.value(QLatin1String("roots")).toObject();

    ResetDateConversions();
    // A profile is read again and again (by hand, by the synchronisation): what is there stays.
    clsSkipExisting skip;
    clsDatabaseData& data = MainData();
    clsImportRun run(data);
    auto trans = MainDb()->BeginTrans();
    // Folder 0 falls back to folder 1.
    const long target = lngToFolder == 0 ? 1 : lngToFolder;
    Writer writer(blnOverwrite);
    for (const QString& key : RootKeys()) {
        const QJsonObject root = roots.value(key).toObject();
        const QJsonArray children = root.value(QLatin1String("children")).toArray();
        // A root without children gets no folder at all.
        if (children.isEmpty())
            continue;
        QString name = root.value(QLatin1String("name")).toString();
        if (name.isEmpty())
            name = DefaultRootName(key);
        // Root folders are added without dates, unlike the folders inside them.
        writer.Children(children, data.AddFolderToDb(target, name, QString(), QString(), 0, false, blnOverwrite));
    }
    trans->Commit();
    // Progress is closed at 1 of 1, since the walk never knew its total.
    ExchangeProgress(1, 1);
    // The summaries come after the commit: one message for all over-long addresses, then one for
    // the skipped duplicates.
    ReportOverlongAddresses(writer.Overlong(), writer.FirstOverlong());
    skip.Report();
    return true;
}
