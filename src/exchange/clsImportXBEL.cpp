#include "exchange/clsImportXBEL.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDateTime>
#include <QList>
#include <QXmlStreamReader>

namespace {
// Our elements have no namespace; elements of other vocabularies (program data inside <info>)
// may share their local names.
bool is(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.namespaceUri().isEmpty() && xml.name() == name;
}

// Line breaks of the store's descriptions are CR LF; XML hands every line end over as LF.
QString storeLines(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return out;
}

EntryDates datesOf(const QXmlStreamAttributes& a) {
    EntryDates d;
    d.datAdded = clsImportXBEL::DateOfAttribute(a.value(QLatin1String("added")).toString());
    d.LastAccess = clsImportXBEL::DateOfAttribute(a.value(QLatin1String("visited")).toString());
    d.datEdited = clsImportXBEL::DateOfAttribute(a.value(QLatin1String("modified")).toString());
    return d;
}

// A folder while its title and description are read: it is stored when its first entry comes
// or when it ends, whichever is first.
struct Frame {
    long id = 0; // the stored folder; 0 while it is not stored yet
    long parent = 0;
    QString title;
    QString description;
    EntryDates dates;
};

QString reasonOf(const QXmlStreamReader& xml, bool rootSeen) {
    if (!rootSeen && !xml.hasError())
        return QStringLiteral("Das erste Element ist nicht <xbel>");
    switch (xml.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("Die Datei endet mitten im XML");
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("Das XML ist nicht wohlgeformt");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("Ein Element steht an einer Stelle, an der es nicht stehen darf");
    default:
        return QStringLiteral("Der Inhalt ist kein gültiges XBEL");
    }
}
} // namespace

QString clsImportXBEL::DateOfAttribute(const QString& strValue) {
    const QString v = strValue.trimmed();
    if (v.isEmpty())
        return QString();
    QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(v, Qt::ISODate);
    if (!dt.isValid()) {
        // Some programs write the seconds since 1970.
        return DbDateOfAttribute(v);
    }
    // A time without a zone is taken as UTC, as programs that leave the zone out mean it.
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeSpec(Qt::UTC);
    return UnixToDbDate(dt.toSecsSinceEpoch());
}

bool clsImportXBEL::DoImport(const QString& strFilename, long lngToFolder, int intBewertung, bool blnOverwrite) {
    ResetDateConversions();
    QByteArray data;
    if (const FileRead read = ReadFileBytes(strFilename, kMaxBookmarkFileSize, data); read != FileRead::Ok) {
        ReportReadError(strFilename, read);
        return false;
    }
    clsDatabaseData& data_ = MainData();
    clsImportRun run(data_);
    // Everything is undone unless the whole file was read.
    auto trans = MainDb()->BeginTrans();

    QXmlStreamReader xml(data);
    const long target = lngToFolder == 0 ? 1 : lngToFolder;
    QList<Frame> stack;
    bool rootSeen = false;
    qint64 count = 0;

    // The folder that receives the next entry, stored now if it was not yet. A folder without
    // a title keeps its entries in the folder around it, as an untitled folder of a Netscape
    // file does.
    const auto currentFolder = [&]() -> long {
        Frame& f = stack.last();
        if (f.id == 0) {
            const long parent = stack.size() > 1 ? stack.at(stack.size() - 2).id : target;
            f.id = f.title.isEmpty() ? parent
                                     : data_.AddFolderToDb(parent, f.title, f.description, QString(), intBewertung,
                                                           false, blnOverwrite, &f.dates);
        }
        return f.id;
    };

    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if ((++count & 1023) == 0)
            ExchangeProgress(xml.characterOffset(), data.size());
        if (token == QXmlStreamReader::EndElement) {
            if (!stack.isEmpty() && (is(xml, QLatin1String("folder")) || is(xml, QLatin1String("xbel")))) {
                currentFolder();
                stack.removeLast();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            if (!is(xml, QLatin1String("xbel")))
                break;
            rootSeen = true;
            stack.append(Frame{target, 0, QString(), QString(), EntryDates()});
            continue;
        }
        if (is(xml, QLatin1String("folder"))) {
            const long parent = currentFolder();
            stack.append(Frame{0, parent, QString(), QString(), datesOf(xml.attributes())});
        } else if (is(xml, QLatin1String("bookmark"))) {
            const long parent = currentFolder();
            const QString url = xml.attributes().value(QLatin1String("href")).toString();
            const EntryDates dates = datesOf(xml.attributes());
            QString title;
            QString description;
            while (xml.readNextStartElement()) {
                if (is(xml, QLatin1String("title")))
                    title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (is(xml, QLatin1String("desc")))
                    description = storeLines(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                else
                    xml.skipCurrentElement();
            }
            if (xml.hasError())
                break;
            // Lists of recent files name many entries by their address only.
            if (title.trimmed().isEmpty())
                title = url;
            if (!title.isEmpty())
                AddImportedBookmark(parent, title, url, description, intBewertung, true, blnOverwrite, QString(),
                                    &dates);
        } else if (stack.last().id == 0 && stack.size() > 1 && is(xml, QLatin1String("title"))) {
            stack.last().title = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (stack.last().id == 0 && stack.size() > 1 && is(xml, QLatin1String("desc"))) {
            stack.last().description = storeLines(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else {
            // The file's own title, separators, aliases (a second place for an entry that is
            // already read) and the data of other programs.
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError() || !rootSeen) {
        cErrors->ErrorMsg(QStringLiteral("Die Datei \"%1\" ist keine gültige XBEL-Datei: %2 (Zeile %3, Spalte %4). "
                                         "Es wurde nichts importiert.")
                              .arg(strFilename, reasonOf(xml, rootSeen))
                              .arg(xml.lineNumber())
                              .arg(xml.columnNumber()));
        return false;
    }
    trans->Commit();
    ExchangeProgress(data.size(), data.size());
    return true;
}
