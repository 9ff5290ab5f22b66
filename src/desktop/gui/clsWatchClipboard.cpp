#include "desktop/gui/clsWatchClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

clsWatchClipboard::clsWatchClipboard(QObject* parent) : QObject(parent) {}

clsWatchClipboard::~clsWatchClipboard() {
    Detach();
}

void clsWatchClipboard::Attach(QWidget* form) {
    Detach();
    m_form = form;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // dataChanged is the clipboard proper; the selection of the mouse has a signal of its own,
    // so selecting text somewhere never adds anything.
    m_connection = connect(clipboard, &QClipboard::dataChanged, this, [this] {
        if (!m_blnDisabled)
            Q_EMIT ClipboardChanged();
    });
    m_blnAttached = true;
}

void clsWatchClipboard::Detach() {
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
    m_blnAttached = false;
}
