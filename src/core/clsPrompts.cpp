/*
 * Implements the scripted PromptService. message records each request, takes its answer from the
 * queue, then the fallback, then the request's default, and coerces it to the request's buttons.
 * askPassword serves queued passwords before the source callback and counts every request.
 */
#include "core/clsPrompts.h"

#include <cstdio>

PromptAnswer ScriptedPrompts::message(const PromptRequest& request) {
    m_requests.append(request);
    if (m_echo)
        std::fprintf(stderr, "%s\n", qUtf8Printable(request.strText));
    PromptAnswer answer = request.defaultAnswer;
    if (!m_answers.isEmpty())
        answer = m_answers.takeFirst();
    else if (m_fallback)
        answer = *m_fallback;
    // An answer that the buttons do not offer falls back to the closest one offered.
    switch (request.buttons) {
    // A lone Ok button always answers Ok, whatever was scripted.
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
        return (answer == PromptAnswer::Ok || answer == PromptAnswer::Yes) ? PromptAnswer::Ok : PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        return (answer == PromptAnswer::Yes || answer == PromptAnswer::Ok) ? PromptAnswer::Yes : PromptAnswer::No;
    case PromptButtons::YesNoCancel:
        // Yes, No and Cancel pass through unchanged; only Ok is mapped, to Yes.
        return answer == PromptAnswer::Ok ? PromptAnswer::Yes : answer;
    }
    return answer;
}

std::optional<QString> ScriptedPrompts::askPassword(const QString& strMessage) {
    ++m_passwordRequests;
    if (!m_passwords.isEmpty())
        return m_passwords.takeFirst();
    if (m_passwordSource)
        return m_passwordSource(strMessage);
    return std::nullopt;
}

// Counts nesting, so busyDepth returns to 0 once every on has been matched by an off.
void ScriptedPrompts::setBusy(bool blnBusy) { m_busy += blnBusy ? 1 : -1; }

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& r : m_requests)
        out << r.strText;
    return out;
}

// m_passwordSource, m_echo and m_busy are left as they are.
void ScriptedPrompts::clear() {
    m_answers.clear();
    m_fallback.reset();
    m_passwords.clear();
    m_requests.clear();
    m_passwordRequests = 0;
}
