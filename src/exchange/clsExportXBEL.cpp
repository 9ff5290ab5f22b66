#include "exchange/clsExportXBEL.h"

#include "core/modFunctions.h"
#include "exchange/clsImportXBEL.h"
#include "exchange/modExchangeDates.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportWalk.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"

#include <QDateTime>
#include <QIODevice>
#include <QXmlStreamWriter>

const char* const clsExportXBEL::kPublicId = "+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML";
const char* const clsExportXBEL::kSystemId = "http://www.python.org/topics/xml/dtds/xbel-1.0.dtd";

namespace {
// Only the characters XML 1.0 allows: a control character or a lone half of a surrogate pair
// in a title would make the whole file unreadable for every XML reader.
QString xmlText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += c;
            out += s.at(++i);
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

// XML hands every line end over as LF; CR LF written as it is would come back the same way.
QString xmlLines(const QString& s) {
    QString out = xmlText(s);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// Deeper elements are indented as far as this level: a chain of thousands of folders would
// otherwise be mostly blanks.
constexpr int kMaxIndent = 32;

// Hands what the XML writer produces to the checked file writer, so that a write that does not
// reach the disk ends the export.
class WriterDevice : public QIODevice {
public:
    explicit WriterDevice(clsTextFileWriter& out) : m_out(out) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        m_out.WriteBytes(QByteArrayView(data, len));
        return m_out.Failed() ? -1 : len;
    }

private:
    clsTextFileWriter& m_out;
};

// Before an element (its start, or its end after children) at the given depth below the
// document: the writer's own indentation where it stays within the limit, else a capped one.
void indentFor(QXmlStreamWriter& w, int depth) {
    const bool capped = depth > kMaxIndent;
    w.setAutoFormatting(!capped);
    if (capped)
        w.writeCharacters(QLatin1Char('\n') + QString(kMaxIndent * 2, QLatin1Char(' ')));
}

void writeDate(QXmlStreamWriter& w, const char* name, const QString& date) {
    qint64 secs = 0;
    if (DbDateToUnix(date.toUtf8(), secs))
        w.writeAttribute(QLatin1String(name), QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate));
}
} // namespace

bool clsExportXBEL::DoExport(long lngFolder, const QString& strToFileName, bool blnIncludeSubfolders,
                             bool blnOverwrite) {
    ResetDateConversions();
    Q_UNUSED(blnIncludeSubfolders);
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    // The old file's entries are read in as temporary entries inside a savepoint of their own,
    // undone after the write (see the Netscape export).
    auto merge = db->BeginTrans();
    if (!blnOverwrite && FileExists(strToFileName))
        clsImportXBEL().DoImport(strToFileName, lngFolder, 255, false);

    clsTextFileWriter out(strToFileName);
    if (!out.Open()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    WriterDevice device(out);
    QXmlStreamWriter w(&device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeDTD(
        QStringLiteral("<!DOCTYPE xbel PUBLIC \"%1\" \"%2\">").arg(QLatin1String(kPublicId), QLatin1String(kSystemId)));
    w.writeStartElement(QStringLiteral("xbel"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));

    clsExportWalk walk(db, lngFolder, ExportWalkOptions());
    const qint64 total = walk.CountEntries();
    qint64 done = 0;
    walk.onEntry = [&](const WalkItem& e) {
        if (out.Failed())
            return;
        // Below <xbel>: the chosen folder's children are one deep.
        const int depth = e.intLevel + 1;
        // A folder has no visited or modified date in this format.
        indentFor(w, depth);
        w.writeStartElement(e.blnFolder ? QStringLiteral("folder") : QStringLiteral("bookmark"));
        if (!e.blnFolder)
            w.writeAttribute(QStringLiteral("href"), xmlText(e.strURL));
        writeDate(w, "added", e.datAdded);
        if (!e.blnFolder) {
            writeDate(w, "visited", e.LastAccess);
            writeDate(w, "modified", e.datEdited);
        }
        indentFor(w, depth + 1);
        w.writeTextElement(QStringLiteral("title"), xmlText(e.strTitel));
        if (!e.strBeschreibung.isEmpty()) {
            indentFor(w, depth + 1);
            w.writeTextElement(QStringLiteral("desc"), xmlLines(e.strBeschreibung));
        }
        if (!e.blnFolder) {
            indentFor(w, depth);
            w.writeEndElement();
        }
        if ((++done & 1023) == 0)
            ExchangeProgress(done, total);
    };
    walk.onLeave = [&w, &out](const WalkItem& e) {
        if (out.Failed())
            return;
        indentFor(w, e.intLevel + 1);
        w.writeEndElement();
    };
    walk.Run();
    w.setAutoFormatting(true);
    w.writeEndElement();
    w.writeEndDocument();

    if (w.hasError() || !out.Commit()) {
        ReportWriteError(strToFileName, out.ErrorString());
        return false;
    }
    merge.reset();
    MainData().DeleteTemporaryItems();
    trans->Commit();
    ExchangeProgress(total, total);
    return true;
}
