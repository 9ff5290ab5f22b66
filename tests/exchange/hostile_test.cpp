// Input that is not what it claims to be: devices and pipes where a file is expected, links out
// of the chosen folder, paths out of the template's folder, names that are not UTF-8.

#include "ExchangeTest.h"

#include "exchange/clsExport.h"
#include "exchange/clsImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using HostileInputTest = ExchangeTest;

namespace {
QByteArray shortcut(const QByteArray& url) {
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool link(const QString& target, const QString& path) {
    return QFile::link(target, path);
}
} // namespace

// A named pipe would block the reader for ever, a device would never end: only regular files
// are read, each up to its limit, and every file left out is named.
TEST_F(HostileInputTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    const QString fav = tempPath(QStringLiteral("fav"));
    ASSERT_TRUE(writeAll(fav + QStringLiteral("/Gut.url"), shortcut("https://gut.example/")));
    ASSERT_TRUE(makeFifo(fav + QStringLiteral("/Rohr.url")));
    ASSERT_TRUE(writeAll(fav + QStringLiteral("/Riesig.url"), shortcut(QByteArray(70 * 1024, 'x'))));
    const long target = folder(1, QStringLiteral("fav"));
    prompts().clear();
    ASSERT_TRUE(cImport->InternetExplorer(fav, target, true, false));
    EXPECT_EQ(tree(target), QStringLiteral("Gut <https://gut.example/>\n"));
    ASSERT_EQ(prompts().texts().size(), 1);
    const QString skipped = prompts().texts().first();
    EXPECT_TRUE(skipped.contains(QStringLiteral("Rohr.url\" ist keine gewöhnliche Datei"))) << skipped.toStdString();
    EXPECT_TRUE(skipped.contains(QStringLiteral("Riesig.url\" ist größer als 64 KB"))) << skipped.toStdString();

    // Bookmark files: a device, a pipe and a file above 50 MB (sparse, so it costs no disk).
    const QString pipe = tempPath(QStringLiteral("rohr.html"));
    ASSERT_TRUE(makeFifo(pipe));
    const QString huge = tempPath(QStringLiteral("riesig.html"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n");
        ASSERT_TRUE(f.resize(51LL * 1024 * 1024));
    }
    struct Row {
        const char* name;
        QString file;
        QString message;
    };
    const Row rows[] = {
        {"device", QStringLiteral("/dev/zero"),
         QStringLiteral("Die Datei \"/dev/zero\" ist keine gewöhnliche Datei und wurde übersprungen.")},
        {"pipe", pipe,
         QStringLiteral("Die Datei \"%1\" ist keine gewöhnliche Datei und wurde übersprungen.").arg(pipe)},
        {"too large", huge, QStringLiteral("Die Datei \"%1\" ist größer als 50 MB und wurde übersprungen.").arg(huge)},
    };
    const QString before = dump();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        prompts().clear();
        EXPECT_FALSE(cImport->Netscape(r.file, target, 0, false, false));
        EXPECT_FALSE(cImport->Opera(r.file, target, 0, false));
        EXPECT_FALSE(cImport->HTML(r.file, target, QString()));
        EXPECT_EQ(prompts().texts(), (QStringList{r.message, r.message, r.message}));
    }
    EXPECT_EQ(dump(), before);

    // The command-line tool says the same and fails.
    const CliResult cli = RunLkh({QStringLiteral("import"), QStringLiteral("netscape"), storePath(),
                                  QStringLiteral("/dev/zero"), QStringLiteral("--to"), QString::number(target)});
    EXPECT_NE(cli.exitCode, 0);
    EXPECT_TRUE(cli.err.contains(QStringLiteral("keine gewöhnliche Datei"))) << cli.err.toStdString();
}

// Links are followed only while they stay inside the chosen folder.
TEST_F(HostileInputTest, FavoritesStayInsideTheChosenFolder) {
    const QString outside = tempPath(QStringLiteral("draussen"));
    ASSERT_TRUE(writeAll(outside + QStringLiteral("/Geheim.url"), shortcut("https://geheim.example/")));
    const QString fav = tempPath(QStringLiteral("fav"));
    ASSERT_TRUE(writeAll(fav + QStringLiteral("/Sub/Innen.url"), shortcut("https://innen.example/")));
    ASSERT_TRUE(link(outside, fav + QStringLiteral("/Hinaus")));
    ASSERT_TRUE(link(QStringLiteral("/etc"), fav + QStringLiteral("/etc")));
    ASSERT_TRUE(link(outside + QStringLiteral("/Geheim.url"), fav + QStringLiteral("/Geheim.url")));
    ASSERT_TRUE(link(QStringLiteral("/dev/zero"), fav + QStringLiteral("/Null.url")));
    ASSERT_TRUE(link(fav + QStringLiteral("/Sub"), fav + QStringLiteral("/Sub/Wieder")));
    ASSERT_TRUE(link(fav + QStringLiteral("/Sub"), fav + QStringLiteral("/Auch Sub")));
    const long target = folder(1, QStringLiteral("fav"));
    prompts().clear();
    ASSERT_TRUE(cImport->InternetExplorer(fav, target, true, false));
    // The link to a folder inside is followed once; the loop back into it ends there.
    const QString t = tree(target);
    EXPECT_FALSE(t.contains(QStringLiteral("geheim"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("[etc]"))) << t.toStdString();
    EXPECT_EQ(count(QStringLiteral("URL='https://innen.example/'")), 1) << t.toStdString();
    ASSERT_EQ(prompts().texts().size(), 1);
    for (const char* name : {"/Hinaus", "/etc", "/Geheim.url", "/Null.url"})
        EXPECT_TRUE(prompts().texts().first().contains(fav + QLatin1String(name) +
                                                       QStringLiteral(" (verweist aus dem gewählten Ordner hinaus)")))
            << name << prompts().texts().first().toStdString();
}

// Names written by the Windows program onto a shared disk are Windows-1252.
TEST_F(HostileInputTest, NamesThatAreNotUtf8AreReadAsWindows1252) {
    const QByteArray fav = QFile::encodeName(tempPath(QStringLiteral("fav")));
    ASSERT_EQ(::mkdir(fav.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((fav + "/Ordner \xE4").constData(), 0700), 0);
    const auto write = [](const QByteArray& path, const QByteArray& data) {
        FILE* f = ::fopen(path.constData(), "wb");
        if (!f)
            return false;
        const bool ok = ::fwrite(data.constData(), 1, size_t(data.size()), f) == size_t(data.size());
        return ::fclose(f) == 0 && ok;
    };
    ASSERT_TRUE(write(fav + "/Gr\xFC\xDF"
                            "e.url",
                      shortcut("https://gruesse.example/")));
    ASSERT_TRUE(write(fav + "/Ordner \xE4/K\xF6ln.url", shortcut("https://koeln.example/")));
    ASSERT_TRUE(write(fav + "/Gr\xC3\xBC\xC3\x9F"
                            "e UTF-8.url",
                      shortcut("https://utf8.example/")));
    const long target = folder(1, QStringLiteral("fav"));
    prompts().clear();
    ASSERT_TRUE(cImport->InternetExplorer(QFile::decodeName(fav), target, true, false));
    EXPECT_EQ(tree(target), QStringLiteral("[Ordner ä]\n"
                                           "  Köln <https://koeln.example/>\n"
                                           "Grüße <https://gruesse.example/>\n"
                                           "Grüße UTF-8 <https://utf8.example/>\n"));
    EXPECT_TRUE(prompts().texts().isEmpty());
    // The temporary folder cannot remove names it cannot decode.
    for (const QByteArray& file : {fav + "/Gr\xFC\xDF"
                                         "e.url",
                                   fav + "/Ordner \xE4/K\xF6ln.url"})
        ::unlink(file.constData());
    ::rmdir((fav + "/Ordner \xE4").constData());
}

// A picture parameter names a file of the template's own folder, nothing else.
TEST_F(HostileInputTest, TemplatePicturesComeFromTheTemplateFolderOnly) {
    const long x = folder(1, QStringLiteral("X"));
    bookmark(folder(x, QStringLiteral("F")), QStringLiteral("A"), QStringLiteral("http://a/"));
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("geheim.txt")), "GEHEIM"));
    ASSERT_TRUE(writeAll(tempPath(QStringLiteral("vorlage/bilder/auf.png")), "AUF"));
    const QString templ = tempPath(QStringLiteral("vorlage/t.htm"));
    ASSERT_TRUE(writeAll(templ, "<!--ICON_COLLAPSED=\"..\\geheim.txt\"-->\r\n"
                                "<!--ICON_EXPLODED=\"bilder/auf.png\"-->\r\n"
                                "<!--ICON_FILE=\"/etc/passwd\"-->\r\n"
                                "<html><head></head><body><!--INSERT_TREE--></body></html>\r\n"));
    const QString out = tempPath(QStringLiteral("out"));
    QDir().mkpath(out);
    prompts().clear();
    ASSERT_TRUE(cExport->HTML(2, x, true, out + QStringLiteral("/index.html"), QString(), templ));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/geheim.txt")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/passwd")));
    EXPECT_EQ(readAll(out + QStringLiteral("/auf.png")), QByteArray("AUF"));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join(QLatin1Char('\n')).toStdString();

    // A picture that is a pipe is left out and named; the export itself goes on.
    ASSERT_TRUE(makeFifo(tempPath(QStringLiteral("vorlage/rohr.png"))));
    ASSERT_TRUE(writeAll(templ, "<!--ICON_COLLAPSED=\"rohr.png\"-->\r\n"
                                "<html><head></head><body><!--INSERT_TREE--></body></html>\r\n"));
    prompts().clear();
    EXPECT_TRUE(cExport->HTML(2, x, true, out + QStringLiteral("/index.html"), QString(), templ));
    EXPECT_EQ(prompts().texts(),
              QStringList{QStringLiteral("Die Datei \"%1\" ist keine gewöhnliche Datei und wurde übersprungen.")
                              .arg(tempPath(QStringLiteral("vorlage/rohr.png")))});
}
