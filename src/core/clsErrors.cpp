#include "core/clsErrors.h"

#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsDbEngine.h"

clsErrors::clsErrors() : m_prompts(std::make_unique<ScriptedPrompts>()) {}

clsErrors::~clsErrors() = default;

void clsErrors::setPromptService(std::unique_ptr<PromptService> service) {
    m_prompts = service ? std::move(service) : std::make_unique<ScriptedPrompts>();
}

void clsErrors::ErrorMsg(const QString& strMessage, int intNumber) {
    QString text = strMessage;
    if (text.isEmpty() && intNumber != 0)
        text = GetLanguageText(QStringLiteral("WithNumber"), QStringLiteral("cErrors"), intNumber);
    if (text.isEmpty())
        return;
    m_prompts->message({text, GetLanguageText(QStringLiteral("Caption"), QStringLiteral("cErrors")),
                        PromptIcon::Warning, PromptButtons::Ok, PromptAnswer::Ok});
}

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
    } catch (const DbError& e) {
        ErrorMsg(QString(), e.number());
    } catch (const std::exception& e) {
        ErrorMsg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

PromptAnswer clsErrors::Message(const PromptRequest& request) { return m_prompts->message(request); }

std::optional<QString> clsErrors::AskPassword(const QString& strMessage) { return m_prompts->askPassword(strMessage); }

void clsSanduhr::Init() {
    if (m_on || !cErrors)
        return;
    m_on = true;
    cErrors->prompts().setBusy(true);
    cErrors->prompts().processEvents();
}

clsSanduhr::~clsSanduhr() {
    if (!m_on || !cErrors)
        return;
    cErrors->prompts().setBusy(false);
    cErrors->prompts().processEvents();
}
