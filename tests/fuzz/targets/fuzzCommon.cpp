/*
 * Builds, on the first call only, a Qt application, the global service objects, the language and a
 * newly created store file in a temporary folder, and makes that store the main store; later calls
 * return the same store. FuzzFile writes each input over one file in that folder, and
 * FuzzForgetPrompts empties the recorded prompts.
 */
#include "fuzzCommon.h"

#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "desktop/modGlobalObjects.h"
#include "core/modLanguage.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QTemporaryDir* g_dir = nullptr;
clsStore* g_store = nullptr;
} // namespace

clsStore* FuzzStore() {
    if (g_store)
        return g_store;
    // QCoreApplication keeps the argc and argv it is given, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    SetApplicationIdentity();
    InitGlobalObjects();
    LoadLanguage(QStringLiteral("0.0"));
    g_dir = new QTemporaryDir;
    g_store = new clsStore;
    const QString path = g_dir->filePath(QStringLiteral("fuzz.lkh"));
    g_store->cDatabaseDefinition().CreateDB(path);
    if (!g_store->cDatabaseBase().OpenDB(path, QString(), false))
        std::abort();
    SetMainStore(g_store);
    return g_store;
}

QString FuzzFile(const uint8_t* data, size_t size) {
    FuzzStore();
    const QString path = g_dir->filePath(QStringLiteral("input"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

void FuzzForgetPrompts() {
    // This cast assumes the service objects were set up with scripted prompts.
    static_cast<ScriptedPrompts&>(cErrors->prompts()).clear();
}
