#include "exchange/clsImportNetscape.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QList>

namespace {
bool startsWith(const QString& line, const char* prefix) {
    return line.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// One description line: "<dd>" goes, "<br>" becomes a line break.
QString descriptionPart(QString line) {
    line.remove(QLatin1String("<dd>"), Qt::CaseInsensitive);
    line.replace(QLatin1String("<br>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return line;
}
} // namespace

QString clsImportNetscape::ExtractHref(const QString& strLine) {
    const qsizetype a = strLine.indexOf(QLatin1String("<a"), 0, Qt::CaseInsensitive);
    if (a < 0)
        return QString();
    const qsizetype h = strLine.indexOf(QLatin1String("href=\""), a, Qt::CaseInsensitive);
    if (h < 0)
        return QString();
    const qsizetype start = h + 6;
    qsizetype end = strLine.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        end = strLine.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        return QString();
    return strLine.mid(start, end - start);
}

bool clsImportNetscape::DoImport(const QString& strFilename, long lngToFolder, int intBewertung,
                                 bool blnDoNotDisplayErrors, bool blnOverwrite) {
    QString text;
    if (!ReadTextFile(strFilename, text)) {
        if (!blnDoNotDisplayErrors)
            ReportReadError(strFilename);
        return false;
    }
    clsLineReader reader(std::move(text));
    clsDatabaseData& data = MainData();
    auto trans = MainDb()->BeginTrans();

    // stack[depth] is the store folder that receives the entries of that level; index 0 is unused.
    QList<long> stack{0};
    bool header = false;
    QString raw;
    QString pending;
    bool havePending = false;
    const auto nextLine = [&](QString& line) {
        if (havePending) {
            havePending = false;
            line = pending;
            return true;
        }
        if (!reader.Next(raw))
            return false;
        line = NormaliseLine(raw);
        return true;
    };

    QString line;
    qint64 count = 0;
    while (nextLine(line)) {
        if ((++count & 1023) == 0)
            ExchangeProgress(reader.Position(), reader.Size());
        if (!header) {
            if (startsWith(line, "<!doctype netscape-bookmark-file-1>")) {
                header = true;
                stack = {0, lngToFolder == 0 ? 1 : lngToFolder};
            }
            continue;
        }
        if (startsWith(line, "<dt><h3")) {
            const QString title = DecodeEntities(StripTags(line));
            QString description;
            QString d;
            while (nextLine(d)) {
                if (startsWith(d, "<dl>"))
                    break;
                description += descriptionPart(d);
            }
            // A folder without a title still opens its level, so that its closing "</DL>"
            // does not close the enclosing folder; its entries go into that enclosing folder.
            const long parent = stack.last();
            stack.append(title.isEmpty() ? parent
                                         : data.AddFolderToDb(parent, title, DecodeEntities(description), QString(),
                                                              intBewertung, false, blnOverwrite));
        } else if (startsWith(line, "<dt><a")) {
            const QString title = DecodeEntities(StripTags(line));
            const QString url = DecodeEntities(ExtractHref(line));
            QString description;
            QString d;
            while (nextLine(d)) {
                if (startsWith(d, "<dt>") || startsWith(d, "</dl>")) {
                    pending = d;
                    havePending = true;
                    break;
                }
                description += descriptionPart(d);
            }
            if (!title.isEmpty())
                data.AddFileToDb(stack.last(), title, url, DecodeEntities(description), QString(), intBewertung, true,
                                 blnOverwrite);
        } else if (startsWith(line, "</dl>")) {
            stack.removeLast();
            if (stack.size() < 2)
                break;
        }
    }
    trans->Commit();
    ExchangeProgress(reader.Size(), reader.Size());

    if (!header && !blnDoNotDisplayErrors)
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("NoValidLKHFile"), QStringLiteral("cErrors")));
    return header;
}
