/*
 * Turns a folder of the store into HTML in three ways: one static page; a frameset with an outline
 * page and its script; or that frameset with one content page per folder. Each export clears
 * m_failed, walks the folder with clsExportWalk inside a transaction and builds every file's text
 * in memory. WriteFile then puts each file into a randomly named temporary file beside its target.
 * Publish renames those files over the targets, and StagedGuard deletes any that are left when an
 * export ends early. Template markers and <!--NAME=value--> parameters are filled in or removed
 * before the template text is used.
 */
#include "exchange/clsExportHTML.h"
#include "exchange/modExportSiteIcons.h"

#include "core/modFunctions.h"
#include "exchange/modExchangeStore.h"
#include "exchange/modExchangeText.h"
#include "exchange/modExportHTMLScripts.h"
#include "exchange/modExportWalk.h"
#include "store/clsDbEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
// Markers a template may hold; every search for them ignores case, so <!--insert_tree--> works
// too.
const QLatin1String kInsertTree("<!--INSERT_TREE-->");
const QLatin1String kDesc("<!--DESC-->");
const QLatin1String kSiteTitle("<!--SITE_TITLE-->");
const QLatin1String kHeader("<!--HEADER-->");
// Every written file uses CR LF line ends.
const QString kCrLf = QStringLiteral("\r\n");

// Indents an item by one blank per level, e.g. level 3 gives three blanks.
QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

// An empty parameter (<!--DEFAULT_SITE_TITLE=-->) yields an empty title, because the default
// applies only when the parameter is missing.
QString siteTitle(const QString& t) {
    return clsExportHTML::TemplateParameter(t, QStringLiteral("DEFAULT_SITE_TITLE"))
        .value_or(QStringLiteral("Meine Bookmarks!"));
}

// Removes only the first occurrence; any further copies stay in the page as ordinary HTML
// comments.
void removeFirst(QString& t, QLatin1String marker) {
    const qsizetype i = t.indexOf(marker, 0, Qt::CaseInsensitive);
    if (i >= 0)
        t.remove(i, marker.size());
}

// Puts the page head's script block where the template asks for it, else at the head.
void insertHeaderScript(QString& t, const QString& strScript) {
    // Only the first <!--HEADER--> is replaced.
    const qsizetype header = t.indexOf(kHeader, 0, Qt::CaseInsensitive);
    if (header >= 0) {
        t.replace(header, kHeader.size(), HeaderScript(strScript));
        return;
    }
    // Without the marker, the script follows the plain "<head>" tag (6 characters long) or else
    // leads the whole text. A head tag with attributes is not found.
    const qsizetype head = t.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
    if (head < 0)
        t.prepend(HeaderScript(strScript) + kCrLf);
    else
        t.insert(head + 6, kCrLf + HeaderScript(strScript));
}

// A file name as it stands in an address of a page or a script string: percent-encoded, so that
// an apostrophe, a quote or a blank can break neither.
QString addressOf(const QString& strName) {
    // Everything but letters, digits and "-._~" is percent-encoded, e.g. "my file's" becomes
    // "my%20file%27s". The result is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(strName));
}

// Each export has a script of its own, so that two exports into one folder do not share one
// (their pictures and outline kinds differ).
QString scriptName(const FileParts& target) {
    // For a target links.html this is links_script.js, since strName is used without the extension
    // that strExt supplies elsewhere.
    return target.strName + QStringLiteral("_script.js");
}

// Text inside a '...' string of an outline item: escaped for HTML, then for the script string,
// and kept on one line.
QString outlineText(const QString& s) {
    // HTML escaping comes first, and the backslashes are doubled before apostrophes are escaped,
    // so the backslash added for an apostrophe is not doubled again. Example: O'Neil becomes
    // O\'Neil. Line breaks are dropped because a script string literal cannot span lines.
    QString t = clsExportHTML::EscapeHTML(s);
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('\''), QLatin1String("\\'"));
    t.remove(kCrLf);
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

// The outline page: the template up to %TREE_LINE%, one line per item, the rest.
QString outlinePage(const QString& t, const QStringList& items) {
    // %TREE_LINE% is matched with case, and 11 is its length. Without it, the whole template comes
    // before the items and nothing follows them.
    const qsizetype i = t.indexOf(QLatin1String("%TREE_LINE%"));
    const QString before = i < 0 ? t : t.left(i);
    const QString after = i < 0 ? QString() : t.mid(i + 11);
    QString out = before + kCrLf;
    for (const QString& item : items)
        out += item + kCrLf;
    return out + after + kCrLf;
}
} // namespace

