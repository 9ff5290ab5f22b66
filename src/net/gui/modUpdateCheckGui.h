#pragma once
// The update check's two flows with the standard browser as the opener: the main window calls
// AutoUpdateCheckGui after it is shown, the options dialog's "Jetzt prüfen" calls
// CheckUpdateNowGui.

void AutoUpdateCheckGui();
void CheckUpdateNowGui();
