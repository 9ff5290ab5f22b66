/*
 * Builds the password prompt: a wrapping message, a masked entry box and OK and Cancel buttons at
 * a fixed size, placed where the window was last saved. The caller runs it modally and then reads
 * blnCancel and strKennwort. The destructor saves the position again.
 */
#include "core/gui/frmGetPassword.h"

#include "core/gui/modWindowsGui.h"
#include "core/modLanguage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmGetPassword::frmGetPassword(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGetPassword"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    txtKennwort = new QLineEdit(this);
    txtKennwort->setObjectName(QStringLiteral("txtKennwort"));
    txtKennwort->setEchoMode(QLineEdit::Password);
    // No more than 20 characters can be typed into the box.
    txtKennwort->setMaxLength(20);
    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdAbbrechen = new QPushButton(this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(txtKennwort);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmGetPassword::cmdOK_Click);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &frmGetPassword::cmdAbbrechen_Click);

    // The texts are set before the minimum width and adjustSize, so the size is worked out from
    // the real message.
    InitLanguage();
    lblMessage->setMinimumWidth(320);
    adjustSize();
    // No minimum size is passed, so LoadPos skips its setMinimumSize step.
    LoadPos(this, 0, 0, true);
}

frmGetPassword::~frmGetPassword() { SavePos(this); }

void frmGetPassword::InitLanguage() {
    const QString sec = QStringLiteral("frmGetPassword");
    setWindowTitle(GetLanguageText(QStringLiteral("Caption"), sec));
    lblMessage->setText(GetLanguageText(QStringLiteral("Message"), sec));
    cmdOK->setText(GetLanguageText(QStringLiteral("ButtonOK")));
    cmdAbbrechen->setText(GetLanguageText(QStringLiteral("ButtonCancel")));
}

void frmGetPassword::cmdOK_Click() {
    blnCancel = false;
    strKennwort = txtKennwort->text();
    accept();
}

// Escape or closing the window does not come here, so blnCancel keeps its value; that is why
// askPassword also checks result().
void frmGetPassword::cmdAbbrechen_Click() {
    blnCancel = true;
    strKennwort.clear();
    reject();
}