// Escapes &, <, >, " and the German umlauts and ß as named entities and keeps the rest of ASCII.
// Every other character becomes a decimal reference, so the result is pure ASCII. Example: "Grüße
// & €" becomes "Gr&uuml;&szlig;e &amp; &#8364;".
QString clsExportHTML::EscapeHTML(const QString& strText) {
    QString out;
    out.reserve(strText.size() + 16);
    const qsizetype n = strText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = strText.at(i).unicode();
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            continue;
        case u'<':
            out += QLatin1String("&lt;");
            continue;
        case u'>':
            out += QLatin1String("&gt;");
            continue;
        case u'"':
            out += QLatin1String("&quot;");
            continue;
        case u'ä':
            out += QLatin1String("&auml;");
            continue;
        case u'Ä':
            out += QLatin1String("&Auml;");
            continue;
        case u'ö':
            out += QLatin1String("&ouml;");
            continue;
        case u'Ö':
            out += QLatin1String("&Ouml;");
            continue;
        case u'ü':
            out += QLatin1String("&uuml;");
            continue;
        case u'Ü':
            out += QLatin1String("&Uuml;");
            continue;
        case u'ß':
            out += QLatin1String("&szlig;");
            continue;
        default:
            break;
        }
        if (c < 0x80) {
            out += QChar(c);
            continue;
        }
        char32_t code = c;
        // A valid surrogate pair is combined into one code point, e.g. U+1F600 gives &#128512;. A
        // lone surrogate is written as its own code unit.
        if (QChar::isHighSurrogate(c) && i + 1 < n && strText.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, strText.at(++i).unicode());
        out += QStringLiteral("&#%1;").arg(uint(code));
    }
    return out;
}

// Reads the first <!--NAME=value--> (name matched without case) and strips one leading and one
// trailing quote. Example: <!--ICON_FILE="img/f.gif"--> gives img/f.gif. An empty value gives an
// empty string, while a missing parameter gives nullopt.
std::optional<QString> clsExportHTML::TemplateParameter(const QString& strTemplate, const QString& strName) {
    const QString start = QStringLiteral("<!--") + strName + QLatin1Char('=');
    const qsizetype i = strTemplate.indexOf(start, 0, Qt::CaseInsensitive);
    if (i < 0)
        return std::nullopt;
    QString value = strTemplate.mid(i + start.size());
    if (value.startsWith(QLatin1Char('"')))
        value.remove(0, 1);
    qsizetype end = value.indexOf(QLatin1String("-->"));
    // A comment that is never closed ends, for its value, at the end of its line.
    if (end < 0) {
        end = value.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end < 0)
            end = value.size();
    }
    value.truncate(end);
    if (value.endsWith(QLatin1Char('"')))
        value.chop(1);
    return value;
}

// Removes the first occurrence of each of the four known parameters, from "<!--" through "-->", or
// to the end of its line when there is no "-->". The line break after a parameter stays.
QString clsExportHTML::RemoveTemplateParameters(QString t) {
    for (const char* name : {"ICON_FILE", "ICON_COLLAPSED", "ICON_EXPLODED", "DEFAULT_SITE_TITLE"}) {
        const qsizetype i =
            t.indexOf(QStringLiteral("<!--") + QLatin1String(name) + QLatin1Char('='), 0, Qt::CaseInsensitive);
        if (i < 0)
            continue;
        // The search starts inside the comment, at its "NAME=", so it finds this comment's own
        // end.
        qsizetype end = t.indexOf(QLatin1String("-->"), i + 4);
        if (end >= 0) {
            end += 3;
        } else {
            end = t.indexOf(QRegularExpression(QStringLiteral("[\r\n]")), i);
            if (end < 0)
                end = t.size();
        }
        t.remove(i, end - i);
    }
    // Line breaks that removed parameters left at the very start are dropped. Example:
    // "<!--ICON_FILE=a.gif-->\r\n<html>" becomes "<html>".
    qsizetype lead = 0;
    while (lead < t.size() && (t.at(lead) == QLatin1Char('\r') || t.at(lead) == QLatin1Char('\n')))
        ++lead;
    t.remove(0, lead);
    return t;
}

// Holds <!--DESC-->, so descriptions are included, but no site-title marker.
QString clsExportHTML::DefaultTemplate() {
    return QStringLiteral(
        "<!--DESC--><html><head><title>Bookmarks</title><!--HEADER--></head><body><!--INSERT_TREE--></body></html>");
}

