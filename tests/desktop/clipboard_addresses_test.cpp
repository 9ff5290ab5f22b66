/*
 * Checks ClipboardAdditions, which turns a copied text into bookmarks to add, each using its
 * address as both URL and title. One table of texts fixes which lines count as addresses and which
 * are dropped. A second test fixes the caps on how many additions and how much text are taken.
 */
#include "LkhTest.h"

#include "desktop/modClipboardAddresses.h"

namespace {

TEST(ClipboardAddresses, CopiedTextBecomesOneBookmarkPerAddressLine) {
    const QString panelURL = QStringLiteral("http://panel.example/");
    const QString panelTitle = QStringLiteral("Panel");
    struct Row {
        const char* name;
        QString text;
        QStringList expected;
    } rows[] = {
        {"three lines, two addresses (CR LF)",
         QStringLiteral("http://a.example/\r\nkein Link\r\nhttp://b.example/"),
         {QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}},
        {"three lines, two addresses (LF)", QStringLiteral("https://a.example/\nkein Link\nftp://b.example/f\n"),
         {QStringLiteral("https://a.example/"), QStringLiteral("ftp://b.example/f")}},
        {"upper-case WWW.", QStringLiteral("WWW.Example.org"), {QStringLiteral("WWW.Example.org")}},
        {"blanks around the address", QStringLiteral("  http://c.example/\t"), {QStringLiteral("http://c.example/")}},
        {"https", QStringLiteral("HTTPS://d.example/"), {QStringLiteral("HTTPS://d.example/")}},
        {"plain text", QStringLiteral("Guten Tag"), {}},
        {"address inside a sentence", QStringLiteral("siehe http://e.example/"), {}},
        {"the panel's address", panelURL, {}},
        {"the panel's title", panelTitle, {}},
        {"empty", QString(), {}},
    };
    for (const Row& r : rows) {
        QStringList got;
        for (const ClipboardAddition& a : ClipboardAdditions(r.text, panelURL, panelTitle)) {
            // Every addition uses the trimmed line itself as its title.
            EXPECT_EQ(a.strURL, a.strTitle) << r.name;
            got << a.strURL;
        }
        EXPECT_EQ(got, r.expected) << r.name;
    }
}

TEST(ClipboardAddresses, PastedLogDoesNotFloodTheStore) {
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("http://host%1.example/").arg(i);
    const QList<ClipboardAddition> many = ClipboardAdditions(lines.join(QLatin1Char('\n')), {}, {});
    // 150 address lines stop at the limit, and the last one kept is host99, so the first lines are
    // kept in order and the limit is 100.
    ASSERT_EQ(many.size(), kClipboardAdditionsLimit);
    EXPECT_EQ(many.last().strURL, QStringLiteral("http://host99.example/"));

    QString huge = QStringLiteral("http://gross.example/\n");
    huge += QString(kClipboardTextLimit, QLatin1Char('x'));
    // A text longer than kClipboardTextLimit gives nothing at all, even though its first line is
    // an address.
    EXPECT_TRUE(ClipboardAdditions(huge, {}, {}).isEmpty());
}

} // namespace
