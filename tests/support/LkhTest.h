#pragma once
// Base fixture: fresh service objects, an empty settings store, the German texts, scripted
// prompts and a temporary folder per test.

#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

class LkhTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedPrompts& prompts() { return *m_prompts; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    const QTemporaryDir& dir() const { return m_dir; }

private:
    QTemporaryDir m_dir;
    ScriptedPrompts* m_prompts = nullptr;
};

// Readable failure output for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Shared set-up of both test mains: isolated standard paths and the application identity.
void LkhTestInit();

// Runs the command-line tool with the given arguments and environment additions.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};
CliResult RunLkh(const QStringList& args, const QStringList& env = {}, const QByteArray& input = {});
