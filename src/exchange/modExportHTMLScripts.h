#pragma once
// The fixed texts that the scripted HTML outputs put into their pages: the script block of the
// page head, the outline drawing script, the tree script and the two frame sets. All with CR LF line
// ends and without a line break after their last line (tree.js ends with one).

#include <QString>

// strScript: the address of the export's own script file, as it stands in the page.
QString HeaderScript(const QString& strScript);
QString TreeScriptSingle();
QString TreeScriptMulti();
QString TreeJsSingle();
QString TreeJsMulti();
QString FramesetSingle();
QString FramesetMulti();
