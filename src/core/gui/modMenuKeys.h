#pragma once
// Access keys for menu items whose texts the program does not write itself: captions the user
// chooses, names of programs found on the system, texts a menu shares with other windows.

#include <QChar>
#include <QString>

class QMenu;

// The access key of a menu text ("Ö&ffnen" gives 'f'), in lower case; a null character when
// the text has none. "&&" is a literal ampersand, and the part after a tab is the shortcut hint.
QChar AccessKeyOf(const QString& strText);

// Gives every visible item of the menu (submenus included, not their items) that has no access
// key one that no other visible item of the menu has: the first letter of a word where it is
// free, else any free letter or digit. Keys given by an earlier call are taken back first, as
// the visible items may differ now; keys written into the texts stay as they are.
void GiveMissingAccessKeys(QMenu* menu);
