#pragma once
// Uniform error box and the program's questions, all through one prompt service.

#include "core/clsPrompts.h"

#include <functional>
#include <memory>
#include <stdexcept>

// A failure that knows what the user should read: userText names the file and says what to do.
// Without it the numbered text is shown. The store engine's errors are of this kind, so the
// error box needs no knowledge of the engine.
class LkhError : public std::runtime_error {
public:
    LkhError(int number, const QString& message, const QString& userText = QString());
    int number() const { return m_number; }
    QString message() const { return m_message; }
    QString userText() const { return m_userText; }
    void setUserText(const QString& text) { m_userText = text; }

private:
    int m_number;
    QString m_message;
    QString m_userText;
};

class clsErrors {
public:
    clsErrors();
    ~clsErrors();

    // Warning box captioned "Fehler": the message, or the numbered text when the message is
    // empty and the number is not 0; nothing when both are empty.
    void ErrorMsg(const QString& strMessage, int intNumber = 0);
    // The error box for a caught failure: its own text when it has one, else the numbered text.
    void ShowError(const std::exception& e);
    // The text ShowError would show.
    static QString ErrorText(const std::exception& e);

    // Yes/No question with the question icon; No is the default button unless blnDefaultYes.
    bool Ask(const QString& strText, const QString& strCaption, bool blnDefaultYes = false);
    void Info(const QString& strText, const QString& strCaption = QString());
    void Warning(const QString& strText, const QString& strCaption = QString());
    PromptAnswer Message(const PromptRequest& request);
    std::optional<QString> AskPassword(const QString& strMessage);

    // Runs work at an event boundary (a menu command, a button): an engine or file error that
    // reaches here is shown as the numbered error box instead of ending the program.
    bool Guard(const std::function<void()>& work);

    PromptService& prompts() { return *m_prompts; }
    // Installs the service that answers; the previous one is released.
    void setPromptService(std::unique_ptr<PromptService> service);

private:
    std::unique_ptr<PromptService> m_prompts;
};

// The busy pointer for the lifetime of the object.
class clsSanduhr {
public:
    clsSanduhr() { Init(); }
    ~clsSanduhr();
    clsSanduhr(const clsSanduhr&) = delete;
    clsSanduhr& operator=(const clsSanduhr&) = delete;
    void Init();

private:
    bool m_on = false;
};