void clsExportHTML::Failed(const QString& strFilename, const QString& strReason) {
    // One box per export is enough: the first file that failed names the cause.
    if (!m_failed)
        ReportWriteError(strFilename, strReason);
    m_failed = true;
}

// Written as UTF-8; toUtf8 adds no byte-order mark.
bool clsExportHTML::WriteFile(const QString& strFilename, const QString& strText) {
    return WriteFileBytes(strFilename, strText.toUtf8());
}

bool clsExportHTML::WriteFileBytes(const QString& strFilename, QByteArrayView data) {
    // Once one file failed nothing more is written: the others would not be published anyway.
    if (m_failed)
        return false;
    // A link as target is followed, so that the page behind it is replaced and not the link.
    QString target = strFilename;
    // At most 32 hops, so a cycle of links still ends; the temporary file then goes beside the
    // real page.
    for (int hops = 0; hops < 32 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    QFile file;
    // The name is the target plus ".lkh-" and six hex digits from 24 random bits, e.g.
    // page.html.lkh-03a9f2. NewOnly refuses an existing file. A retry happens only when the open
    // failed because that name exists; any other error stops at once. Up to 100 names are tried.
    for (int attempt = 0; attempt < 100 && !file.isOpen(); ++attempt) {
        file.setFileName(target + QStringLiteral(".lkh-%1").arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6,
                                                                16, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (file.error() != QFileDevice::OpenError || !QFileInfo::exists(file.fileName()))
            break;
    }
    if (!file.isOpen()) {
        Failed(strFilename, WriteFailureReason(file, errno));
        return false;
    }
    // Recorded before writing, so the guard or Publish also deletes a temporary file whose write
    // failed.
    m_staged.push_back({file.fileName(), target});
    // A replaced page keeps its permissions; a new one keeps the temporary file's defaults.
    if (QFileInfo::exists(target))
        file.setPermissions(QFileInfo(target).permissions());
    int errorNumber = 0;
    if (!WriteFully(file, data.data(), data.size(), errorNumber) || !FlushFully(file, errorNumber)) {
        Failed(strFilename, WriteFailureReason(file, errorNumber));
        return false;
    }
    file.close();
    // An error that close reports still counts as a failed write.
    if (file.error() != QFileDevice::NoError) {
        Failed(strFilename, WriteFailureReason(file, 0));
        return false;
    }
    return true;
}

// Runs after Publish too, but Publish has already emptied m_staged by then. Only an export that
// never reached Publish leaves files for this loop.
clsExportHTML::StagedGuard::~StagedGuard() {
    // An export that ended in an exception leaves no half-done files behind.
    for (const Staged& f : self->m_staged)
        QFile::remove(f.strTemp);
    self->m_staged.clear();
}

// The staged files are renamed in the order they were written. Once any write or rename has
// failed, the remaining temporary files are deleted instead. Targets renamed before a failed
// rename stay replaced.
bool clsExportHTML::Publish() {
    std::vector<Staged> staged;
    staged.swap(m_staged);
    for (const Staged& f : staged) {
        if (m_failed) {
            QFile::remove(f.strTemp);
            continue;
        }
        // The temporary file sits in the target's folder, so the rename stays within one file
        // system.
        if (std::rename(QFile::encodeName(f.strTemp).constData(), QFile::encodeName(f.strTarget).constData()) != 0) {
            Failed(f.strTarget, QString::fromLocal8Bit(std::strerror(errno)));
            QFile::remove(f.strTemp);
        }
    }
    return !m_failed;
}

// Resolves a picture parameter against the template's folder, with backslashes turned into
// slashes. It copies the picture into the output folder and returns an <img> tag with the bare
// file name, since the picture sits beside the pages. Any failure to find or read the picture
// gives an empty string.
QString clsExportHTML::IconParameter(const QString& strTemplate, const QString& strName, const QString& strTemplateFile,
                                     const QString& strToFolder) {
    const std::optional<QString> value = TemplateParameter(strTemplate, strName);
    if (!value || value->isEmpty())
        return QString();
    QString relative = *value;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString source = SplitPath(strTemplateFile).strPath + relative;
    if (!FileExists(source))
        return QString();
    // Only the template's own pictures are published: a parameter that leads out of its folder
    // ("../", an absolute path, a link) would copy any readable file beside the pages.
    const QString templateFolder = QFileInfo(strTemplateFile).absoluteDir().canonicalPath();
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // The trailing separator from AddBackslash keeps a sibling folder such as tpl2 from passing as
    // tpl.
    if (templateFolder.isEmpty() || canonicalSource.isEmpty() ||
        !canonicalSource.startsWith(AddBackslash(templateFolder)))
        return QString();
    const QString name = QFileInfo(source).fileName();
    const QString target = AddBackslash(strToFolder) + name;
    // The output may sit beside the template: the picture is there already.
    if (canonicalSource != QFileInfo(target).canonicalFilePath()) {
        QByteArray picture;
        const FileRead read = ReadFileBytes(source, kMaxBookmarkFileSize, picture);
        if (read != FileRead::Ok) {
            // The pages work without the picture; the user learns which file was left out.
            ReportReadError(source, read);
            return QString();
        } else {
            // A failed write still returns the tag, because the failure has set m_failed and
            // Publish then reports it.
            WriteFileBytes(target, picture);
        }
    }
    return QStringLiteral("<img src=\"") + name + QStringLiteral("\" border=0>");
}

// Builds one page: the template text before <!--INSERT_TREE-->, then the tree, then the rest. Each
// folder is a bold line followed by an open <ul>, which onLeave closes. Each bookmark is an
// indented link with its site icon. A <!--DESC--> anywhere turns on descriptions.
bool clsExportHTML::ExportStatic(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath,
                                 const QString& strTemplate) {
    // Cleared so an earlier failed export neither blocks writing nor silences this export's
    // message.
    m_failed = false;
    const StagedGuard guard{this};
    QString t = strTemplate;
    const bool desc = t.contains(kDesc, Qt::CaseInsensitive);
    t.remove(kDesc, Qt::CaseInsensitive);
    // The title is read from the parameter before RemoveTemplateParameters deletes it; the reverse
    // order would always give the German default.
    t.replace(kSiteTitle, siteTitle(t), Qt::CaseInsensitive);
    t = RemoveTemplateParameters(t);
    // A static page gets no script, so the head marker is only removed.
    t.remove(kHeader, Qt::CaseInsensitive);
    const qsizetype at = t.indexOf(kInsertTree, 0, Qt::CaseInsensitive);

    QString page = (at < 0 ? t : t.left(at)) + kCrLf;
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    clsExportWalk walk(db, lngFolder, WalkOptions{true, blnIncludeSubfolders, false});
    walk.onEntry = [&](const WalkItem& e) {
        const bool withDesc = desc && !e.strBeschreibung.isEmpty();
        if (e.blnFolder) {
            page += QStringLiteral("<b>") + spaces(e.intLevel) + EscapeHTML(e.strTitel) + QStringLiteral("</b><br>");
            if (withDesc)
                page += EscapeHTML(e.strBeschreibung) + QStringLiteral("<br>");
            page += QStringLiteral("<ul>") + kCrLf;
        } else {
            page += spaces(e.intLevel) + ExportSiteIconImg(e.strURL) + QStringLiteral("<a href=\"") +
                    EscapeHTML(e.strURL) + QStringLiteral("\">") + EscapeHTML(e.strTitel) + QStringLiteral("</a>");
            if (withDesc)
                page += QStringLiteral("<br>") + EscapeHTML(e.strBeschreibung);
            page += QStringLiteral("<br>") + kCrLf;
        }
    };
    // Runs once for each folder the walk leaves, matching the <ul> opened for that folder.
    walk.onLeave = [&page](const WalkItem&) { page += QStringLiteral("</ul><br>") + kCrLf; };
    walk.Run();
    trans->Commit();
    page += (at < 0 ? QString() : t.mid(at + kInsertTree.size())) + kCrLf;
    WriteFile(strToPath, page);
    return Publish();
}

// Writes the outline page name_tree.ext, the script name_script.js and a frameset at strToPath
// that loads the outline. The icon pictures are staged first. The icons are read and the title is
// filled before the parameters are removed.
bool clsExportHTML::ExportDynamic(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath,
                                  const QString& strTemplate, const QString& strTemplateFile) {
    m_failed = false;
    const StagedGuard guard{this};
    const FileParts target = SplitPath(strToPath);
    QString t = strTemplate;
    const bool desc = t.contains(kDesc, Qt::CaseInsensitive);
    removeFirst(t, kDesc);
    const QString icoFile = IconParameter(t, QStringLiteral("ICON_FILE"), strTemplateFile, target.strPath);
    const QString icoCollapsed = IconParameter(t, QStringLiteral("ICON_COLLAPSED"), strTemplateFile, target.strPath);
    const QString icoExploded = IconParameter(t, QStringLiteral("ICON_EXPLODED"), strTemplateFile, target.strPath);
    insertHeaderScript(t, addressOf(scriptName(target)));
    t.replace(kInsertTree, TreeScriptSingle(), Qt::CaseInsensitive);
    t.replace(kSiteTitle, siteTitle(t), Qt::CaseInsensitive);
    t = RemoveTemplateParameters(t);

    QStringList items;
    bool siteIcons = false;
    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    clsExportWalk walk(db, lngFolder, WalkOptions{true, blnIncludeSubfolders, false});
    walk.onEntry = [&](const WalkItem& e) {
        const QString d = desc && !e.strBeschreibung.isEmpty() ? QStringLiteral(" - ") + e.strBeschreibung : QString();
        // Items are numbered in walk order from 0. Example: the third item could read outline[2] =
        // new item(false, '<a href="…">Title</a>', 1), where the last number is the level.
        const QString head = QStringLiteral("outline[%1] = new item(").arg(items.size());
        if (e.blnFolder)
            items << head + QStringLiteral("true, '") + outlineText(e.strTitel + d) +
                         QStringLiteral("', %1)").arg(e.intLevel);
        else {
            items << head + QStringLiteral("false, '<a href=\"") + outlineText(e.strURL) + QStringLiteral("\">") +
                         outlineText(e.strTitel) + QStringLiteral("</a>") + outlineText(d) +
                         QStringLiteral("', %1)").arg(e.intLevel);
            // The site icon takes the place of the template's bookmark picture.
            const QString icon = ExportSiteIconImg(e.strURL);
            if (!icon.isEmpty()) {
                // items.size() - 1 is the index of the item just added.
                items.last() += QStringLiteral("; outline[%1].icon = '%2'").arg(items.size() - 1).arg(icon);
                siteIcons = true;
            }
        }
    };
    walk.Run();
    trans->Commit();

    const QString treeName = target.strName + QStringLiteral("_tree.") + target.strExt;
    WriteFile(target.strPath + treeName, outlinePage(t, items));
    QString js = TreeJsSingle();
    // This must come before %ICO_CHILD% is replaced, because it matches the quoted placeholder.
    // Afterwards, an item without a site icon falls back to the template's picture.
    if (siteIcons)
        js.replace(QLatin1String("'%ICO_CHILD%'"), QLatin1String("(outline[i].icon || '%ICO_CHILD%')"));
    js.replace(QLatin1String("%ICO_EXPLODED%"), icoExploded);
    js.replace(QLatin1String("%ICO_COLLAPSED%"), icoCollapsed);
    js.replace(QLatin1String("%ICO_CHILD%"), icoFile);
    WriteFile(target.strPath + scriptName(target), js + kCrLf);
    // The frameset's %1% receives the encoded name of the outline page.
    WriteFile(strToPath, FramesetSingle().replace(QLatin1String("%1%"), addressOf(treeName)) + kCrLf);
    return Publish();
}

// Like ExportDynamic, but each folder's bookmarks go to their own content page, name_fol_<id>.ext,
// and a blank page fills the content frame first. Content pages use the template with <base
// target="_blank"> in place of the header marker. Without <!--INSERT_TREE-->, the whole template
// follows their links.
bool clsExportHTML::ExportDynamicMultipleFiles(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath,
                                               const QString& strTemplate, const QString& strTemplateFile) {
    m_failed = false;
    const StagedGuard guard{this};
    const FileParts target = SplitPath(strToPath);

    // The template of the content pages.
    QString c = strTemplate;
    c.replace(kHeader, QStringLiteral("<base target=\"_blank\">"), Qt::CaseInsensitive);
    c.remove(kDesc, Qt::CaseInsensitive);
    c = RemoveTemplateParameters(c);
    const qsizetype at = c.indexOf(kInsertTree, 0, Qt::CaseInsensitive);
    const QString contentHead = at < 0 ? QString() : c.left(at);
    const QString contentTail = at < 0 ? c : c.mid(at + kInsertTree.size());

    // The template of the navigation page.
    QString t = strTemplate;
    const bool desc = t.contains(kDesc, Qt::CaseInsensitive);
    removeFirst(t, kDesc);
    const QString icoCollapsed = IconParameter(t, QStringLiteral("ICON_COLLAPSED"), strTemplateFile, target.strPath);
    const QString icoExploded = IconParameter(t, QStringLiteral("ICON_EXPLODED"), strTemplateFile, target.strPath);
    insertHeaderScript(t, addressOf(scriptName(target)));
    t.replace(kInsertTree, TreeScriptMulti(), Qt::CaseInsensitive);
    // The navigation template may name the export's files through these placeholders, which are
    // filled percent-encoded.
    t.replace(QLatin1String("%DOKUNAME%"), addressOf(target.strName));
    t.replace(QLatin1String("%EXTENSION%"), addressOf(target.strExt));
    t.replace(kSiteTitle, siteTitle(t), Qt::CaseInsensitive);
    t = RemoveTemplateParameters(t);

    QString blank = c;
    blank.remove(kInsertTree, Qt::CaseInsensitive);
    WriteFile(target.strPath + target.strName + QStringLiteral("_blank.") + target.strExt, blank + kCrLf);

    QStringList items;
    QHash<long, QString> folderTitles;
    struct Page {
        long lngFolder = 0;
        QString strFilename;
        QString strText;
    };
    std::optional<Page> page;
    const auto closePage = [&]() {
        if (!page)
            return;
        WriteFile(page->strFilename, page->strText + contentTail + kCrLf);
        page.reset();
    };

    clsDbDatabase* db = MainDb();
    auto trans = db->BeginTrans();
    clsExportWalk walk(db, lngFolder, WalkOptions{true, blnIncludeSubfolders, false});
    walk.onEntry = [&](const WalkItem& e) {
        const QString d = desc && !e.strBeschreibung.isEmpty() ? QStringLiteral(" - ") + e.strBeschreibung : QString();
        if (e.blnFolder) {
            folderTitles.insert(e.lngId, e.strTitel);
            // The last item argument is the folder's id when it holds a bookmark directly,
            // matching the id in that folder's content-page name, or 0 otherwise. Example: folder
            // 42 of links.html has its page at links_fol_42.html.
            const bool hasBookmarks =
                db->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Parent=? AND Ordner=0 LIMIT 1"),
                           {qlonglong(e.lngId)})
                    .isValid();
            items << QStringLiteral("outline[%1] = new item(true, '").arg(items.size()) + outlineText(e.strTitel + d) +
                         QStringLiteral("', %1, %2)").arg(e.intLevel).arg(hasBookmarks ? e.lngId : 0);
            return;
        }
        // A page is opened whenever a bookmark's parent differs from the open page's folder, and
        // the previous page is written first.
        if (!page || page->lngFolder != e.lngParent) {
            closePage();
            // Folder titles are escaped like every other title, so that a title cannot put markup into the page.
            const QString title = e.lngParent == lngFolder ? QString() : EscapeHTML(folderTitles.value(e.lngParent));
            QString head = contentHead;
            head.replace(kSiteTitle, title, Qt::CaseInsensitive);
            page = Page{e.lngParent,
                        target.strPath + target.strName + QStringLiteral("_fol_%1.").arg(e.lngParent) + target.strExt,
                        head + kCrLf};
        }
        page->strText += spaces(e.intLevel) + ExportSiteIconImg(e.strURL) + QStringLiteral("<a href=\"") +
                         EscapeHTML(e.strURL) + QStringLiteral("\">") + EscapeHTML(e.strTitel) +
                         QStringLiteral("</a>") + EscapeHTML(d) + QStringLiteral("<br>") + kCrLf;
    };
    walk.onLeave = [&](const WalkItem& e) {
        if (page && page->lngFolder == e.lngId)
            closePage();
    };
    walk.Run();
    // Writes any page still open when the walk ends.
    closePage();
    trans->Commit();

    const QString treeName = target.strName + QStringLiteral("_tree.") + target.strExt;
    WriteFile(target.strPath + treeName, outlinePage(t, items));
    QString js = TreeJsMulti();
    js.replace(QLatin1String("%ICO_EXPLODED%"), icoExploded);
    js.replace(QLatin1String("%ICO_COLLAPSED%"), icoCollapsed);
    // Unlike in the navigation page, the name goes into the script unencoded.
    js.replace(QLatin1String("%DOKUNAME%"), target.strName);
    WriteFile(target.strPath + scriptName(target), js + kCrLf);
    QString frames = FramesetMulti();
    frames.replace(QLatin1String("%1%"), addressOf(treeName));
    // The frameset's blank frame gets the name of the empty content page written above.
    frames.replace(QLatin1String("%BLANKFRAME%"),
                   addressOf(target.strName + QStringLiteral("_blank.") + target.strExt));
    WriteFile(strToPath, frames + kCrLf);
    return Publish();
}
