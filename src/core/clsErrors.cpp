/*
 * Sends every error box, question, notice and password request through one prompt service, which
 * is a ScriptedPrompts until another is installed. LkhError carries a number and optional user
 * text. ErrorText prefers that text, then the numbered language entry, then a German fallback when
 * the lookup yields a "****" marker; any other exception gives its what() text. Guard catches
 * exceptions at an event boundary and shows them. clsSanduhr switches the service's busy state on
 * and off around a scope.
 */
#include "core/clsErrors.h"

#include "core/modClasses.h"
#include "core/modLanguage.h"

LkhError::LkhError(int number, const QString& message, const QString& userText)
    : std::runtime_error(message.toStdString()), m_number(number), m_message(message), m_userText(userText) {}

clsErrors::clsErrors() : m_prompts(std::make_unique<ScriptedPrompts>()) {}

clsErrors::~clsErrors() = default;

void clsErrors::setPromptService(std::unique_ptr<PromptService> service) {
    // A null service is replaced by a fresh ScriptedPrompts, so m_prompts is never null and
    // prompts() can dereference it unchecked.
    m_prompts = service ? std::move(service) : std::make_unique<ScriptedPrompts>();
}

void clsErrors::ErrorMsg(const QString& strMessage, int intNumber) {
    QString text = strMessage;
    // Example: ("", 7) shows the numbered text for 7, while ("", 0) shows nothing.
    if (text.isEmpty() && intNumber != 0)
        text = GetLanguageText(QStringLiteral("WithNumber"), QStringLiteral("cErrors"), intNumber);
    if (text.isEmpty())
        return;
    // Before the language table is filled (a failure at start-up) the box still has its caption.
    QString caption = GetLanguageText(QStringLiteral("Caption"), QStringLiteral("cErrors"));
    // A result starting with "****" is taken as a missing language entry.
    if (caption.startsWith(QLatin1String("****")))
        caption = QStringLiteral("Fehler");
    m_prompts->message({text, caption, PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
}

QString clsErrors::ErrorText(const std::exception& e) {
    if (const auto* known = dynamic_cast<const LkhError*>(&e)) {
        if (!known->userText().isEmpty())
            return known->userText();
        QString text = GetLanguageText(QStringLiteral("WithNumber"), QStringLiteral("cErrors"), known->number());
        if (text.startsWith(QLatin1String("****")))
            text = QStringLiteral("Es ist der Fehler mit der Nummer %1 aufgetreten.").arg(known->number());
        return text;
    }
    // Anything that is not an LkhError shows its what() text, decoded as local 8-bit.
    return QString::fromLocal8Bit(e.what());
}

void clsErrors::ShowError(const std::exception& e) { ErrorMsg(ErrorText(e)); }

bool clsErrors::Ask(const QString& strText, const QString& strCaption, bool blnDefaultYes) {
    return m_prompts->message({strText, strCaption, PromptIcon::Question, PromptButtons::YesNo,
                               blnDefaultYes ? PromptAnswer::Yes : PromptAnswer::No}) == PromptAnswer::Yes;
}

void clsErrors::Info(const QString& strText, const QString& strCaption) {
    m_prompts->message({strText, strCaption, PromptIcon::Information, PromptButtons::Ok, PromptAnswer::Ok});
}

void clsErrors::Warning(const QString& strText, const QString& strCaption) {
    m_prompts->message({strText, strCaption, PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
}

bool clsErrors::Guard(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(e);
    }
    return false;
}

PromptAnswer clsErrors::Message(const PromptRequest& request) { return m_prompts->message(request); }

std::optional<QString> clsErrors::AskPassword(const QString& strMessage) { return m_prompts->askPassword(strMessage); }

void clsSanduhr::Init() {
    // m_on is set only when cErrors exists, so the destructor undoes only a busy state this object
    // set. A second Init is a no-op.
    if (m_on || !cErrors)
        return;
    m_on = true;
    cErrors->prompts().setBusy(true);
    // Processing events lets the busy state take effect before the work that follows.
    cErrors->prompts().processEvents();
}

clsSanduhr::~clsSanduhr() {
    if (!m_on || !cErrors)
        return;
    cErrors->prompts().setBusy(false);
    cErrors->prompts().processEvents();
}
