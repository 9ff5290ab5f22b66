#include "desktop/clsBrowserPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtEndian>
#include <lz4.h>

namespace {
bool NameIsFirefox(const QString& name) {
    static const QStringList kNames = {QStringLiteral("firefox"), QStringLiteral("iceweasel"),
                                       QStringLiteral("librewolf"), QStringLiteral("waterfox"),
                                       QStringLiteral("icecat"), QStringLiteral("floorp")};
    for (const QString& n : kNames)
        if (name.contains(n, Qt::CaseInsensitive))
            return true;
    return false;
}

bool NameIsChromium(const QString& name) {
    static const QStringList kNames = {QStringLiteral("chrom"), QStringLiteral("brave"), QStringLiteral("vivaldi"),
                                       QStringLiteral("edge"), QStringLiteral("opera")};
    for (const QString& n : kNames)
        if (name.contains(n, Qt::CaseInsensitive))
            return true;
    return false;
}

BrowserFamily FamilyOfName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (NameIsFirefox(name))
        return BrowserFamily::Firefox;
    if (NameIsChromium(name))
        return BrowserFamily::Chromium;
    return BrowserFamily::Unknown;
}

// The text of a JSON value that may be missing.
QString Text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// A 1-based index as the session file keeps it, turned into a valid 0-based one (-1: none).
int Index(const QJsonObject& o, const char* key, qsizetype count) {
    if (count <= 0)
        return -1;
    const int i = o.value(QLatin1String(key)).toInt(int(count)) - 1;
    return i < 0 || i >= count ? int(count) - 1 : i;
}
} // namespace

QStringList LauncherTargets(const QString& strScript) {
    QFile f(strScript);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(2);
    if (head != "#!")
        return {};
    // Launcher scripts are small; a large file is something else.
    const QString text = QString::fromUtf8(head + f.read(256 * 1024));
    QHash<QString, QString> vars;
    static const QRegularExpression kAssign(QStringLiteral("^\\s*(?:export\\s+)?([A-Za-z_][A-Za-z0-9_]*)=(\\S*)\\s*$"));
    static const QRegularExpression kVar(QStringLiteral("\\$\\{?([A-Za-z_][A-Za-z0-9_]*)\\}?"));
    static const QRegularExpression kExec(QStringLiteral("(?:^|[;&|]\\s*|\\s)exec\\s+(\\S+)"));
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        auto unquote = [](QString w) {
            w.remove(QLatin1Char('"'));
            w.remove(QLatin1Char('\''));
            return w;
        };
        auto expand = [&](QString w) {
            for (int round = 0; round < 4 && w.contains(QLatin1Char('$')); ++round) {
                QString next;
                qsizetype last = 0;
                auto it = kVar.globalMatch(w);
                while (it.hasNext()) {
                    const auto m = it.next();
                    next += w.mid(last, m.capturedStart() - last);
                    next += vars.value(m.captured(1), m.captured(0));
                    last = m.capturedEnd();
                }
                next += w.mid(last);
                if (next == w)
                    break;
                w = next;
            }
            return w;
        };
        const auto assign = kAssign.match(line);
        if (assign.hasMatch()) {
            vars.insert(assign.captured(1), expand(unquote(assign.captured(2))));
            continue;
        }
        const auto exec = kExec.match(line);
        if (!exec.hasMatch())
            continue;
        const QString word = expand(unquote(exec.captured(1)));
        if (word.isEmpty() || word.contains(QLatin1Char('$')) || word.startsWith(QLatin1Char('-')))
            continue;
        // "exec python3 app.py" runs an interpreter, which says nothing about the browser.
        static const QRegularExpression kInterpreter(
            QStringLiteral("^(sh|bash|dash|zsh|env|nice|nohup|python[0-9.]*|perl|ruby|node|java)$"));
        if (kInterpreter.match(QFileInfo(word).fileName()).hasMatch())
            continue;
        const QString path = word.contains(QLatin1Char('/')) ? word : QStandardPaths::findExecutable(word);
        const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && !out.contains(canonical))
            out << canonical;
    }
    return out;
}

BrowserFamily FamilyOfProgram(const QString& strProgram) {
    BrowserFamily family = FamilyOfName(strProgram);
    if (family != BrowserFamily::Unknown)
        return family;
    family = FamilyOfName(QFileInfo(strProgram).canonicalFilePath());
    if (family != BrowserFamily::Unknown)
        return family;
    for (const QString& target : LauncherTargets(strProgram)) {
        family = FamilyOfName(target);
        if (family != BrowserFamily::Unknown)
            return family;
    }
    return BrowserFamily::Unknown;
}

