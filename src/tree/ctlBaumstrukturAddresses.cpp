// Addresses into and out of the tree control: pasting addresses from the clipboard and dragging
// entries out to other programs.

#include "tree/ctlBaumstruktur.h"

#include "core/clsErrors.h"
#include "core/clsSettings.h"
#include "core/modClasses.h"
#include "net/clsTitleFetcher.h"
#include "store/clsBookmark.h"
#include "store/clsStore.h"
#include "store/clsUndo.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/modAddresses.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeWidget>

namespace {
using Loader = clsBaumstruktLoadStruct;
}

// The fetcher is made on first use and connected once, so later calls return the same object
// without adding a second connection. It is parented to the control, so Qt deletes it together
// with the control.
clsTitleFetcher* ctlBaumstruktur::TitleFetcher() {
    if (!m_titleFetcher) {
        m_titleFetcher = new clsTitleFetcher(this);
        connect(m_titleFetcher, &clsTitleFetcher::TitleFetched, this, [this](long id, const QString& title) {
            const QString key = Loader::BookmarkKey(id);
            // A title can arrive after its node has gone from the tree; the result is then
            // dropped.
            if (!HasNode(key))
                return;
            SetNodeText(key, title);
            cErrors->Guard([&] {
                // The node is placed again because its text has just changed.
                m_core->PlaceNode(key);
                // The panel shows the new title unless the user is editing that entry.
                if (lkhSelectedBookmark()->lngId() == id && !lkhSelectedBookmark()->Changed())
                    m_core->CallNodeClick();
            });
        });
    }
    return m_titleFetcher;
}

bool ctlBaumstruktur::PasteAddresses() {
    // Nothing is pasted while the chooser is active or no database is open; false reports that
    // nothing was pasted.
    if (m_core->Chooser() || !Store() || !Store()->db())
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // An entry copied inside the tree carries its own format and is left to the entry paste.
    if (!data || data->hasFormat(TreeEntryMimeType()))
        return false;
    const PastedAddresses pasted = AddressesFromMime(data);
    if (pasted.urls.isEmpty()) {
        // Text that holds no address leaves an entry copied earlier to the entry paste.
        if (pasted.intIgnored == 0 || lkhClipboard())
            return false;
        cErrors->Info(QStringLiteral("Die Zwischenablage enthält keine Adresse."), QStringLiteral("Einfügen"));
        return true;
    }
    RunCommand(
        [&] {
            const long folder = SelectedFolder(true);
            // The pasted bookmarks go again with one Ctrl+Z.
            clsUndoStep step(Store(), QStringLiteral("Einfügen"));
            const QList<long> ids = AddAddressBookmarks(Store(), folder, pasted.urls);
            // When no bookmark was added, the code returns before Commit and before the tree is
            // touched.
            if (ids.isEmpty())
                return;
            step.Commit();
            m_core->GiveStruct(folder, 2, true);
            for (long id : ids)
                m_core->PlaceNode(Loader::BookmarkKey(id));
            // The first pasted bookmark becomes the selection.
            m_core->SelectEntry(ids.constFirst());
            if (pasted.intIgnored > 0)
                cErrors->Info(IgnoredLinesText(pasted.intIgnored), QStringLiteral("Einfügen"));
            if (cSettings->blnFetchTitle()) {
                QList<QPair<long, QString>> items;
                // The loop walks ids and takes the url at the same index, so it needs one url for
                // each id, in the same order.
                for (qsizetype i = 0; i < ids.size(); ++i)
                    items.append({ids.at(i), pasted.urls.at(i)});
                TitleFetcher()->Fetch(Store(), items);
            }
        },
        true);
    return true;
}

void ctlBaumstruktur::StartExternalDrag(const QList<long>& ids) {
    QMimeData* data = nullptr;
    // If building the data fails, data stays null and no drag starts.
    cErrors->Guard([&] { data = EntriesMimeData(Store(), ids); });
    if (!data)
        return;
    // With no formats there is nothing to offer. The data is still owned here, so it is deleted.
    if (data->formats().isEmpty()) {
        delete data;
        return;
    }
    // When a handler is set, it receives the data and no QDrag is started.
    if (fnExternalDrag) {
        fnExternalDrag(data);
        return;
    }
    auto* drag = new QDrag(trvBaumstruktur);
    // The QDrag takes ownership of the mime data. exec runs until the drop and offers copy or
    // link, with copy as the default.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}
