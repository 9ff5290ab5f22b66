#include "tree/ctlBaumFilter.h"

#include "core/clsErrors.h"
#include "core/modClasses.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/ctlBaumstruktur.h"

#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

namespace {
using Loader = clsBaumstruktLoadStruct;
}

ctlBaumFilter::ctlBaumFilter(ctlBaumstruktur* tree, QWidget* parent) : QLineEdit(parent), m_tree(tree) {
    setObjectName(QStringLiteral("txtFilter"));
    setPlaceholderText(QStringLiteral("Filter"));
    setClearButtonEnabled(true);
    setToolTip(QStringLiteral("Filter (Strg+L)"));
    // The window's key: wherever the focus is in it, Ctrl+L leads here.
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), parent ? parent->window() : this);
    key->setObjectName(QStringLiteral("keyFilter"));
    connect(key, &QShortcut::activated, this, &ctlBaumFilter::FocusFilter);
    connect(this, &QLineEdit::textChanged, this, &ctlBaumFilter::Apply);
    // Whatever changed the store makes the index old; it is read again when next needed.
    connect(tree, &ctlBaumstruktur::Changed, this, [this] {
        m_engine.Invalidate();
        // With the box in use the index is read again right after the command, not with the
        // next typed letter.
        if (hasFocus())
            QTimer::singleShot(0, this, &ctlBaumFilter::BuildIndex);
    });
    connect(&tree->Core(), &clsBaumstrukturCore::TreeLoaded, this, &ctlBaumFilter::TreeReloaded);
}

void ctlBaumFilter::PlaceAbove() {
    if (!m_tree)
        return;
    const QRect area = m_tree->geometry();
    const int h = sizeHint().height();
    setGeometry(area.left(), area.top(), area.width(), h);
    m_tree->setGeometry(area.left(), area.top() + h + 2, area.width(), std::max(area.height() - h - 2, 0));
}

void ctlBaumFilter::FocusFilter() {
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
    // The box may have kept the focus since the index went old: no focus event comes then.
    BuildIndex();
}

void ctlBaumFilter::BuildIndex() {
    // Reading the store takes a moment at 100,000 entries: before the first letter, not with it.
    if (!m_engine.Built() && m_tree && m_tree->db())
        cErrors->Guard([this] { m_engine.Build(m_tree->db()); });
}

void ctlBaumFilter::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        return;
    }
    // Down and Enter lead into the shown tree, where Enter opens the selected bookmark.
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_tree) {
        m_tree->Treeview()->setFocus(Qt::TabFocusReason);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ctlBaumFilter::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    BuildIndex();
}

void ctlBaumFilter::Apply() {
    if (!m_tree || m_restoring)
        return;
    if (clsBaumFilter::Words(text()).isEmpty()) {
        if (m_filtering)
            Restore();
        return;
    }
    if (!m_filtering) {
        if (!m_tree->db())
            return;
        // A rename in progress ends before the tree is replaced.
        if (m_tree->LabelEditing())
            m_tree->Treeview()->setFocus();
        m_savedExpanded = m_tree->ExpandedKeys();
        m_savedSelected = m_tree->SelectedKey();
        m_filtering = true;
        m_tree->Core().setFilterShown(true);
    }
    if (!m_engine.Built())
        cErrors->Guard([this] { m_engine.Build(m_tree->db()); });
    ShowMatches();
}