QByteArray DecodeMozLz4(const QByteArray& data, bool* ok) {
    static const QByteArray kMagic("mozLz40\0", 8);
    *ok = false;
    if (data.size() < 12 || !data.startsWith(kMagic))
        return {};
    const quint32 size = qFromLittleEndian<quint32>(data.constData() + 8);
    // A session of a few hundred tabs is a few megabytes; a larger size is a damaged header.
    if (size == 0 || size > 256u * 1024 * 1024)
        return {};
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int n = LZ4_decompress_safe(data.constData() + 12, out.data(), int(data.size() - 12), int(size));
    if (n < 0)
        return {};
    out.truncate(n);
    *ok = true;
    return out;
}

BrowserPage PageOfFirefoxSession(const QByteArray& json) {
    BrowserPage page;
    const QJsonObject session = QJsonDocument::fromJson(json).object();
    const QJsonArray windows = session.value(QLatin1String("windows")).toArray();
    const int w = Index(session, "selectedWindow", windows.size());
    if (w < 0)
        return page;
    const QJsonObject window = windows.at(w).toObject();
    const QJsonArray tabs = window.value(QLatin1String("tabs")).toArray();
    const int t = Index(window, "selected", tabs.size());
    if (t < 0)
        return page;
    const QJsonObject tab = tabs.at(t).toObject();
    const QJsonArray entries = tab.value(QLatin1String("entries")).toArray();
    const int e = Index(tab, "index", entries.size());
    if (e < 0)
        return page;
    const QJsonObject entry = entries.at(e).toObject();
    page.strURL = Text(entry, "url");
    page.strTitle = Text(entry, "title");
    return page;
}

BrowserPage ReadFirefoxSessionFile(const QString& strPath) {
    QFile f(strPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const QByteArray json = DecodeMozLz4(f.readAll(), &ok);
    return ok ? PageOfFirefoxSession(json) : BrowserPage{};
}

QString FirefoxDefaultProfile(const QString& strFirefoxDir) {
    const QString ini = QDir(strFirefoxDir).filePath(QStringLiteral("profiles.ini"));
    if (!QFileInfo::exists(ini))
        return QString();
    QSettings profiles(ini, QSettings::IniFormat);
    auto resolve = [&](const QString& path, bool relative) {
        if (path.isEmpty())
            return QString();
        return relative ? QDir(strFirefoxDir).filePath(path) : path;
    };
    QString marked;
    QString first;
    for (const QString& group : profiles.childGroups()) {
        profiles.beginGroup(group);
        if (group.startsWith(QLatin1String("Install"))) {
            // The installation's own profile; its path is relative to the profile directory.
            const QString path = profiles.value(QStringLiteral("Default")).toString();
            profiles.endGroup();
            if (!path.isEmpty())
                return resolve(path, !path.startsWith(QLatin1Char('/')));
            continue;
        }
        if (group.startsWith(QLatin1String("Profile"))) {
            const QString path = resolve(profiles.value(QStringLiteral("Path")).toString(),
                                         profiles.value(QStringLiteral("IsRelative"), 1).toInt() != 0);
            if (first.isEmpty())
                first = path;
            if (marked.isEmpty() && profiles.value(QStringLiteral("Default")).toInt() == 1)
                marked = path;
        }
        profiles.endGroup();
    }
    return marked.isEmpty() ? first : marked;
}

QString FirefoxSessionFile(const QString& strProfileDir) {
    return QDir(strProfileDir).filePath(QStringLiteral("sessionstore-backups/recovery.jsonlz4"));
}

QString ProfileOfCommandLine(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if ((a == QLatin1String("--profile") || a == QLatin1String("-profile")) && i + 1 < args.size())
            return args.at(i + 1);
        if (a.startsWith(QLatin1String("--profile=")))
            return a.mid(10);
    }
    return QString();
}

BrowserPage PageOfChromiumTargets(const QByteArray& json) {
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonObject target = v.toObject();
        if (Text(target, "type") == QLatin1String("page"))
            return {Text(target, "url"), Text(target, "title")};
    }
    return {};
}

int DebugPortOfCommandLine(const QStringList& args) {
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--remote-debugging-port="))) {
            const int port = a.mid(24).toInt();
            return port > 0 && port < 65536 ? port : 0;
        }
    }
    return 0;
}

BrowserPage ReadChromiumDebugPage(int port) {
    if (port <= 0)
        return {};
    // Only the loopback endpoint: the list names every open page of the user.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(1000))
        return {};
    socket.write("GET /json/list HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (reply.size() < 4 * 1024 * 1024 && socket.waitForReadyRead(2000))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype body = reply.indexOf("\r\n\r\n");
    if (body < 0 || !reply.startsWith("HTTP/1.") || reply.mid(9, 3) != "200")
        return {};
    return PageOfChromiumTargets(reply.mid(body + 4));
}

QString WindowInfoReply(const BrowserPage& page) {
    if (page.strURL.isEmpty())
        return QString();
    return QLatin1Char('"') + page.strURL + QStringLiteral("\",\"") + page.strTitle + QLatin1Char('"');
}
