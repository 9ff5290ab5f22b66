#include "desktop/clsMenuLoadStruct.h"

#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "core/modLanguage.h"
#include "net/clsSiteIcons.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <algorithm>
#include <exception>

namespace {
// The tree's order and the trash folder (the only row marked Trash) left out, so nothing in the
// trash can appear either. The limit keeps a huge folder from being read whole for a menu that
// shows only its beginning.
const QString kLevelSql = QStringLiteral("SELECT id,titel,ordner,trash,LastHTTPStatus,LastAccess,bytBewertung,URL "
                                         "FROM favoriten WHERE parent=? AND Trash=0 %order LIMIT ?");

QString FolderKey(long lngId) {
    return QStringLiteral("fo_") + QString::number(lngId);
}
QString BookmarkKey(long lngId) {
    return QStringLiteral("fi_") + QString::number(lngId);
}
long IdOfKey(const QString& strKey) {
    return strKey.mid(3).toLong();
}

constexpr int kIconProgram = 0;
constexpr int kIconFolder = 1;
constexpr int kIconFile = 2;

// Tabs would be taken for the start of a shortcut text and line breaks would make an item
// several lines high: every control character shows as a blank.
QString OneLine(const QString& strText) {
    QString out = strText;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out;
}

QString DoubleAmpersands(QString strText) {
    return strText.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void Run(const std::function<void()>& command) {
    if (command)
        command();
}
} // namespace

QString clsMenuLoadStruct::MenuCaption(const QString& strTitle) {
    QString caption = OneLine(strTitle);
    if (caption.size() > kMaxCaption) {
        qsizetype keep = kMaxCaption - 4;
        // Never half a character outside the basic plane.
        if (caption.at(keep - 1).isHighSurrogate())
            --keep;
        caption = caption.left(keep) + QStringLiteral(" ...");
    }
    return DoubleAmpersands(caption);
}

void clsMenuLoadStruct::PutToTNA(TrayIconWindow* window) {
    m_window = window;
    if (m_window)
        m_window->setToolTip(QStringLiteral("Linkhort 3.0"));
}

void clsMenuLoadStruct::ShowTNAIcon() {
    if (!m_window)
        return;
    try {
        m_window->ShowIcon();
    } catch (const std::exception&) {
        // A desktop without a notification area: the program works on without the icon.
    }
}

void clsMenuLoadStruct::HideTNAIcon() {
    if (!m_window)
        return;
    try {
        m_window->HideIcon();
    } catch (const std::exception&) {
    }
}

bool clsMenuLoadStruct::TNAIconShown() const {
    return m_window && m_window->IconShown();
}

clsDbDatabase* clsMenuLoadStruct::Database() const {
    if (m_dbSource)
        return m_dbSource();
    clsStore* store = MainStore();
    return store ? store->db() : nullptr;
}

void clsMenuLoadStruct::LoadTree() {
    if (!cSettings->blnShowInTray())
        return;
    ShowTNAIcon();
    ClearMenu();
    const bool visible = Ask(m_hooks.mainWindowVisible);
    AddMenuItem(visible ? QStringLiteral("Minimieren")
                        : GetLanguageText(QStringLiteral("Restore"), QStringLiteral("cMenuLoadStruct")),
                KeyRestore(), true, 0, 0, kIconProgram);
    AddMenuItem(QStringLiteral("Angedockt"), KeyDock(), false, 0, 0, -1, Ask(m_hooks.docked));
    AddMenuItem(GetLanguageText(QStringLiteral("Exit"), QStringLiteral("cMenuLoadStruct")), KeyEnd());
    if (clsDbDatabase* db = Database()) {
        AddMenuItem(QStringLiteral("-"), QString());
        LoadFolder(db, 1, 0, 2, false);
    }
}

void clsMenuLoadStruct::LoadFolder(clsDbDatabase* db, long lngFolder, int lParentIndex, int intLevels,
                                   bool blnFirstOnly) {
    struct Row {
        long id;
        QString titel;
        bool folder;
        QString url;
    };
    const int parent = lParentIndex < 1 ? 0 : lParentIndex;
    // The menu's own commands (at the top: restore, dock, end and the separator) take room too;
    // at least one entry and the item that leads on always show.
    int room = m_intMaxEntries;
    for (const int child : ChildrenOf(parent)) {
        const QString& key = m_items.at(child - 1).strKey;
        if (!key.startsWith(QLatin1String("fo_")) && !key.startsWith(QLatin1String("fi_")) &&
            !key.startsWith(QLatin1String("mo_")))
            --room;
    }
    room = std::max(room, 2);
    const int limit = blnFirstOnly ? 1 : room + 1;
    QList<Row> rows;
    try {
        QString sql = kLevelSql;
        sql.replace(QStringLiteral("%order"), cSettings->strSortSQL());
        auto rs = db->OpenRecordset(sql, {qlonglong(lngFolder), limit});
        for (; !rs->EOF_(); rs->MoveNext())
            rows.append({long(rs->Field(0).toLongLong()), rs->Field(1).toString(), rs->Field(2).toLongLong() != 0,
                         rs->Field(7).toString()});
        rs->Close();
    } catch (const DbError&) {
        // A level that cannot be read stays empty, as in the tree.
        return;
    }
    // All rows fit, or all but the last before the item that leads on.
    const bool cut = !blnFirstOnly && rows.size() > room;
    int shown = 0;
    for (const Row& r : rows) {
        if (cut && shown == room - 1) {
            AddMenuItem(MoreCaption(), MoreKey(lngFolder), false, lngFolder, parent);
            break;
        }
        ++shown;
        if (r.folder) {
            const int index =
                AddMenuItem(r.titel, FolderKey(r.id), false, r.id, parent, kIconFolder);
            if (index > 0 && (intLevels == 0 || intLevels > 1))
                LoadFolder(db, r.id, index, intLevels == 0 ? 0 : intLevels - 1, true);
        } else {
            const QString host = clsSiteIcons::HostKey(r.url);
            AddMenuItem(r.titel, BookmarkKey(r.id), false, r.id, parent, kIconFile, false, true,
                        clsSiteIcons::HasIcon(host) ? host : QString());
        }
        if (blnFirstOnly)
            break;
    }
}

void clsMenuLoadStruct::ClearMenu() {
    m_items.clear();
    m_keys.clear();
    ++m_lngGeneration;
    Q_EMIT Cleared();
}

int clsMenuLoadStruct::AddMenuItem(const QString& sCaption, const QString& sKey, bool bDefault, long lItemData,
                                   int lParentIndex, int lIconIndex, bool bChecked, bool bEnabled,
                                   const QString& sSiteIcon) {
    if (!sKey.isEmpty())
        if (const int existing = m_keys.value(sKey, 0))
            return existing;
    if (lParentIndex > m_items.size())
        return 0;
    TrayMenuItem item;
    item.strCaption = MenuCaption(sCaption);
    item.strKey = sKey;
    item.lngItemData = lItemData;
    item.lngParentIndex = lParentIndex < 1 ? 0 : lParentIndex;
    item.lngIconIndex = lIconIndex;
    item.strSiteIcon = sSiteIcon;
    item.bChecked = bChecked;
    item.bEnabled = bEnabled;
    item.bDefault = bDefault;
    // Docking is switched on and off; its check shows the state.
    item.bCheckable = sKey == KeyDock();
    m_items.append(item);
    const int index = int(m_items.size());
    if (!sKey.isEmpty())
        m_keys.insert(sKey, index);
    Q_EMIT ItemAdded(index);
    return index;
}

void clsMenuLoadStruct::ChangeTitle(const QString& sKey, const QString& sNewCaption) {
    const int index = FindKey(sKey);
    if (index < 1)
        return;
    m_items[index - 1].strCaption = DoubleAmpersands(OneLine(sNewCaption));
    Q_EMIT ItemChanged(index);
}

const TrayMenuItem* clsMenuLoadStruct::Item(int lIndex) const {
    if (lIndex < 1 || lIndex > m_items.size())
        return nullptr;
    return &m_items.at(lIndex - 1);
}

QList<int> clsMenuLoadStruct::ChildrenOf(int lParentIndex) const {
    QList<int> out;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).lngParentIndex == lParentIndex)
            out << i + 1;
    return out;
}

