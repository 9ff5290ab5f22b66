// lkh import / lkh export: the exchange engines on a store file, for scripts and measuring.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "exchange/clsExport.h"
#include "exchange/clsExportChromium.h"
#include "exchange/clsImport.h"
#include "exchange/clsImportLKH.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {
const QStringList kImportFormats{QStringLiteral("netscape"), QStringLiteral("opera"),   QStringLiteral("favorites"),
                                 QStringLiteral("html"),     QStringLiteral("store"),   QStringLiteral("xbel"),
                                 QStringLiteral("firefox"),  QStringLiteral("chromium")};
const QStringList kExportFormats{QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("favorites"),
                                 QStringLiteral("store"),    QStringLiteral("html"),  QStringLiteral("xbel"),
                                 QStringLiteral("chromium")};

// A bar on stderr while a long import or export runs, only when a person watches it.
class TerminalProgress {
public:
    TerminalProgress() {
        if (!isatty(STDERR_FILENO))
            return;
        m_on = true;
        m_timer.start();
        SetExchangeProgress([this](qint64 done, qint64 total) { Show(done, total); });
    }
    ~TerminalProgress() {
        SetExchangeProgress({});
        if (m_shown)
            std::fputc('\n', stderr);
    }

private:
    void Show(qint64 done, qint64 total) {
        if (!m_on || total <= 0)
            return;
        const int percent = int(std::min<qint64>(100, done * 100 / total));
        if (percent == m_last || (m_timer.elapsed() < 100 && percent != 100))
            return;
        m_timer.restart();
        m_last = percent;
        m_shown = true;
        const int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), percent);
        std::fflush(stderr);
    }
    bool m_on = false;
    bool m_shown = false;
    int m_last = -1;
    QElapsedTimer m_timer;
};

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

bool isFolder(clsStore& store, qint64 id) {
    const QVariant v = store.db()->Scalar(QStringLiteral("SELECT Ordner FROM Favoriten WHERE Id=?"), {id});
    if (v.isValid() && v.toLongLong() != 0)
        return true;
    cErrors->ErrorMsg(QStringLiteral("In der Datenbank \"%1\" gibt es keinen Ordner mit der Nummer %2.")
                          .arg(store.cDatabaseBase().strFilename())
                          .arg(id));
    return false;
}

// Options that only some formats take are refused for the others.
bool onlyFor(const LkhArgs& a, const QString& option, bool isFlag, const QString& format, const QStringList& formats) {
    const bool given = isFlag ? a.has(option) : a.values.contains(option);
    if (!given || formats.contains(format))
        return true;
    LkhUsageError(QStringLiteral("--%1 is not used by '%2'").arg(option, format));
    return false;
}

