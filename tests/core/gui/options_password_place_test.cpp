// The mail page says beside the SMTP password where that password is kept: in the keyring (a real
// Secret Service on a private bus here), or in the settings file when no keyring is used.

#include "LkhTest.h"
#include "TestSecretService.h"

#include "core/clsKeyring.h"
#include "core/clsMailPassword.h"
#include "core/clsSecurity.h"
#include "core/frmOptionen.h"
#include "core/modSettingsStore.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("MailSMTPAuthPassword");
} // namespace

class OptionsPasswordPlaceTest : public LkhTest {
protected:
    void SetUp() override {
        LkhTest::SetUp();
        QString why;
        ASSERT_NE(UseTestSecretService(&why), nullptr) << why.toStdString();
        clsKeyring::setTimeoutMs(20000);
        ASSERT_EQ(clsKeyring().Erase(kKey), clsKeyring::Result::Ok);
    }
    void TearDown() override {
        clsMailPassword::setKeyringEnabled(false);
        LkhTest::TearDown();
    }
};

TEST_F(OptionsPasswordPlaceTest, LabelBesideThePasswordSaysWhereItIsKept) {
    const QString file = QDir::toNativeSeparators(SettingsFilePath());
    struct Row {
        const char* name;
        bool keyring;        // the desktop program switches it on at start
        bool leftInSettings; // a password the keyring did not take yet
        QString expected;    // the label's text
    };
    const Row rows[] = {
        {"keyring answers", true, false,
         QStringLiteral("Das Kennwort wird im Schlüsselbund der Arbeitsumgebung gespeichert.")},
        {"no keyring", false, false,
         QStringLiteral("Kein Schlüsselbund erreichbar: Das Kennwort steht leicht verschlüsselt in der "
                        "Einstellungsdatei %1, die nur Sie lesen können.")
             .arg(file)},
        {"keyring answers, password still in the settings", true, true,
         QStringLiteral("Das Kennwort steht noch leicht verschlüsselt in der Einstellungsdatei %1; beim nächsten "
                        "Start kommt es in den Schlüsselbund.")
             .arg(file)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsMailPassword::setKeyringEnabled(row.keyring);
        DeleteSetting(QStringLiteral("settings"), kKey);
        if (row.leftInSettings)
            SaveSetting(QStringLiteral("settings"), kKey, clsSecurity::SoftEncryption(QStringLiteral("alt")));
        cSettings->LoadSettings(false);
        SaveSettingBool(QStringLiteral("settings"), QStringLiteral("MailUseSMTPAuth"), true);
        cSettings->LoadSettings(false);

        frmOptionen dlg;
        dlg.show();
        dlg.ShowCategory(QStringLiteral("mail"));
        auto* place = dlg.findChild<QLabel*>(QStringLiteral("lblMailSMTPAuthPasswordPlace"));
        ASSERT_NE(place, nullptr);
        EXPECT_TRUE(place->isVisible());
        EXPECT_TRUE(place->isEnabled());
        EXPECT_EQ(place->text(), row.expected);
        // Right under the password box.
        auto* box = dlg.findChild<QLineEdit*>(QStringLiteral("txtMailSMTPAuthPassword"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(place->parentWidget(), box->parentWidget());
        EXPECT_GE(place->geometry().top(), box->geometry().bottom());
        EXPECT_LT(place->geometry().top() - box->geometry().bottom(), 3 * box->height());
    }
}
