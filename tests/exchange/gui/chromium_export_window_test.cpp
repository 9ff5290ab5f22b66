// The export window into a Chromium profile, offscreen on a real store and the file a real
// Chromium wrote: it merges unless "ersetzen" is ticked, and then only after a question that
// says how many of the browser's bookmarks would go, No being the default.

#include "../ExchangeTest.h"

#include "core/clsPrompts.h"
#include "core/clsSettings.h"
#include "exchange/clsExportChromium.h"
#include "exchange/frmBrowserProfileExchange.h"
#include "tree/ctlBaumstruktur.h"
#include "tree/gui/modMainWindow.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

namespace {

using ChromiumExportWindowTest = ExchangeTest;

// The addresses of a Bookmarks file.
QStringList addresses(const QByteArray& file) {
    // Collects the address of every node typed "url" below each root, however deep, and sorts the
    // list so that comparisons ignore order. Text that is not a JSON object gives no roots and
    // therefore an empty list.
    QStringList out;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QLatin1String("type")).toString() == QLatin1String("url"))
            out << node.value(QLatin1String("url")).toString();
        for (const QJsonValue& c : node.value(QLatin1String("children")).toArray())
            walk(c.toObject());
    };
    const QJsonObject roots = QJsonDocument::fromJson(file).object().value(QLatin1String("roots")).toObject();
    for (auto it = roots.begin(); it != roots.end(); ++it)
        walk(it->toObject());
    out.sort();
    return out;
}

// The rows run one after another on the same profile file, so each starts from the state the
// previous row left behind.
TEST_F(ChromiumExportWindowTest, ReplacesOnlyWhenTickedAndConfirmed) {
    MainWindow().needToReloadStruct = [] {};
    // On, so that every write adds a success message to the prompts, and the counts below rely on
    // it.
    cSettings->setBlnMessageAfterExport(true);
    const QString profile = tempPath(QStringLiteral("chromium/Default"));
    const QString file = profile + QStringLiteral("/Bookmarks");
    // The fixture is copied into a temporary profile so that the test can change it freely.
    ASSERT_TRUE(writeAll(file, readAll(fixture(QStringLiteral("chromium/extension-filled/Bookmarks")))));
    ASSERT_TRUE(writeAll(profile + QStringLiteral("/Preferences"), "{}"));
    const QStringList browsers = addresses(readAll(file));
    // The fixture holds six addresses, the number the replace question has to name.
    ASSERT_EQ(browsers.size(), 6);
    const long what = folder(1, QStringLiteral("Export"));
    bookmark(what, QStringLiteral("Eins"), QStringLiteral("https://example.com/1"));

    // Merging adds the one exported address, giving 7 and a first backup. The default answer and
    // No change nothing, so the count stays 7 with one backup. Yes leaves only the exported
    // address and makes a second backup.
    const struct {
        const char* name;
        bool blnTicked;
        std::optional<PromptAnswer> answer; // none: the question's default button
        QString question;                   // a part of it; empty when none is asked
        int bookmarksAfter;
        int backupsAfter;
    } rows[] = {
        {"merge", false, std::nullopt, QString(), 7, 1},
        {"replace, default answer", true, std::nullopt, QStringLiteral("verschwinden 6 Lesezeichen des Browsers"), 7,
         1},
        {"replace, No", true, PromptAnswer::No, QStringLiteral("verschwinden 6 Lesezeichen"), 7, 1},
        {"replace, Yes", true, PromptAnswer::Yes, QStringLiteral("verschwinden 6 Lesezeichen"), 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        prompts().clear();
        // Without an answer, the question is left to its default button.
        if (row.answer)
            prompts().setNextAnswer(*row.answer);
        const QByteArray before = readAll(file);
        frmExportChromium w;
        w.show();
        w.txtProfile->setText(profile);
        w.ctlBaumstruktur->SelectEntry(what);
        // Every fresh window starts with "ersetzen" unticked, whatever the previous row ticked.
        ASSERT_NE(w.chkErsetzen, nullptr);
        EXPECT_FALSE(w.chkErsetzen->isChecked());
        w.chkErsetzen->setChecked(row.blnTicked);
        w.cmdRun->click();

        const QList<PromptRequest>& asked = prompts().requests();
        // The file is written when no question is asked (merge) or when the answer is Yes. Prompts
        // count the question plus the success message: merge gives 0+1, No gives 1+0, Yes gives
        // 1+1.
        const bool written = row.question.isEmpty() || row.answer == PromptAnswer::Yes;
        ASSERT_EQ(asked.size(), int(!row.question.isEmpty()) + int(written))
            << prompts().texts().join(u'\n').toStdString();
        if (!row.question.isEmpty()) {
            EXPECT_TRUE(asked.first().strText.contains(row.question)) << asked.first().strText.toStdString();
            // The question offers Yes and No, with No as the default.
            EXPECT_EQ(asked.first().buttons, PromptButtons::YesNo);
            EXPECT_EQ(asked.first().defaultAnswer, PromptAnswer::No);
        }
        if (written) {
            // The message names the backup the export made.
            EXPECT_TRUE(asked.last().strText.contains(clsExportChromium::BackupFile(file)))
                << asked.last().strText.toStdString();
        } else {
            // On the default answer or on No, the file stays byte for byte the same.
            EXPECT_EQ(readAll(file), before);
        }
        EXPECT_EQ(addresses(readAll(file)).size(), row.bookmarksAfter);
        EXPECT_EQ(clsExportChromium::BackupFiles(file).size(), row.backupsAfter);
        w.cmdSchliessen->click();
    }
    // After the final row's Yes, only the exported address remains in the browser's bookmarks.
    EXPECT_EQ(addresses(readAll(file)), QStringList{QStringLiteral("https://example.com/1")});
    MainWindow().needToReloadStruct = {};
}

} // namespace