int runImport(const LkhArgs& a) {
    const QString format = a.positional.at(0);
    if (!kImportFormats.contains(format))
        return LkhUsageError(QStringLiteral("unknown import format '%1' (%2)").arg(format, kImportFormats.join(u'|')));
    if (!a.values.contains(QStringLiteral("to")))
        return LkhUsageError(QStringLiteral("--to ID is required"));
    const auto to = a.number(QStringLiteral("to"), 0);
    const auto rating = a.number(QStringLiteral("rating"), 0);
    const auto from = a.number(QStringLiteral("from"), 1);
    if (!to || !rating || !from)
        return LkhUsage;
    if (*rating < 0 || *rating > 4)
        return LkhUsageError(QStringLiteral("--rating takes 0 to 4"));
    const QStringList ratingFormats{QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("xbel")};
    if (!onlyFor(a, QStringLiteral("rating"), false, format, ratingFormats) ||
        !onlyFor(a, QStringLiteral("overwrite"), true, format,
                 {QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("favorites"),
                  QStringLiteral("xbel"), QStringLiteral("firefox"), QStringLiteral("chromium")}) ||
        !onlyFor(a, QStringLiteral("skip-existing"), true, format,
                 {QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("favorites"),
                  QStringLiteral("xbel"), QStringLiteral("firefox"), QStringLiteral("chromium")}) ||
        !onlyFor(a, QStringLiteral("from"), false, format, {QStringLiteral("store")}) ||
        !onlyFor(a, QStringLiteral("no-subfolders"), true, format, {QStringLiteral("favorites")}))
        return LkhUsage;

    const QString source = absolute(a.positional.at(2));
    const bool overwrite = a.has(QStringLiteral("overwrite"));
    try {
        clsStore store;
        if (!LkhOpenStore(store, a.positional.at(1), LkhStoreUse::Change) || !isFolder(store, *to))
            return LkhFailed;
        TerminalProgress progress;
        // The browser profiles skip what is there anyway; the files only when asked to.
        clsSkipExisting skip(a.has(QStringLiteral("skip-existing")));
        bool ok = false;
        if (format == QLatin1String("netscape")) {
            ok = cImport->Netscape(source, long(*to), int(*rating), false, overwrite);
        } else if (format == QLatin1String("opera")) {
            ok = cImport->Opera(source, long(*to), int(*rating), overwrite);
        } else if (format == QLatin1String("favorites")) {
            ok = cImport->InternetExplorer(source, long(*to), !a.has(QStringLiteral("no-subfolders")), overwrite);
        } else if (format == QLatin1String("html")) {
            ok = cImport->HTML(source, long(*to), QString());
        } else if (format == QLatin1String("firefox")) {
            ok = cImport->Firefox(source, long(*to), overwrite);
        } else if (format == QLatin1String("chromium")) {
            ok = cImport->Chromium(source, long(*to), overwrite);
        } else if (format == QLatin1String("xbel")) {
            ok = cImport->XBEL(source, long(*to), int(*rating), overwrite);
        } else {
            clsStore other;
            if (!LkhOpenStore(other, source, LkhStoreUse::Source) || !isFolder(other, *from))
                return LkhFailed;
            ok = cImport->Linkhort(&other, long(*from), long(*to));
            if (!ok && cImport->cImportLKH().LastError() != 0)
                cErrors->ErrorMsg(QString(), cImport->cImportLKH().LastError());
        }
        if (ok)
            skip.Report();
        return ok ? LkhOk : LkhFailed;
    } catch (const DbError& e) {
        cErrors->ShowError(e);
        return LkhFailed;
    }
}

