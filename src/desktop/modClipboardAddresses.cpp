#include "desktop/modClipboardAddresses.h"

#include "core/modFunctions.h"

#include <QRegularExpression>

QList<ClipboardAddition> ClipboardAdditions(const QString& strText, const QString& strPanelURL,
                                            const QString& strPanelTitle) {
    QList<ClipboardAddition> out;
    if (strText.trimmed().isEmpty() || strText.size() > kClipboardTextLimit)
        return out;
    if (strText == strPanelURL || strText == strPanelTitle)
        return out;
    // Copies on this desktop end lines with LF; text from Windows programs with CR LF.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString& line : strText.split(kLineBreak)) {
        // The blanks around an address belong to the text it was copied from, not to the address.
        const QString address = line.trimmed();
        if (!IsURL(address))
            continue;
        out.append({address, address});
        if (out.size() >= kClipboardAdditionsLimit)
            break;
    }
    return out;
}