void clsMenuLoadStruct::MenuOpened(quint64 generation, int lIndex, const QString& sKey) {
    if (generation != m_lngGeneration)
        return;
    const TrayMenuItem* item = Item(lIndex);
    if (!item || item->strKey != sKey || !sKey.startsWith(QLatin1String("fo_")))
        return;
    clsDbDatabase* db = Database();
    if (!db)
        return;
    LoadFolder(db, IdOfKey(sKey), lIndex, 2, false);
}

void clsMenuLoadStruct::MenuClick(quint64 generation, int lIndex, const QString& sKey) {
    if (generation != m_lngGeneration)
        return;
    const TrayMenuItem* item = Item(lIndex);
    if (!item || item->strKey != sKey)
        return;
    if (sKey == KeyEnd()) {
        Run(m_hooks.quit);
    } else if (sKey == KeyRestore()) {
        SysTrayDoubleClick();
    } else if (sKey == KeyDock()) {
        try {
            Run(m_hooks.toggleDocked);
        } catch (const std::exception&) {
            // Docking that fails leaves the program as it was; the menu is no place to report it.
        }
    } else if (sKey.startsWith(QLatin1String("mo_"))) {
        if (m_hooks.showFolder)
            m_hooks.showFolder(IdOfKey(sKey));
    } else if (sKey.startsWith(QLatin1String("fi_"))) {
        // The store the item came from is still the open one: the generation says so.
        if (m_hooks.openBookmark)
            m_hooks.openBookmark(IdOfKey(sKey));
    }
}

void clsMenuLoadStruct::SysTrayDoubleClick() {
    if (!Ask(m_hooks.mainWindowVisible))
        Run(m_hooks.restoreWindow);
    else
        Run(m_hooks.hideMainWindow);
}

void clsMenuLoadStruct::StoreChanged() {
    if (!m_items.isEmpty())
        ClearMenu();
    else
        ++m_lngGeneration;
}
