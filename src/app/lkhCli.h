#pragma once
// Command table and shared plumbing of the command-line tool. Each lkh*.cpp file registers its
// commands with a static LkhRegistration.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ScriptedPrompts;
class clsStore;

enum LkhExit { LkhOk = 0, LkhFailed = 1, LkhUsage = 2 };

struct LkhArgs {
    QStringList positional;
    QHash<QString, QString> values; // --name value
    QStringList flags;              // --name
    bool has(const QString& flag) const { return flags.contains(flag); }
    QString value(const QString& name, const QString& def = QString()) const { return values.value(name, def); }
    // A whole number option; nullopt (and a usage message) when it is present but not a number.
    std::optional<qint64> number(const QString& name, qint64 def) const;
};

struct LkhCommand {
    QString name;
    QString usage;            // e.g. "FILE [--ids] [--depth N]"
    QString summary;          // one line for --help
    QStringList valueOptions; // options that take a value
    QStringList flagOptions;  // options without a value
    int minPositional = 0;
    int maxPositional = 0;
    std::function<int(const LkhArgs&)> run;
};

struct LkhRegistration {
    explicit LkhRegistration(LkhCommand command);
};

const QList<LkhCommand>& LkhCommands();

// Writes to stdout / stderr as UTF-8 lines.
void LkhOut(const QString& line);
void LkhErr(const QString& line);
int LkhUsageError(const QString& message);

// The prompt service of the tool: texts go to stderr, questions are answered by --yes/--no
// (default No), passwords come from LKH_PASSWORD or the terminal without echo.
ScriptedPrompts& LkhPrompts();
// Reads a password from the terminal without echo; nullopt when there is no terminal.
std::optional<QString> LkhReadPassword(const QString& prompt);

// How a command uses the store it opens: reading it, changing it (temporary entries of an
// earlier session go), or as the second store an import reads from (not the main store).
enum class LkhStoreUse { Read, Change, Source };
// Opens a store file for a command. false only after the user has been told why, on stderr:
// a missing file, a store that is no store, a password that was wrong or could not be asked.
bool LkhOpenStore(clsStore& store, const QString& file, LkhStoreUse use);

// A text from the store as one line of output: control characters are escaped (\n, \r, \t,
// else \xNN), so that a title can neither break a line-per-entry listing nor move the cursor.
QString LkhOneLine(const QString& text);
