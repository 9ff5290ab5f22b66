// Site icons in the HTML export: a bookmark whose host has an icon in the cache shows it as a
// data: picture in each of the three outputs; the others are written as before.

#include "../ExchangeTest.h"

#include "exchange/clsExport.h"
#include "net/clsSiteIcons.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

class SiteIconExportTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // Each test gets its own icon cache folder inside its temp area, so the only icons the
        // export can find are the ones storeIcon puts there.
        clsSiteIcons::setCacheDir(tempPath(QStringLiteral("icons")));
    }
    void TearDown() override {
        // Undone before the base teardown, in reverse order of SetUp, so no later test sees this
        // cache folder.
        clsSiteIcons::setCacheDir(QString());
        ExchangeTest::TearDown();
    }
    // Builds a 32x32 solid red PNG in memory and records it under key with BeginFetch followed by
    // FinishFetch. An ASSERT here only leaves this helper; the failure is still recorded for the
    // test.
    static void storeIcon(const QString& key) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(qRgb(255, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ASSERT_TRUE(clsSiteIcons::BeginFetch(key));
        ASSERT_TRUE(clsSiteIcons::FinishFetch(key, 200, png, false));
    }
    // Writes a minimal template with the INSERT_TREE marker and exports folder x with the given
    // type into its own folder. It then joins every file there in name order, so a multi-file
    // output compares as one string. A distinct name per call keeps runs from mixing.
    QString exportAll(int type, const QString& name) {
        const QString templ = tempPath(QStringLiteral("vorlage.htm"));
        writeAll(templ, QByteArray("<html><head></head><body><!--INSERT_TREE--></body></html>"));
        const QString out = tempPath(name);
        QDir().mkpath(out);
        EXPECT_TRUE(cExport->HTML(type, x, true, out + QStringLiteral("/liste.htm"), QString(), templ));
        QString all;
        for (const QString& file : QDir(out).entryList(QDir::Files, QDir::Name))
            all += QString::fromUtf8(readAll(out + QLatin1Char('/') + file));
        return all;
    }
    // Folder id that exportAll exports; the test sets it before the first export.
    long x = 0;
};

TEST_F(SiteIconExportTest, IconsInEveryOutputOnlyWhereCached) {
    x = folder(1, QStringLiteral("X"));
    bookmark(x, QStringLiteral("Rot"), QStringLiteral("http://red.example/a"));
    bookmark(x, QStringLiteral("Ohne"), QStringLiteral("http://plain.example/"));

    // Without icons, the outputs are what they always were.
    const QString before[] = {exportAll(1, QStringLiteral("s0")), exportAll(2, QStringLiteral("d0")),
                              exportAll(3, QStringLiteral("m0"))};
    for (const QString& out : before)
        EXPECT_FALSE(out.contains(QStringLiteral("data:image/png"))) << out.toStdString();
    // before[1] is the type 2 output; before any icon is stored, its script has no icon property.
    EXPECT_FALSE(before[1].contains(QStringLiteral("outline[i].icon")));

    storeIcon(QStringLiteral("red.example"));
    // The expected tag asks DataURI for size 16 although the stored image is 32x32, so the export
    // must request 16 as well.
    const QString img = QStringLiteral("<img src=\"") + clsSiteIcons::DataURI(QStringLiteral("red.example"), 16) +
                        QStringLiteral("\" width=16 height=16 border=0 alt=\"\"> ");
    const QString staticPage = exportAll(1, QStringLiteral("s1"));
    EXPECT_TRUE(staticPage.contains(img + QStringLiteral("<a href=\"http://red.example/a\">Rot</a>")));
    EXPECT_EQ(staticPage.count(QStringLiteral("data:image/png")), 1) << "the plain host gets nothing";
    // The other lines are unchanged.
    QString withoutIcon = staticPage;
    // Once the one tag is removed, the page must match the icon-free export exactly, so the icon
    // is its only change.
    withoutIcon.remove(img);
    EXPECT_EQ(withoutIcon, before[0]);

    const QString outline = exportAll(2, QStringLiteral("d1"));
    // In the type 2 output the tag sits inside a quoted script string as an .icon value, not
    // directly in the markup.
    EXPECT_TRUE(outline.contains(QStringLiteral(".icon = '") + img + QStringLiteral("'")))
        << outline.toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("(outline[i].icon || '")))
        << "the script shows the site icon in place of the template's picture";

    const QString pages = exportAll(3, QStringLiteral("m1"));
    EXPECT_TRUE(pages.contains(img + QStringLiteral("<a href=\"http://red.example/a\">Rot</a>")));
    // Type 3 writes several files; across all of them only the red.example bookmark gets a
    // picture.
    EXPECT_EQ(pages.count(QStringLiteral("data:image/png")), 1);
}

} // namespace
