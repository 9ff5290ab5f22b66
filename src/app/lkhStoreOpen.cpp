// Opening a store file, the one way every command of the tool does it.

#include "app/lkhCli.h"
#include "core/clsErrors.h"
#include "core/clsPrompts.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsStore.h"

#include <QFileInfo>

bool LkhOpenStore(clsStore& store, const QString& file, LkhStoreUse use) {
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        cErrors->ErrorMsg(GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), file));
        return false;
    }
    // The session tells most failures itself; the one it keeps quiet about is a password that
    // could not be asked, which in a script without a terminal is the usual case.
    const qsizetype shown = LkhPrompts().requests().size();
    if (!store.cDatabaseBase().OpenDB(path, QString(), false)) {
        if (LkhPrompts().requests().size() == shown)
            cErrors->ErrorMsg(
                QStringLiteral("Die Datenbank ist durch ein Kennwort geschützt und wurde nicht geöffnet, weil "
                               "kein Kennwort angegeben wurde (LKH_PASSWORD setzen oder im Terminal "
                               "eingeben)."));
        return false;
    }
    if (use == LkhStoreUse::Source)
        return true;
    SetMainStore(&store);
    if (use == LkhStoreUse::Change)
        store.cDatabaseData().DeleteTemporaryItems();
    return true;
}

QString LkhOneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
