#pragma once
// The update check's two flows with the standard browser as the opener: the main window calls
// AutoUpdateCheckGui after it is shown (the check runs on without waiting, as a child of the
// window, so closing the window ends it), the options dialog's "Jetzt prüfen" calls
// CheckUpdateNowGui.

class QObject;

void AutoUpdateCheckGui(QObject* owner);
void CheckUpdateNowGui();
