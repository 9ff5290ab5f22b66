#pragma once
// Reports changes of the clipboard (not of the mouse selection) to the window it is attached to.
// While Disabled, changes are not reported: the program's own copies set it around their write.

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QWidget;

class clsWatchClipboard : public QObject {
    Q_OBJECT
public:
    explicit clsWatchClipboard(QObject* parent = nullptr);
    ~clsWatchClipboard() override;

    void Attach(QWidget* form);
    void Detach();
    bool blnAttached() const { return m_blnAttached; }
    void setDisabled(bool blnDisabled) { m_blnDisabled = blnDisabled; }
    bool Disabled() const { return m_blnDisabled; }
    QWidget* Form() const { return m_form; }

Q_SIGNALS:
    void ClipboardChanged();

private:
    QPointer<QWidget> m_form;
    QMetaObject::Connection m_connection;
    bool m_blnAttached = false;
    bool m_blnDisabled = false;
};
