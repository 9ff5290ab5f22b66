// The options dialog's mail page with the keyring on: the password typed there goes to a real
// Secret Service (gnome-keyring on a private session bus), not into the settings file.

#include "LkhTest.h"
#include "TestSecretService.h"

#include "core/clsKeyring.h"
#include "core/clsMailPassword.h"
#include "core/clsSecurity.h"
#include "core/frmOptionen.h"
#include "core/modSettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Setting name of the mail password; used as the keyring item's key and searched for in the
// settings file to catch leftovers.
const QString kKey = QStringLiteral("MailSMTPAuthPassword");

// Reads the settings file raw; a file that cannot be opened yields an empty array.
QByteArray SettingsFileText() {
    QFile f(SettingsFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Focuses the box and selects its text so the keystrokes replace it through real key events, as a
// user's typing would; an empty text is one Backspace over the selection.
void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    else
        QTest::keyClicks(box, text);
}
} // namespace

class OptionsKeyringTest : public LkhTest {
protected:
    // Order matters: the stale item is erased before the keyring is enabled, and the settings are
    // loaded last so the password is read with the keyring in use.
    void SetUp() override {
        LkhTest::SetUp();
        QString why;
        m_service = UseTestSecretService(&why);
        ASSERT_NE(m_service, nullptr) << why.toStdString();
        clsKeyring::setTimeoutMs(20000);
        ASSERT_EQ(m_keyring.Erase(kKey), clsKeyring::Result::Ok) << m_keyring.strLastError().toStdString();
        clsMailPassword::setKeyringEnabled(true);
        cSettings->LoadSettings(false);
    }
    // Keyring use is switched off again before the base class tears down, so later tests start
    // with it off.
    void TearDown() override {
        clsMailPassword::setKeyringEnabled(false);
        LkhTest::TearDown();
    }

    // The dialog is shown and activated so that focus and key clicks reach its boxes; only then is
    // the mail page selected.
    std::unique_ptr<frmOptionen> OpenMailPage() {
        auto dlg = std::make_unique<frmOptionen>();
        dlg->show();
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        dlg->ShowCategory(QStringLiteral("mail"));
        return dlg;
    }

    QString InKeyring() {
        QString value;
        const clsKeyring::Result r = m_keyring.Read(kKey, value);
        EXPECT_NE(r, clsKeyring::Result::Unavailable) << m_keyring.strLastError().toStdString();
        return r == clsKeyring::Result::Ok ? value : QStringLiteral("<none>");
    }

    TestSecretService* m_service = nullptr;
    clsKeyring m_keyring{QStringLiteral("Linkhort")};
};

TEST_F(OptionsKeyringTest, PasswordTypedOnTheMailPageGoesToTheKeyringOnly) {
    // An older password still in the settings, kept there while no keyring answered.
    SaveSetting(QStringLiteral("settings"), kKey, clsSecurity::SoftEncryption(QStringLiteral("alt")));
    cSettings->LoadSettings(false);
    {
        auto dlg = OpenMailPage();
        EXPECT_TRUE(dlg->txtMailSMTPAuthPassword->isVisible());
        EXPECT_EQ(dlg->txtMailSMTPAuthPassword->text(), QStringLiteral("alt"));
        // click() toggles the box as a mouse click would, through the dialog's own handlers.
        dlg->chkMailSMTPAuth->click();
        Retype(dlg->txtMailSMTPAuthUsername, QStringLiteral("anna"));
        Retype(dlg->txtMailSMTPAuthPassword, QStringLiteral("Geheim-5"));
        dlg->cmdOK->click();
        EXPECT_EQ(dlg->result(), QDialog::Accepted);
    }
    EXPECT_EQ(InKeyring(), QStringLiteral("Geheim-5"));
    // Exactly one item: saving must replace the stored password, not add a second one.
    EXPECT_EQ(m_service->CountItems(QStringLiteral("Linkhort"), kKey), 1);
    const QByteArray file = SettingsFileText();
    EXPECT_TRUE(file.contains("anna")) << "the settings were written";
    // Neither the key nor the encrypted form of either password may stay in the file; the old one
    // kept there must be removed once the keyring holds the new one.
    EXPECT_FALSE(file.contains(kKey.toUtf8())) << file.toStdString();
    EXPECT_FALSE(file.contains(clsSecurity::SoftEncryption(QStringLiteral("Geheim-5")).toUtf8()));
    EXPECT_FALSE(file.contains(clsSecurity::SoftEncryption(QStringLiteral("alt")).toUtf8()));

    // The next time the page shows the password from the keyring, and an OK that leaves it alone
    // keeps it there.
    cSettings->LoadSettings(false);
    {
        auto dlg = OpenMailPage();
        EXPECT_EQ(dlg->txtMailSMTPAuthPassword->text(), QStringLiteral("Geheim-5"));
        // Only the user name changes; the password box is left untouched.
        Retype(dlg->txtMailSMTPAuthUsername, QStringLiteral("berta"));
        dlg->cmdOK->click();
    }
    EXPECT_EQ(InKeyring(), QStringLiteral("Geheim-5"));
    EXPECT_FALSE(SettingsFileText().contains(kKey.toUtf8()));

    // Emptied on the page: gone from the keyring too.
    cSettings->LoadSettings(false);
    {
        auto dlg = OpenMailPage();
        // Emptying the box is the only change before OK.
        Retype(dlg->txtMailSMTPAuthPassword, QString());
        dlg->cmdOK->click();
    }
    EXPECT_EQ(InKeyring(), QStringLiteral("<none>"));
    EXPECT_EQ(m_service->CountItems(QStringLiteral("Linkhort"), kKey), 0);
}
