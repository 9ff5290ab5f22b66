#include "LkhTest.h"

#include "core/modApplication.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"
#include "desktop/modGlobalObjects.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

void LkhTestInit() {
    // Every test program gets a home of its own: programs running side by side (ctest -j, other
    // developers) never share a settings file, and nothing touches the real home.
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    SetApplicationIdentity();
}

void LkhTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    ClearAllSettings();
    // A first start fills empty browser slots with the browsers installed here; tests start from
    // slots that are set and empty, whatever this machine has.
    for (const char* key : {"LocInternetExplorer", "LocNetscape", "LocOpera"})
        SaveSetting(QStringLiteral("settings"), QLatin1String(key), QString());
    InitGlobalObjects();
    auto service = std::make_unique<ScriptedPrompts>();
    m_prompts = service.get();
    cErrors->setPromptService(std::move(service));
    // The first-run question is answered once here so that tests start from a settled store.
    prompts().setNextAnswer(PromptAnswer::Yes);
    cSettings->LoadSettings(true);
    prompts().clear();
    ClearLanguageTable();
    LoadLanguage(QStringLiteral("0.0"));
}

void LkhTest::TearDown() {
    FreeGlobalObjects();
    ClearAllSettings();
}

CliResult RunLkh(const QStringList& args, const QStringList& env, const QByteArray& input) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The tool must not see the developer's settings: point it at the test settings folder.
    e.insert(QStringLiteral("XDG_CONFIG_HOME"),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    e.insert(QStringLiteral("XDG_DATA_HOME"), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    e.remove(QStringLiteral("LKH_PASSWORD"));
    e.remove(QStringLiteral("LKH_NEW_PASSWORD"));
    for (const QString& kv : env) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        e.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(LKH_CLI_PATH), args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    CliResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
