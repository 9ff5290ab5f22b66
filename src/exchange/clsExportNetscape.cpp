#include "exchange/clsExportNetscape.h"

#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsImportNetscape.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

namespace {
QString tabs(int n) {
    return QString(n, QLatin1Char('\t'));
}
} // namespace

QString clsExportNetscape::DescriptionText(const QString& strDescription) {
    const QStringList parts = strDescription.split(QStringLiteral("\r\n"));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString part = EscapeMarkup(parts.at(i));
        // The reader drops the blanks a line starts with; the first one is kept as a reference.
        if (i > 0 && part.startsWith(QLatin1Char(' ')))
            part.replace(0, 1, QStringLiteral("&#32;"));
        out << part;
    }
    return out.join(QStringLiteral("<br>\r\n"));
}

bool clsExportNetscape::DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders,
                                 bool blnOverwrite) {
    Q_UNUSED(blnIncludeSubfolders);
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    // The old file's entries are read in as temporary entries inside a savepoint of their own:
    // undoing it after the write leaves the store exactly as it was, its id counter included,
    // also when the write fails half-way.
    auto merge = db->BeginTrans();
    if (!blnOverwrite && FileExists(strToFileName))
        clsImportNetscape().DoImport(strToFileName, lngFolder, 255, false, false);

    clsTextFileWriter out(strToFileName);
    if (!out.Open()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    const QString generatedBy = EscapeMarkup(GetLanguageText(QStringLiteral("ExportGeneratedBy")));
    out.WriteLine(QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    out.WriteLine(QStringLiteral("<!-- This is an automatically generated file."));
    out.WriteLine(QStringLiteral("It will be read and overwritten."));
    out.WriteLine(QStringLiteral("Do Not Edit! -->"));
    out.WriteLine(QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"));
    out.WriteLine();
    out.WriteLine();
    out.WriteLine(QStringLiteral("<title>") + generatedBy + QStringLiteral("</title>"));
    out.WriteLine(QStringLiteral("<h1>") + generatedBy + QStringLiteral("</h1>"));
    out.WriteLine();

    clsExportWalk walk(db, lngFolder, WalkOptions{});
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    const auto description = [&out](const QString& d) {
        if (!d.isEmpty())
            out.WriteLine(QStringLiteral("<DD>") + DescriptionText(d));
    };
    walk.onEntry = [&](const WalkItem& e) {
        if (e.blnFolder) {
            out.WriteLine(tabs(e.intLevel + 1) + QStringLiteral("<DT><H3>") + EscapeMarkup(e.strTitel) +
                          QStringLiteral("</H3>"));
            description(e.strBeschreibung);
            out.WriteLine(tabs(e.intLevel + 1) + QStringLiteral("<DL><P>"));
        } else {
            out.WriteLine(tabs(e.intLevel) + QStringLiteral("<DT><A HREF=\"") + EscapeMarkup(e.strURL) +
                          QStringLiteral("\">") + EscapeMarkup(e.strTitel) + QStringLiteral("</A>"));
            description(e.strBeschreibung);
        }
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
    };
    walk.onLeave = [&out](const WalkItem& e) { out.WriteLine(tabs(e.intLevel) + QStringLiteral("</DL><p>")); };
    walk.Run();

    if (!out.Commit()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    merge.reset();
    MainData().DeleteTemporaryItems();
    trans->Commit();
    ExchangeProgress(total, total);
    return true;
}