int runExport(const LkhArgs& a) {
    const QString format = a.positional.at(0);
    if (!kExportFormats.contains(format))
        return LkhUsageError(QStringLiteral("unknown export format '%1' (%2)").arg(format, kExportFormats.join(u'|')));
    if (!a.values.contains(QStringLiteral("folder")))
        return LkhUsageError(QStringLiteral("--folder ID is required"));
    const auto folder = a.number(QStringLiteral("folder"), 1);
    if (!folder)
        return LkhUsage;
    const QStringList html{QStringLiteral("html")};
    if (!onlyFor(a, QStringLiteral("type"), false, format, html) ||
        !onlyFor(a, QStringLiteral("template"), false, format, html) ||
        !onlyFor(a, QStringLiteral("no-subfolders"), true, format, html) ||
        !onlyFor(a, QStringLiteral("replace"), true, format, {QStringLiteral("chromium")}) ||
        !onlyFor(a, QStringLiteral("overwrite"), true, format,
                 {QStringLiteral("netscape"), QStringLiteral("opera"), QStringLiteral("favorites"),
                  QStringLiteral("store"), QStringLiteral("xbel")}))
        return LkhUsage;
    int type = 0;
    if (format == QLatin1String("html")) {
        const QStringList types{QStringLiteral("static"), QStringLiteral("tree"), QStringLiteral("pages")};
        type = int(types.indexOf(a.value(QStringLiteral("type")))) + 1;
        if (type == 0)
            return LkhUsageError(QStringLiteral("--type static|tree|pages is required"));
    }

    const QString target = absolute(a.positional.at(2));
    const bool overwrite = a.has(QStringLiteral("overwrite"));
    try {
        clsStore store;
        if (!LkhOpenStore(store, a.positional.at(1), LkhStoreUse::Change) || !isFolder(store, *folder))
            return LkhFailed;
        TerminalProgress progress;
        bool ok = false;
        if (format == QLatin1String("netscape")) {
            ok = cExport->Netscape(long(*folder), target, true, overwrite);
        } else if (format == QLatin1String("opera")) {
            ok = cExport->Opera(long(*folder), target, true, overwrite);
        } else if (format == QLatin1String("favorites")) {
            ok = cExport->InternetExplorer(long(*folder), target, true, overwrite);
        } else if (format == QLatin1String("store")) {
            ok = cExport->Linkhort(long(*folder), target, true, overwrite);
        } else if (format == QLatin1String("chromium")) {
            // Merged unless told otherwise: the browser's own bookmarks stay. The backup it
            // made is named on stderr, as the window names it in its message.
            clsSanduhr hourglass;
            clsExportChromium chromium;
            ok = chromium.DoExport(long(*folder), target,
                                   a.has(QStringLiteral("replace")) ? clsExportChromium::Mode::Replace
                                                                    : clsExportChromium::Mode::Merge);
            if (ok)
                LkhErr(chromium.strReport());
        } else if (format == QLatin1String("xbel")) {
            ok = cExport->XBEL(long(*folder), target, true, overwrite);
        } else {
            QString templ;
            if (a.values.contains(QStringLiteral("template"))) {
                templ = absolute(a.value(QStringLiteral("template")));
                if (!FileExists(templ)) {
                    cErrors->ErrorMsg(
                        GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), templ));
                    return LkhFailed;
                }
            }
            ok = cExport->HTML(type, long(*folder), !a.has(QStringLiteral("no-subfolders")), target, QString(), templ);
        }
        return ok ? LkhOk : LkhFailed;
    } catch (const DbError& e) {
        cErrors->ShowError(e);
        return LkhFailed;
    }
}

const LkhRegistration
    regImport({QStringLiteral("import"),
               QStringLiteral("netscape|opera|favorites|html|store|xbel|firefox|chromium STORE SOURCE "
                              "--to ID "
                              "[--overwrite] [--skip-existing] [--rating N] [--from ID] "
                              "[--no-subfolders]"),
               QStringLiteral("import a bookmark file, favorites folder, HTML page, store folder or "
                              "browser profile folder into folder ID (--from: source folder of a "
                              "store, default 1; --skip-existing: leave out bookmarks whose title "
                              "and address are already in the folder, as profile imports always do)"),
               {QStringLiteral("to"), QStringLiteral("rating"), QStringLiteral("from")},
               {QStringLiteral("overwrite"), QStringLiteral("skip-existing"), QStringLiteral("no-subfolders")},
               3,
               3,
               runImport});

const LkhRegistration
    regExport({QStringLiteral("export"),
               QStringLiteral("netscape|opera|favorites|store|html|xbel|chromium STORE TARGET "
                              "--folder ID "
                              "[--overwrite] [--type static|tree|pages] [--template FILE] "
                              "[--no-subfolders] [--replace]"),
               QStringLiteral("export folder ID as a bookmark file, favorites folder, store, "
                              "browser profile or HTML pages (--type, --template and --no-subfolders "
                              "for html; chromium merges into the profile's bookmarks, --replace "
                              "makes the folder all of them)"),
               {QStringLiteral("folder"), QStringLiteral("type"), QStringLiteral("template")},
               {QStringLiteral("overwrite"), QStringLiteral("no-subfolders"), QStringLiteral("replace")},
               3,
               3,
               runExport});
} // namespace