void ctlBaumFilter::ShowMatches() {
    const QList<int>& matches = m_engine.Match(text());
    m_matchCount = int(matches.size());
    const QList<int> shownMatches = matches.size() > kMaxShown ? matches.mid(0, kMaxShown) : matches;
    const QHash<long, QList<int>> levels = m_engine.Shown(shownMatches);
    const QString previous = m_tree->SelectedKey();
    QList<bool> isMatch(m_engine.Count(), false);
    for (int i : shownMatches)
        isMatch[i] = true;
    // The first match as the tree shows it, top down.
    QString firstMatch;

    const QDate today = QDate::currentDate();
    m_tree->BeginUpdate();
    m_tree->Clear();
    QStringList folders;
    // Parents before children; each level in the order the index holds it.
    std::function<void(long, const QString&)> add = [&](long parent, const QString& parentKey) {
        const auto it = levels.constFind(parent);
        if (it == levels.cend())
            return;
        for (int i : *it) {
            const auto& e = m_engine.EntryAt(i);
            const QString key = Loader::KeyOf(e.lngId, e.blnFolder);
            if (e.blnFolder) {
                const QString icon = e.blnTrash ? QStringLiteral("trash_full") : QStringLiteral("folder_o");
                if (!m_tree->AddNode(parentKey, key, e.strTitel, icon))
                    continue;
                if (firstMatch.isEmpty() && isMatch.at(i))
                    firstMatch = key;
                folders << key;
                add(e.lngId, key);
            } else {
                if (!m_tree->AddNode(parentKey, key, e.strTitel, Loader::BookmarkIcon(e.lngHTTPStatus, e.strURL)))
                    continue;
                if (firstMatch.isEmpty() && isMatch.at(i))
                    firstMatch = key;
                if (const auto color = Loader::BookmarkColor(e.intBewertung, e.varLastAccess, today))
                    m_tree->SetNodeColor(key, *color);
            }
        }
    };
    add(0, QString());
    m_tree->EndUpdate();
    for (const QString& key : std::as_const(folders))
        m_tree->ExpandNode(key);

    // The selection stays on an entry that still matches; a folder only shown because a match
    // lies in it gives way to the first match.
    const auto shownMatch = [&](const QString& key) {
        if (key.isEmpty() || !m_tree->HasNode(key))
            return false;
        const int i = m_engine.IndexOf(Loader::IdOfNodeKey(key));
        return i >= 0 && isMatch.at(i);
    };
    const QString select = shownMatch(m_savedSelected) ? m_savedSelected : shownMatch(previous) ? previous : firstMatch;
    if (!select.isEmpty())
        m_tree->SelectNode(select);
    m_tree->Treeview()->scrollToTop();
    if (QTreeWidgetItem* item = m_tree->Treeview()->currentItem())
        m_tree->Treeview()->scrollToItem(item);
    if (m_tree->SelectedKey() != previous || m_tree->lkhSelectedBookmark()->lngId() == 0)
        cErrors->Guard([this] { m_tree->CallNodeClick(); });
    setToolTip(matches.size() > kMaxShown
                   ? QStringLiteral("%1 von %2 Treffern angezeigt")
                         .arg(QLocale().toString(kMaxShown), QLocale().toString(qlonglong(matches.size())))
                   : QStringLiteral("Filter (Strg+L)"));
}

void ctlBaumFilter::Restore() {
    m_filtering = false;
    m_tree->Core().setFilterShown(false);
    m_restoring = true;
    m_tree->Clear();
    m_tree->LoadTree();
    for (const QString& key : std::as_const(m_savedExpanded))
        if (m_tree->HasNode(key))
            m_tree->ExpandNode(key);
    if (m_tree->HasNode(m_savedSelected)) {
        m_tree->SelectNode(m_savedSelected);
        cErrors->Guard([this] { m_tree->CallNodeClick(); });
    } else if (!m_savedSelected.isEmpty()) {
        m_tree->SelectEntry(Loader::IdOfNodeKey(m_savedSelected));
    }
    m_restoring = false;
    m_savedExpanded.clear();
    m_savedSelected.clear();
    m_matchCount = 0;
    setToolTip(QStringLiteral("Filter (Strg+L)"));
}

void ctlBaumFilter::TreeReloaded() {
    if (m_restoring)
        return;
    m_engine.Invalidate();
    // Another store or a fresh load: a filter in the box starts over on what was loaded, and
    // clearing it returns to that.
    m_filtering = false;
    m_savedExpanded.clear();
    m_savedSelected.clear();
    if (clsBaumFilter::Words(text()).isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        if (!m_filtering)
            Apply();
    });
}
