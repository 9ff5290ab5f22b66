/*
 * Imports an Opera hotlist that is read as lines. Lines are skipped until one starts with "Opera
 * Hotlist" in any case. After that, "#FOLDER" and "#URL" blocks are read with their attribute
 * lines, and "-" closes the current folder. A stack of folder ids, with a 0 sentinel below the
 * target, gives the parent of each entry, and all writes run in one transaction.
 */
#include "exchange/clsImportOpera.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QList>

namespace {
struct Attributes {
    QString strName;
    QString strURL;
    QString strDescription;
};

// Attribute lines up to the next empty line or the end of the file.
Attributes readAttributes(clsLineReader& reader, bool blnWantURL) {
    // Consumes lines from the caller's reader, so the main loop resumes after the block's blank
    // line; a later line with the same key replaces an earlier one.
    Attributes a;
    QString raw;
    while (reader.Next(raw)) {
        const QString line = NormaliseLine(raw);
        if (line.trimmed().isEmpty())
            break;
        // Keys match in any case; a name or description with nothing after the "=" is ignored.
        if (line.size() > 5 && line.startsWith(QLatin1String("name="), Qt::CaseInsensitive))
            a.strName = line.mid(5);
        else if (line.size() > 12 && line.startsWith(QLatin1String("description="), Qt::CaseInsensitive))
            a.strDescription = line.mid(12);
        else if (blnWantURL && line.size() > 5 && line.startsWith(QLatin1String("url="), Qt::CaseInsensitive))
            a.strURL = line.mid(4);
    }
    return a;
}
} // namespace

bool clsImportOpera::DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite) {
    QString text;
    const FileRead read = ReadTextFile(strFilename, text);
    m_blnReadFailed = read != FileRead::Ok;
    if (read != FileRead::Ok) {
        ReportReadError(strFilename, read);
        return false;
    }
    clsLineReader reader(std::move(text));
    clsDatabaseData& data = MainData();
    clsImportRun run(data);
    auto trans = MainDb()->BeginTrans();

    QList<long> stack{0};
    bool header = false;
    QString raw;
    qint64 count = 0;
    while (reader.Next(raw)) {
        if ((++count & 1023) == 0)
            ExchangeProgress(reader.Position(), reader.Size());
        if (!header) {
            if (raw.left(13).toLower() == QLatin1String("opera hotlist")) {
                header = true;
                // lngToFolder 0 stands for folder 1; the 0 below it lets a surplus "-" be
                // detected.
                stack = {0, lngToFolder == 0 ? 1 : lngToFolder};
            }
            continue;
        }
        const QString line = NormaliseLine(raw);
        if (line.isEmpty())
            continue;
        if (line.compare(QLatin1String("#folder"), Qt::CaseInsensitive) == 0) {
            // A marker on the last line has no attribute lines to read, so it ends the import.
            if (reader.AtEnd())
                break;
            const Attributes a = readAttributes(reader, false);
            // A folder without a name still opens a level (holding its entries in the enclosing
            // folder), so that its closing "-" does not close the enclosing folder.
            const long parent = stack.last();
            stack.append(a.strName.isEmpty() ? parent
                                             : data.AddFolderToDb(parent, a.strName, a.strDescription, QString(),
                                                                  intBewertung, false, blnOverwrite));
        } else if (line.compare(QLatin1String("#url"), Qt::CaseInsensitive) == 0) {
            if (reader.AtEnd())
                break;
            const Attributes a = readAttributes(reader, true);
            if (!a.strName.isEmpty())
                AddImportedBookmark(stack.last(), a.strName, a.strURL, a.strDescription, intBewertung, true,
                                    blnOverwrite);
        } else if (line == QLatin1String("-")) {
            // Example: with the stack at {0, 1, F}, a "-" leaves {0, 1} and reading goes on; a
            // second one leaves {0} and ends reading, ignoring later lines.
            stack.removeLast();
            if (stack.size() < 2)
                break;
        }
    }
    // Without a header nothing was written, so this commit changes nothing and the error message
    // follows.
    trans->Commit();
    ExchangeProgress(reader.Size(), reader.Size());

    if (!header)
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
    return header;
}
