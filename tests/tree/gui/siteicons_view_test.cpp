// Site icons in the views: the tree and the tray menu show a host's cached icon in place of the
// generic bookmark icon, and the tree shows an icon that arrives while it is open.

#include "../TreeTestSupport.h"

#include "core/clsSettings.h"
#include "desktop/clsMenuLoadStruct.h"
#include "desktop/frmSysTrayIconMenu.h"
#include "net/clsSiteIcons.h"
#include "tree/clsBaumstrukt.h"
#include "tree/ctlBaumFilter.h"
#include "tree/ctlBaumstruktur.h"

#include <QBuffer>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace {

// Encodes a solid square of the given side and colour as PNG bytes, which FinishFetch accepts as a
// fetched body.
QByteArray pngBytes(int side, QRgb color) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Renders the icon at 16×16 and reads its middle pixel. A null image gives 0, which differs from
// every opaque colour used here.
QRgb centre(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

class SiteIconViewTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        clsSiteIcons::setCacheDir(tempPath(QStringLiteral("icons")));
        // The red icon for host red.example is in the cache before any view loads.
        store16(QStringLiteral("red.example"), qRgb(255, 0, 0));
    }
    void TearDown() override {
        delete ctl;
        // ctl may still be null here (the tray test never sets it); deleting null does nothing.
        clsSiteIcons::setCacheDir(QString());
        StoreTest::TearDown();
    }
    static void store16(const QString& key, QRgb color) {
        ASSERT_TRUE(clsSiteIcons::BeginFetch(key));
        // A 32-pixel image is stored; centre() reads it back after scaling to 16.
        ASSERT_TRUE(clsSiteIcons::FinishFetch(key, 200, pngBytes(32, color), false));
    }
    // The icon comes from the decoration role of column 0 of the node's item.
    QIcon shown(long id) { return ctl->Item(fi(id))->data(0, Qt::DecorationRole).value<QIcon>(); }
    ctlBaumstruktur* ctl = nullptr;
};

TEST_F(SiteIconViewTest, TreeShowsCachedIcons) {
    // The host is written "Red.example" but must still match the icon cached under red.example.
    const long red = bookmark(1, QStringLiteral("Rot"), QStringLiteral("https://Red.example/page"));
    const long plain = bookmark(1, QStringLiteral("Ohne"), QStringLiteral("http://plain.example/"));
    // Same host as the red icon, but status 404 keeps the warning icon.
    const long broken = bookmark(1, QStringLiteral("Kaputt"), QStringLiteral("http://red.example/gone"));
    setField(broken, QStringLiteral("LastHTTPStatus"), 404);
    // A mailto link has no web host, so it gets the generic icon even though its address contains
    // red.example.
    const long mail = bookmark(1, QStringLiteral("Post"), QStringLiteral("mailto:a@red.example"));

    ctl = new ctlBaumstruktur;
    ctl->resize(320, 300);
    ctl->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ctl));
    ASSERT_TRUE(ctl->LoadTree());

    EXPECT_EQ(ctl->NodeIcon(fi(red)), QStringLiteral("site:red.example"));
    EXPECT_EQ(centre(shown(red)), qRgb(255, 0, 0));
    const QRgb generic = centre(ctlBaumstruktur::IconForKey(QStringLiteral("file")));
    EXPECT_EQ(ctl->NodeIcon(fi(plain)), QStringLiteral("file"));
    EXPECT_EQ(centre(shown(plain)), generic);
    EXPECT_EQ(ctl->NodeIcon(fi(broken)), QStringLiteral("not_found")) << "a broken link keeps its warning";
    EXPECT_EQ(ctl->NodeIcon(fi(mail)), QStringLiteral("file"));

    // A check of the plain host's link starts its icon fetch; the node shows it once it is in.
    ASSERT_TRUE(clsSiteIcons::BeginFetch(QStringLiteral("plain.example")));
    // The progress report of a link check with status 200 switches the node's icon key to
    // site:plain.example before any icon bytes exist.
    ctl->Commands().cCheckLinks_Progress(1, 1, QStringLiteral("http://plain.example/"), 200, plain);
    EXPECT_EQ(ctl->NodeIcon(fi(plain)), QStringLiteral("site:plain.example"));
    EXPECT_EQ(centre(shown(plain)), generic) << "the generic icon until the icon is in";
    ASSERT_TRUE(clsSiteIcons::FinishFetch(QStringLiteral("plain.example"), 200, pngBytes(16, qRgb(0, 0, 255)), false));
    EXPECT_EQ(centre(shown(plain)), qRgb(0, 0, 255));

    // The picture on screen, not only the model's data.
    const QRect rect = ctl->trvBaumstruktur->visualItemRect(ctl->Item(fi(red)));
    // Gives the view time to paint before the viewport is grabbed.
    QTest::qWait(50);
    const QImage screen = ctl->trvBaumstruktur->viewport()->grab(rect).toImage();
    bool redSeen = false;
    // The icon's position in the row depends on indentation, so the first 40 pixels of the middle
    // line are scanned for any red pixel.
    for (int x = 0; x < std::min(40, screen.width()) && !redSeen; ++x)
        redSeen = screen.pixel(x, screen.height() / 2) == qRgb(255, 0, 0);
    EXPECT_TRUE(redSeen);

    // The filtered tree shows them too.
    ctlBaumFilter filter(ctl, nullptr);
    // "rot" matches the title "Rot".
    filter.setText(QStringLiteral("rot"));
    ASSERT_TRUE(filter.Filtering());
    ASSERT_TRUE(ctl->HasNode(fi(red)));
    EXPECT_EQ(ctl->NodeIcon(fi(red)), QStringLiteral("site:red.example"));
}

TEST_F(SiteIconViewTest, TrayMenuShowsCachedIcons) {
    const long red = bookmark(1, QStringLiteral("Rot"), QStringLiteral("http://red.example/"));
    const long plain = bookmark(1, QStringLiteral("Ohne"), QStringLiteral("http://plain.example/"));
    cSettings->setBlnShowInTray(true);
    clsMenuLoadStruct menu;
    // The tray menu reads entries from the same store as the test.
    menu.setDatabaseSource([this] { return store->db(); });
    frmSysTrayIconMenu window(&menu);
    menu.PutToTNA(&window);
    menu.LoadTree();
    // Tray actions are found by object name, which is the entry's fi key.
    const QAction* redAction = window.cM()->findChild<QAction*>(fi(red));
    const QAction* plainAction = window.cM()->findChild<QAction*>(fi(plain));
    ASSERT_TRUE(redAction && plainAction);
    EXPECT_EQ(centre(redAction->icon()), qRgb(255, 0, 0));
    EXPECT_NE(centre(plainAction->icon()), qRgb(255, 0, 0));
    EXPECT_FALSE(plainAction->icon().isNull()) << "the generic icon stays";
}

} // namespace
