/*
 * Finds and gives out menu access keys. KeyPosition scans a text up to its first tab for a single
 * "&" and steps over "&&" pairs; AccessKeyOf reads the character after it. GiveMissingAccessKeys
 * first removes keys it added on an earlier call, using a dynamic property that records each text
 * it wrote. It then collects the keys the visible items already use and gives each visible item
 * without a key a free one, preferring the start of a word.
 */
#include "core/gui/modMenuKeys.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QVariant>

namespace {
// The text of an item as it was given its key here (the key was not written into its text).
const char* const kGivenKey = "lkhGivenAccessKey";

// The position of the access key's "&" in the text, -1 when it has none.
qsizetype KeyPosition(const QString& strText) {
    const qsizetype end = strText.indexOf(QLatin1Char('\t'));
    const qsizetype stop = end < 0 ? strText.size() : end;
    // The bound i + 1 < stop means an "&" with nothing after it in the visible part is no key:
    // "Save&\tCtrl+S" has stop 5, so the "&" at index 4 is never tested and the result is -1.
    for (qsizetype i = 0; i + 1 < stop; ++i) {
        if (strText.at(i) != QLatin1Char('&'))
            continue;
        // "A&&B" skips indexes 1 and 2 as a pair, reaches index 3, ends the loop and gives -1.
        if (strText.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}
} // namespace

QChar AccessKeyOf(const QString& strText) {
    const qsizetype pos = KeyPosition(strText);
    return pos < 0 ? QChar() : strText.at(pos + 1).toLower();
}

void GiveMissingAccessKeys(QMenu* menu) {
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        const QVariant given = a->property(kGivenKey);
        if (!given.isValid())
            continue;
        a->setProperty(kGivenKey, QVariant());
        // A text set anew since then carries no given key.
        QString text = a->text();
        // The "&" is removed only when the text is still exactly what this function set; "&Links"
        // goes back to "Links".
        if (text != given.toString())
            continue;
        text.remove(KeyPosition(text), 1);
        a->setText(text);
    }
    // Keys are kept in lower case, so "F" and "f" count as the same key.
    QSet<QChar> taken;
    for (const QAction* a : actions)
        if (a->isVisible() && !a->isSeparator() && !AccessKeyOf(a->text()).isNull())
            taken.insert(AccessKeyOf(a->text()));
    for (QAction* a : actions) {
        if (!a->isVisible() || a->isSeparator() || !AccessKeyOf(a->text()).isNull())
            continue;
        const QString text = a->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const qsizetype stop = tab < 0 ? text.size() : tab;
        const auto usable = [&](qsizetype i) {
            const QChar c = text.at(i);
            return c.isLetterOrNumber() && !taken.contains(c.toLower());
        };
        qsizetype chosen = -1;
        // Example: in "Open File" with "o" taken, the first pass picks index 5 and gives "Open
        // &File". If "f" is taken too, the second pass picks "p" and gives "O&pen File".
        for (qsizetype i = 0; i < stop && chosen < 0; ++i)
            if ((i == 0 || !text.at(i - 1).isLetterOrNumber()) && usable(i))
                chosen = i;
        for (qsizetype i = 0; i < stop && chosen < 0; ++i)
            if (usable(i))
                chosen = i;
        // An item with no free letter or digit stays without a key.
        if (chosen < 0)
            continue;
        taken.insert(text.at(chosen).toLower());
        QString keyed = text;
        keyed.insert(chosen, QLatin1Char('&'));
        a->setText(keyed);
        a->setProperty(kGivenKey, keyed);
    }
}
