/*
 * Finds browser programs on the PATH for the three slots, and names a program after the desktop
 * entry that starts it. Desktop entries are read from the XDG applications folders in precedence
 * order. Only the [Desktop Entry] group of each file is parsed. The result is cached until the
 * folder list or one of the folders' modification times changes. BrowserProgramName first matches
 * entries whose Exec resolves to the same canonical file, then entries with the same file name,
 * and otherwise returns the bare file name. BrowserSlotName adds the lookup in the settings and
 * the "Browser N" fallback.
 */
#include "core/modBrowserDefaults.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <optional>

namespace {
// Each group fills at most one slot, with the first of its names that is installed. The last
// group lists browsers a Linux desktop commonly has, for the third slot.
const QList<QStringList> kGroups = {
    {QStringLiteral("firefox"), QStringLiteral("firefox-esr")},
    {QStringLiteral("chromium"), QStringLiteral("chromium-browser")},
    {QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome"), QStringLiteral("brave-browser"),
     QStringLiteral("vivaldi-stable"), QStringLiteral("vivaldi"), QStringLiteral("opera"),
     QStringLiteral("microsoft-edge-stable"), QStringLiteral("epiphany-browser"), QStringLiteral("epiphany"),
     QStringLiteral("falkon"), QStringLiteral("konqueror"), QStringLiteral("midori")},
};
} // namespace

QStringList FindInstalledBrowsers() {
    QStringList found;
    for (const QStringList& group : kGroups)
        for (const QString& name : group) {
            // findExecutable searches the PATH and gives an empty string when no file of that name
            // is found there.
            const QString path = QStandardPaths::findExecutable(name);
            if (!path.isEmpty()) {
                found << path;
                // Leaving the group at its first hit keeps one path per group, so the list never
                // holds more than three. It also has no gaps: if only the second name of the first
                // group and some name of the third group are installed, the result holds those two
                // paths at positions one and two.
                break;
            }
        }
    return found;
}

namespace {
// One usable entry: the name to show (German where the entry has one) and the program its Exec
// line starts.
struct DesktopEntry {
    QString strName;
    QString strExec; // the program the entry starts, as its Exec names it
};

// The key's value in the [Desktop Entry] group, with the escapes the format allows.
QString Unescape(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash followed by s, n or t becomes a space, a line feed or a tab; any other
        // character after it stands for itself, so a doubled backslash gives one. A backslash at
        // the very end is kept. For example, "A\sB" becomes "A B".
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            out += n == QLatin1Char('s')   ? QStringLiteral(" ")
                   : n == QLatin1Char('n') ? QStringLiteral("\n")
                   : n == QLatin1Char('t') ? QStringLiteral("\t")
                                           : QString(n);
        } else {
            out += c;
        }
    }
    return out;
}

// The first word of an Exec line: the program, quoted or not; "env NAME=value …" is looked through.
QString ExecProgram(const QString& exec) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote also starts a word, so "" still yields an empty word. Inside quotes
            // a backslash takes the next character literally, and spaces do not split the word.
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    qsizetype i = 0;
    // fileName() makes both a bare env and a path ending in /env count. Example: env FOO=1
    // "/opt/my browser/run" %u splits into four words, and skipping env and FOO=1 leaves /opt/my
    // browser/run.
    if (i < words.size() && QFileInfo(words.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && words.at(i).contains(QLatin1Char('=')))
            ++i;
    }
    // Empty when the Exec line is blank or holds nothing but env and assignments.
    return i < words.size() ? words.at(i) : QString();
}

std::optional<DesktopEntry> ReadDesktopEntry(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inGroup = false;
    QString name, nameDe, nameDeDe, exec, type;
    bool hidden = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Every group header switches the state, so keys in later groups, such as action
            // groups, are skipped even when they carry Name or Exec.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' and lines whose key would be empty. A key repeated inside the
        // group overwrites its earlier value.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = Unescape(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Name"))
            name = value;
        else if (key == QLatin1String("Name[de]"))
            nameDe = value;
        else if (key == QLatin1String("Name[de_DE]"))
            nameDeDe = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    // A hidden entry counts as deleted.
    if (hidden || type != QLatin1String("Application") || exec.isEmpty())
        return std::nullopt;
    // The shown name prefers Name[de_DE], then Name[de], then Name; an entry with none of them is
    // dropped.
    const QString shown = !nameDeDe.isEmpty() ? nameDeDe : !nameDe.isEmpty() ? nameDe : name;
    if (shown.isEmpty())
        return std::nullopt;
    return DesktopEntry{shown, ExecProgram(exec)};
}

