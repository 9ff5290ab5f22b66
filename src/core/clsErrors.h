#pragma once
// Uniform error box and the program's questions, all through one prompt service.

#include "core/clsPrompts.h"

#include <functional>
#include <memory>

class clsErrors {
public:
    clsErrors();
    ~clsErrors();

    // Warning box captioned "Fehler": the message, or the numbered text when the message is
    // empty and the number is not 0; nothing when both are empty.
    void ErrorMsg(const QString& strMessage, int intNumber = 0);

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
