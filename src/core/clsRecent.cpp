/*
 * Keeps the recent-store list as numbered slot keys in the settings store and shifts whole slots:
 * RecentSet and RecentDelete move Datei, Position and FTPUser together through ReadSlot and
 * WriteSlot inside a SettingsBatch, then emit Changed. Slots are matched by their Position value,
 * which is the target that gets opened. RecentGet limits the menu to the first m_intRecentEntries
 * slots, while all kSlots are kept. RecentChoose turns a slot into an OpenStore or OpenFtpStore
 * signal, or reports it and drops it.
 */
#include "core/clsRecent.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modFunctions.h"
#include "core/modLanguage.h"
#include "core/modSettingsStore.h"

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("Recent");

// Builds keys such as Position3 from a name and a slot number.
QString key(const char* name, int n) {
    return QLatin1String(name) + QString::number(n);
}

bool isFtp(const QString& strTarget) {
    return strTarget.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}
} // namespace

clsRecent::clsRecent(QObject* parent) : QObject(parent) {
    // When cSettings is null, the member default of 4 is kept.
    if (cSettings)
        m_intRecentEntries = cSettings->intRecentEntries();
}

void clsRecent::setIntRecentEntries(int v) {
    // Changed is emitted only for a real change after clamping; setting 12 while 9 is current
    // emits nothing.
    v = std::clamp(v, 1, 9);
    if (v == m_intRecentEntries)
        return;
    m_intRecentEntries = v;
    Q_EMIT Changed();
}

clsRecent::Slot clsRecent::ReadSlot(int n) {
    return {GetSetting(kSection, key("Datei", n)), GetSetting(kSection, key("Position", n)),
            GetSetting(kSection, key("FTPUser", n))};
}

void clsRecent::WriteSlot(int n, const Slot& slot) {
    SaveSetting(kSection, key("Datei", n), slot.strDatei);
    SaveSetting(kSection, key("Position", n), slot.strPosition);
    SaveSetting(kSection, key("FTPUser", n), slot.strFTPUser);
}

QString clsRecent::DisplayText(const QString& strFilename) {
    if (isFtp(strFilename)) {
        QString address = strFilename;
        if (address.endsWith(QLatin1Char('/')))
            address.chop(1);
        const QString rest = address.mid(6);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return address;
        const QString server = QStringLiteral("ftp://") + rest.left(slash);
        const QString path = rest.mid(slash + 1);
        const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
        // A store in the server's top folder keeps its name; two such stores on one server
        // would otherwise look the same in the menu.
        if (last < 0)
            return server + QLatin1Char('/') + path;
        return server + QStringLiteral("/../") + path.mid(last + 1);
    }
    const FileParts parts = SplitPath(strFilename);
    // For a local path, the file name with its extension is shown, or the bare name when SplitPath
    // finds no extension.
    return parts.strExt.isEmpty() ? parts.strName : parts.strFile;
}

void clsRecent::RecentSet(const QString& strFilename, const QString& strFTPUsername) {
    if (strFilename.isEmpty())
        return;
    int found = 0;
    // The search stops at the first slot whose Position equals the target exactly; found stays 0
    // for a target not in the list.
    for (int n = 1; n <= kSlots && found == 0; ++n)
        if (GetSetting(kSection, key("Position", n)) == strFilename)
            found = n;
    // A target already in slot 1 rewrites nothing, but Changed is still emitted.
    if (found != 1) {
        SettingsBatch batch;
        // A known store leaves its own slot; a new one pushes the last slot out.
        const int from = found > 1 ? found - 1 : kSlots - 1;
        // Copies run from the bottom upward, so each slot is read before it is overwritten.
        for (int k = from; k >= 1; --k)
            WriteSlot(k + 1, ReadSlot(k));
        // A local file writes an empty user, which clears any user left in slot 1 from before.
        WriteSlot(1, {DisplayText(strFilename), strFilename, strFTPUsername});
    }
    Q_EMIT Changed();
}

void clsRecent::RecentDelete(int Nummer) {
    // Out-of-range numbers do nothing and emit no Changed.
    if (Nummer < 1 || Nummer > kSlots)
        return;
    {
        // The batch's scope closes before Changed is emitted.
        SettingsBatch batch;
        for (int k = Nummer; k < kSlots; ++k)
            WriteSlot(k, ReadSlot(k + 1));
        // The last slot is freed rather than left as a second copy of the slot before it, which
        // a later delete would otherwise bring into the menu twice.
        WriteSlot(kSlots, {});
    }
    Q_EMIT Changed();
}

QString clsRecent::RecentFilename(int Nummer) const {
    return GetSetting(kSection, key("Position", Nummer));
}

QString clsRecent::RecentUsername(int Nummer) const {
    return GetSetting(kSection, key("FTPUser", Nummer));
}

QString clsRecent::RecentDisplayText(int Nummer) const {
    return GetSetting(kSection, key("Datei", Nummer));
}

QList<clsRecent::Entry> clsRecent::RecentGet() const {
    QList<Entry> entries;
    for (int n = 1; n <= m_intRecentEntries; ++n) {
        const Slot slot = ReadSlot(n);
        if (slot.strPosition.isEmpty())
            continue;
        // A "&" in a file name is shown as itself, not as a second access key.
        QString text = slot.strDatei;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        // For slot 3 the caption reads like "&3 A && B.lkh". Nummer is the slot number, so free
        // slots leave gaps in the numbering.
        entries.append({n, QLatin1Char('&') + QString::number(n) + QLatin1Char(' ') + text, slot.strPosition});
    }
    return entries;
}

void clsRecent::RecentChoose(int Nummer) {
    const QString target = RecentFilename(Nummer);
    if (target.isEmpty())
        return;
    // Tested first, so only targets that are not an existing file are treated as FTP.
    if (FileExists(target)) {
        Q_EMIT OpenStore(target);
        return;
    }
    if (isFtp(target)) {
        const QString user = RecentUsername(Nummer);
        if (user.isEmpty())
            cErrors->ErrorMsg(QStringLiteral("Dies ist kein gültiger Recent-Eintrag"));
        else
            Q_EMIT OpenFtpStore(target, user);
        return;
    }
    cErrors->ErrorMsg(GetLanguageText(QStringLiteral("FileNotFound"), QStringLiteral("cErrors"), target));
    // The slot is removed after the message is shown; RecentDelete then emits Changed.
    RecentDelete(Nummer);
}