// The applications folders in the order the desktop reads them: the user's own first.
QStringList ApplicationFolders() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders;
    // XDG_DATA_HOME (default ~/.local/share) comes first, then each XDG_DATA_DIRS entry in order;
    // empty parts of the colon list are skipped.
    for (const QString& d : QStringList{home} + dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << QDir(d).filePath(QStringLiteral("applications"));
    // removeDuplicates keeps the first occurrence, so a folder listed twice keeps its earlier
    // rank.
    folders.removeDuplicates();
    return folders;
}

QList<DesktopEntry> ReadEntries(const QStringList& folders) {
    QList<DesktopEntry> entries;
    QSet<QString> ids;
    for (const QString& folder : folders) {
        const QString root = QDir(folder).absolutePath();
        QStringList files;
        // The search descends into subfolders, so an entry under applications/sub/ is found with
        // the id "sub/name.desktop".
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // Sorting gives a fixed reading order within a folder, which decides which of two entries
        // naming the same program BrowserProgramName meets first.
        files.sort();
        for (const QString& file : std::as_const(files)) {
            // The same file name further down the list is hidden by the first one.
            const QString id = QDir(root).relativeFilePath(file);
            if (ids.contains(id))
                continue;
            // The id is recorded before the file is parsed. A user's entry that is hidden or
            // unusable therefore still masks a system entry with the same id, so neither one
            // appears.
            ids.insert(id);
            if (auto e = ReadDesktopEntry(file))
                entries << *e;
        }
    }
    return entries;
}

// The entries are read again only when the folders or their contents changed.
const QList<DesktopEntry>& Entries() {
    // The cache lives across calls. The stamp joins the folder list with each folder's own
    // modification time in milliseconds, and any difference triggers a full reread.
    static QString stamp;
    static QList<DesktopEntry> entries;
    const QStringList folders = ApplicationFolders();
    QString now = folders.join(QLatin1Char(':'));
    for (const QString& f : folders)
        now += QLatin1Char('|') + QString::number(QFileInfo(f).lastModified().toMSecsSinceEpoch());
    if (now != stamp) {
        entries = ReadEntries(folders);
        stamp = now;
    }
    return entries;
}

QString ResolvedProgram(const QString& program) {
    if (program.isEmpty())
        return QString();
    // A program holding a '/' is taken as a path, otherwise it is looked up on the PATH; a name
    // not found gives "".
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path resolves symbolic links, so a link on the PATH and its target compare
    // equal. When the file does not exist, the canonical path is empty and the cleaned path is
    // used instead.
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

QString BrowserProgramName(const QString& strProgram) {
    const QString program = strProgram.trimmed();
    if (program.isEmpty())
        return QString();
    const QString resolved = ResolvedProgram(program);
    // The fallback name comes from the text as given, not from its resolved form, so "/usr/bin/x"
    // yields "x" even when x is a link to another file.
    const QString base = QFileInfo(program).fileName();
    const QList<DesktopEntry>& entries = Entries();
    // The entry that starts this very file wins; one that starts a program of the same name
    // from elsewhere on the PATH comes next.
    if (!resolved.isEmpty())
        for (const DesktopEntry& e : entries)
            if (ResolvedProgram(e.strExec) == resolved)
                return e.strName;
    for (const DesktopEntry& e : entries)
        if (QFileInfo(e.strExec).fileName() == base)
            return e.strName;
    return base;
}

QString BrowserSlotName(int intSlot, const QString& strProgram) {
    const QString name = BrowserProgramName(strProgram);
    // An empty or blank program gives "Browser N": BrowserSlotName(2, "") returns "Browser 2".
    return name.isEmpty() ? QStringLiteral("Browser %1").arg(intSlot) : name;
}

QString BrowserSlotName(int intSlot) {
    QString program;
    // Only slots 1 to 3 read a setting. Any other number, or a call made before cSettings exists,
    // leaves the program empty and so gives "Browser N".
    if (cSettings) {
        if (intSlot == 1)
            program = cSettings->strInstallierteInternetExplorer();
        else if (intSlot == 2)
            program = cSettings->strInstallierteNetscape();
        else if (intSlot == 3)
            program = cSettings->strInstallierteOpera();
    }
    return BrowserSlotName(intSlot, program);
}
