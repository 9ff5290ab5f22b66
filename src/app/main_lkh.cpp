// The command-line tool: scripting and measuring on the same core as the GUI program.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/clsSettings.h"
#include "core/modApplication.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "desktop/modGlobalObjects.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
// A function-local static is constructed on first use, so registrations made during static
// initialization in any file find the list ready, whatever order the files are initialized in.
QList<LkhCommand>& table() {
    static QList<LkhCommand> t;
    return t;
}

// Commands appear in the order they were registered.
void printHelp() {
    LkhOut(QStringLiteral("Usage: lkh COMMAND [ARGS]"));
    LkhOut(QString());
    LkhOut(QStringLiteral("Commands:"));
    for (const LkhCommand& c : LkhCommands())
        LkhOut(QStringLiteral("  lkh %1 %2\n      %3").arg(c.name, c.usage, c.summary));
    LkhOut(QString());
    LkhOut(QStringLiteral("Common options: --yes / --no answer questions (default: No)."));
    LkhOut(QStringLiteral("The store password is read from LKH_PASSWORD, else asked on the terminal."));
    LkhOut(QStringLiteral("Exit status: 0 success, 1 failure, 2 usage error."));
}

// Because this object lives at namespace scope, its constructor appends the command to the table
// before main runs; the two zero counts allow no positional argument.
const LkhRegistration regDefault({QStringLiteral("default-store"), QString(),
                                   QStringLiteral("print the path of the store opened when none is given"),
                                   {}, {}, 0, 0, [](const LkhArgs&) {
                                       LkhOut(DefaultStorePath());
                                       return int(LkhOk);
                                   }});
} // namespace

LkhRegistration::LkhRegistration(LkhCommand command) { table().append(std::move(command)); }

const QList<LkhCommand>& LkhCommands() { return table(); }

// Returns def when the option was not given. It returns nullopt after printing the error when the
// value does not parse: "--limit 12x" fails toLongLong. This lets a caller tell a bad value apart
// from the default.
std::optional<qint64> LkhArgs::number(const QString& name, qint64 def) const {
    if (!values.contains(name))
        return def;
    bool ok = false;
    const qint64 n = values.value(name).toLongLong(&ok);
    if (!ok) {
        LkhErr(QStringLiteral("lkh: --%1 needs a whole number").arg(name));
        return std::nullopt;
    }
    return n;
}

void LkhOut(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void LkhErr(const QString& line) {
    // Flushing stdout first keeps the order right when both streams share a terminal or file:
    // lines printed before the error appear before it.
    std::fflush(stdout);
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int LkhUsageError(const QString& message) {
    LkhErr(QStringLiteral("lkh: ") + message);
    LkhErr(QStringLiteral("Try 'lkh --help'."));
    return LkhUsage;
}

// The cast is valid only while a ScriptedPrompts is installed. That holds in this tool because
// main installs one, and clsErrors starts with one before main does.
ScriptedPrompts& LkhPrompts() { return static_cast<ScriptedPrompts&>(cErrors->prompts()); }

// Returns nullopt when stdin is not a terminal or nothing can be read. At most 255 bytes are read,
// with echo switched off meanwhile.
std::optional<QString> LkhReadPassword(const QString& prompt) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char buf[256] = {};
    const bool ok = std::fgets(buf, sizeof buf, stdin) != nullptr;
    // The old terminal mode is restored before the result is checked, so echo comes back even when
    // the read fails.
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fputc('\n', stderr);
    if (!ok)
        return std::nullopt;
    QString s = QString::fromUtf8(buf);
    // Trailing line-end characters are stripped, so "secret\r\n" becomes "secret".
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetApplicationIdentity();
    QStringList args = app.arguments().mid(1);

    // A bare "lkh" prints the help but exits with the usage status; an explicit help request exits
    // 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        args.first() == QLatin1String("help")) {
        printHelp();
        return args.isEmpty() ? LkhUsage : LkhOk;
    }

    const QString name = args.takeFirst();
    const LkhCommand* command = nullptr;
    // There is no break, so when two commands share a name the one registered last wins.
    for (const LkhCommand& c : LkhCommands())
        if (c.name == name)
            command = &c;
    if (!command)
        return LkhUsageError(QStringLiteral("unknown command '%1'").arg(name));

    LkhArgs parsed;
    std::optional<PromptAnswer> answer;
    // "--" sends every later argument to positional. Of --yes and --no, the last one counts. A
    // value option takes the next argument whatever it looks like. "--" plus a name must be an
    // option the command declares. Anything else, including "-x", is positional.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--")) {
            parsed.positional += args.mid(i + 1);
            break;
        }
        if (a == QLatin1String("--yes") || a == QLatin1String("--no")) {
            answer = a == QLatin1String("--yes") ? PromptAnswer::Yes : PromptAnswer::No;
            continue;
        }
        if (a == QLatin1String("--help")) {
            LkhOut(QStringLiteral("Usage: lkh %1 %2\n  %3").arg(command->name, command->usage, command->summary));
            return LkhOk;
        }
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            const QString opt = a.mid(2);
            if (command->valueOptions.contains(opt)) {
                if (i + 1 >= args.size())
                    return LkhUsageError(QStringLiteral("--%1 needs a value").arg(opt));
                parsed.values.insert(opt, args.at(++i));
            } else if (command->flagOptions.contains(opt)) {
                parsed.flags << opt;
            } else {
                return LkhUsageError(QStringLiteral("unknown option '%1' for '%2'").arg(a, name));
            }
            continue;
        }
        parsed.positional << a;
    }
    // Example: "lkh default-store foo" has one positional argument against a maximum of 0, so it
    // is a usage error.
    if (parsed.positional.size() < command->minPositional || parsed.positional.size() > command->maxPositional)
        return LkhUsageError(QStringLiteral("usage: lkh %1 %2").arg(command->name, command->usage));

    // Global objects are created only after parsing succeeds, so usage errors return without any
    // setup. The prompt service is installed before settings and language are loaded and before
    // the command runs.
    InitGlobalObjects();
    auto prompts = std::make_unique<ScriptedPrompts>();
    prompts->setEcho(true);
    // Questions the script did not answer get No unless --yes was given.
    prompts->setFallbackAnswer(answer.value_or(PromptAnswer::No));
    prompts->setPasswordSource([](const QString&) -> std::optional<QString> {
        // A set LKH_PASSWORD is used even when empty; only when it is unset is the terminal asked.
        if (qEnvironmentVariableIsSet("LKH_PASSWORD"))
            return qEnvironmentVariable("LKH_PASSWORD");
        return LkhReadPassword(QStringLiteral("Kennwort: "));
    });
    cErrors->setPromptService(std::move(prompts));
    cSettings->LoadSettings(false);
    LoadLanguage(QStringLiteral("0.0"));

    const int rc = command->run(parsed);
    FreeGlobalObjects();
    return rc;
}
