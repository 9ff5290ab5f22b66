#pragma once
// The X server the tests of this program run against: an Xvfb of their own on a free display,
// started before the application. Tests skip when no Xvfb is installed.

#include <QString>
#include <QStringList>

// The display (":N") of the running server, "" when there is none.
QString TestDisplay();
// Runs an X client program (xdotool, xclip) on the test display and waits for it; input is
// written to its standard input. False when it could not run or failed.
bool RunX(const QString& program, const QStringList& args, const QByteArray& input = {});
