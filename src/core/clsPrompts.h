#pragma once
// The one seam for everything modal: message boxes, Yes/No questions, the password prompt and
// the busy pointer. The GUI answers with real dialogs; tests and the command-line tool answer
// from a script, so no engine ever opens a window itself.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No };

struct PromptRequest {
    QString strText;
    QString strCaption;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    PromptAnswer defaultAnswer = PromptAnswer::Ok;
    // Captions for the offered buttons, in the order Yes/Ok, No, Cancel, when a question needs
    // words of its own ("Erneut versuchen"); empty for the usual ones.
    QStringList strButtonTexts{};
};

class PromptService {
public:
    virtual ~PromptService() = default;
    virtual PromptAnswer message(const PromptRequest& request) = 0;
    // A password box with the given message; nullopt when the user cancels.
    virtual std::optional<QString> askPassword(const QString& strMessage) = 0;
    // Busy pointer on (true) and off (false); calls nest.
    virtual void setBusy(bool blnBusy) { Q_UNUSED(blnBusy); }
    // Lets pending events run (the hourglass does this so the pointer shows at once).
    virtual void processEvents() {}
};

// Answers from a script: queued answers first, then the fallback answer (or the request's
// default button when no fallback is set). Every request is recorded for tests; with echo on,
// texts are written to stderr, as the command-line tool shows them.
class ScriptedPrompts : public PromptService {
public:
    PromptAnswer message(const PromptRequest& request) override;
    std::optional<QString> askPassword(const QString& strMessage) override;
    void setBusy(bool blnBusy) override;

    void setNextAnswer(PromptAnswer answer) { m_answers.append(answer); }
    void setFallbackAnswer(std::optional<PromptAnswer> answer) { m_fallback = answer; }
    void setNextPassword(const std::optional<QString>& password) { m_passwords.append(password); }
    // Asked when no queued password is left; without it a password request counts as cancelled.
    void setPasswordSource(std::function<std::optional<QString>(const QString&)> source) {
        m_passwordSource = std::move(source);
    }
    void setEcho(bool blnEcho) { m_echo = blnEcho; }

    const QList<PromptRequest>& requests() const { return m_requests; }
    QStringList texts() const;
    int passwordRequests() const { return m_passwordRequests; }
    int busyDepth() const { return m_busy; }
    void clear();

private:
    QList<PromptAnswer> m_answers;
    std::optional<PromptAnswer> m_fallback;
    QList<std::optional<QString>> m_passwords;
    std::function<std::optional<QString>(const QString&)> m_passwordSource;
    QList<PromptRequest> m_requests;
    int m_passwordRequests = 0;
    int m_busy = 0;
    bool m_echo = false;
};
