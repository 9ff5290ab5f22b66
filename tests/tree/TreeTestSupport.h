/*
 * Provides gtest fixtures for the bookmark tree. MemoryTreeView implements BaumstrukturView over a
 * hash of nodes plus an ordered top-level list, and records label edits, popups and clipboard text
 * so tests can inspect them. StoreTest creates and opens a fresh store file for each test and
 * registers it as the main store, with SQL helpers on the Favoriten table. TreeTest adds a
 * clsBaumstrukturCore that drives the view. The core gets the view when it is built, and the view
 * gets the core pointer so that its expand and collapse calls reach the core. Setup and teardown
 * run in mirrored order.
 */
#pragma once
// A store file in the test's folder with helpers to fill it, and an in-memory tree that stands
// where the widget stands, so that the loader and the commands run headless.

#include "LkhTest.h"

#include "store/clsDatabaseBase.h"
#include "store/clsDatabaseData.h"
#include "store/clsDatabaseDefinition.h"
#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"
#include "tree/BaumstrukturView.h"
#include "tree/clsBaumstruktLoadStruct.h"
#include "tree/clsBaumstrukturCore.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Each node stores its parent key and an ordered list of child keys, so sibling order is insertion
// order unless MoveNodeBefore changes it. An empty parent key means top level, whose order is kept
// in top. Getters read through nodes.value(), which gives a default Node for an unknown key, so
// they answer empty text, no parent and zero children instead of failing.
class MemoryTreeView : public BaumstrukturView {
public:
    // color stays empty until SetNodeColor is called, so a test can tell a reset node from a
    // coloured one whatever the colour value.
    struct Node {
        QString parent;
        QString text;
        QString icon;
        std::optional<qint64> color;
        bool expanded = false;
        QStringList children;
    };

    bool HasNode(const QString& k) const override { return nodes.contains(k); }
    // Refuses a key that is already present, or a non-empty parent that is not in the tree, by
    // returning false with the state unchanged. Only a successful add raises adds.
    bool AddNode(const QString& p, const QString& k, const QString& text, const QString& icon) override {
        if (nodes.contains(k) || (!p.isEmpty() && !nodes.contains(p)))
            return false;
        nodes.insert(k, Node{p, text, icon, std::nullopt, false, {}});
        (p.isEmpty() ? top : nodes[p].children).append(k);
        ++adds;
        return true;
    }
    // Removes depth first: RemoveChildren clears the subtree, then the key leaves its parent's
    // list and the multi-selection. If the node was selected, the selection moves to its parent,
    // which is an empty string for a top-level node.
    void RemoveNode(const QString& k) override {
        if (!nodes.contains(k))
            return;
        RemoveChildren(k);
        const QString p = nodes.value(k).parent;
        (p.isEmpty() ? top : nodes[p].children).removeAll(k);
        nodes.remove(k);
        multi.removeAll(k);
        if (selected == k)
            selected = p;
    }
    // Iterates over a copy of the child list because each RemoveNode call edits this node's
    // children in place. If the selection was anywhere inside the removed subtree it falls back to
    // k. For example, with a grandchild g of k selected, removing k's children leaves selected ==
    // k.
    void RemoveChildren(const QString& k) override {
        if (!nodes.contains(k))
            return;
        const QStringList children = nodes.value(k).children;
        for (const QString& c : children)
            RemoveNode(c);
        if (!selected.isEmpty() && !nodes.contains(selected))
            selected = k;
    }
    // Drops only the node data and the single selection; multi, the counters, labelEdits and the
    // core pointer keep their values.
    void Clear() override {
        nodes.clear();
        top.clear();
        selected.clear();
    }
    int NodeCount() const override { return int(nodes.size()); }
    // Gives an empty string when there are no top-level nodes, because QStringList::value returns
    // a default for an index out of range.
    QString FirstKey() const override { return top.value(0); }
    QString ParentKey(const QString& k) const override { return nodes.value(k).parent; }
    int ChildCount(const QString& k) const override { return int(nodes.value(k).children.size()); }
    QString NodeText(const QString& k) const override { return nodes.value(k).text; }
    void SetNodeText(const QString& k, const QString& t) override {
        if (nodes.contains(k))
            nodes[k].text = t;
    }
    QString NodeIcon(const QString& k) const override { return nodes.value(k).icon; }
    void SetNodeIcon(const QString& k, const QString& i) override {
        if (nodes.contains(k))
            nodes[k].icon = i;
    }
    void SetNodeColor(const QString& k, qint64 c) override {
        if (nodes.contains(k))
            nodes[k].color = c;
    }
    void ResetNodeColor(const QString& k) override {
        if (nodes.contains(k))
            nodes[k].color.reset();
    }
    QString SelectedKey() const override { return selected; }
    // Like the widget, showing a node opens its collapsed ancestors.
    void SelectNode(const QString& k) override {
        if (!nodes.contains(k))
            return;
        selected = k;
        // A single selection replaces any multi-selection; SelectNodes stores multi again after
        // this call.
        multi.clear();
        // Walking up and prepending gives the ancestors outermost first. For root > A > B > k the
        // list is [root, A, B], so each level is expanded, and its children loaded through the
        // core, before the level beneath it.
        QStringList ancestors;
        for (QString p = nodes.value(k).parent; !p.isEmpty(); p = nodes.value(p).parent)
            ancestors.prepend(p);
        for (const QString& p : ancestors)
            ExpandNode(p);
    }
    // Expanding loads the level below, as the widget's expand signal does.
    void ExpandNode(const QString& k) override {
        // Only a change from collapsed to expanded notifies the core, so repeated expands never
        // load a level twice. When core is null, only the flag changes.
        if (!nodes.contains(k) || nodes[k].expanded)
            return;
        nodes[k].expanded = true;
        if (core)
            core->NodeExpanded(k);
    }
    void CollapseNode(const QString& k) override {
        // Mirrors ExpandNode: the core hears only of a real change from expanded to collapsed.
        if (!nodes.contains(k) || !nodes[k].expanded)
            return;
        nodes[k].expanded = false;
        if (core)
            core->NodeCollapsed(k);
    }
    bool IsExpanded(const QString& k) const override { return nodes.value(k).expanded; }
    // Walks the whole tree depth first, parents before their children and siblings in list order.
    // It descends under collapsed nodes too, so an expanded node inside a collapsed parent is
    // still listed.
    QStringList ExpandedKeys() const override {
        QStringList out;
        // Held in a std::function because a lambda can only call itself through a named callable
        // it captures.
        std::function<void(const QStringList&)> walk = [&](const QStringList& level) {
            for (const QString& k : level) {
                if (nodes.value(k).expanded)
                    out << k;
                walk(nodes.value(k).children);
            }
        };
        walk(top);
        return out;
    }
    void MoveNodeBefore(const QString& k, const QString& before) override {
        if (!nodes.contains(k))
            return;
        // Both branches give a reference to the live list, so the edits below change the order in
        // the tree itself.
        QStringList& siblings = nodes.value(k).parent.isEmpty() ? top : nodes[nodes.value(k).parent].children;
        siblings.removeAll(k);
        // An empty or unknown before key appends at the end. Example: with siblings [a, b, c],
        // moving c before a first removes c to give [a, b], finds a at 0 and yields [c, a, b].
        // Moving a with an empty before yields [b, c, a].
        const qsizetype at = before.isEmpty() ? -1 : siblings.indexOf(before);
        siblings.insert(at < 0 ? siblings.size() : at, k);
    }
    // Falls back to the base class when no multi-selection is set.
    QStringList SelectedKeys() const override { return multi.isEmpty() ? BaumstrukturView::SelectedKeys() : multi; }
    void SelectNodes(const QStringList& keys) override {
        if (keys.isEmpty())
            return;
        // SelectNode clears multi, so the full list is stored only after it; the first key becomes
        // the current node.
        SelectNode(keys.constFirst());
        multi = keys;
    }
    // The members below record what the core asked for instead of showing anything, so tests
    // assert on labelEdits, popups and clipboard.
    void StartLabelEdit(const QString& k) override { labelEdits << k; }
    void ShowPopupMenu() override { ++popups; }
    QString ClipboardText() override { return clipboard; }
    void SetClipboardText(const QString& t) override { clipboard = t; }

    // An empty key means the top level, the same as an empty parent in AddNode.
    QStringList Children(const QString& k) const { return k.isEmpty() ? top : nodes.value(k).children; }
    QStringList ChildTexts(const QString& k) const {
        QStringList out;
        for (const QString& c : Children(k))
            out << nodes.value(c).text;
        return out;
    }

    QHash<QString, Node> nodes;
    QStringList top;
    QString selected;
    QStringList multi; // several selected nodes, the current one first
    // Not owned; TreeTest sets it after creating the core and clears it before destroying the
    // core.
    clsBaumstrukturCore* core = nullptr;
    QString clipboard;
    QStringList labelEdits;
    int popups = 0;
    // Counts successful AddNode calls only and is never reset.
    int adds = 0;
};

// A fresh store (root 1, trash 2) that is the main store.
class StoreTest : public LkhTest {
protected:
    // Order matters here: the file is created, then opened (a failed open ends the test), and only
    // after that registered as the main store.
    void SetUp() override {
        LkhTest::SetUp();
        path = tempPath(QStringLiteral("tree.lkh"));
        store = std::make_unique<clsStore>();
        store->cDatabaseDefinition().CreateDB(path);
        ASSERT_TRUE(store->cDatabaseBase().OpenDB(path, QString(), false));
        SetMainStore(store.get());
    }
    void TearDown() override {
        // The main store is unregistered before the store object is destroyed, so no global
        // reference outlives it.
        SetMainStore(nullptr);
        store.reset();
        LkhTest::TearDown();
    }

    clsDbDatabase* db() { return store->db(); }
    long trashId() { return store->cDatabaseRead().GetTrashId(); }
    // Both helpers return the id of the new row; bookmark uses a fixed example address when none
    // is given.
    long folder(long parent, const QString& title) {
        return store->cDatabaseData().AddFolderToDb(parent, title, QString(), QString(), 0, true, false);
    }
    long bookmark(long parent, const QString& title, const QString& url = QStringLiteral("http://example.org/")) {
        return store->cDatabaseData().AddFileToDb(parent, title, url, QString(), QString(), 0, true, false);
    }
    void setField(long id, const QString& field, const QVariant& value) {
        // The column name is spliced into the SQL text, so only column names written in the tests
        // belong here; the value and the id are bound as parameters.
        db()->Execute(QStringLiteral("UPDATE Favoriten SET %1=? WHERE Id=?").arg(field), {value, qlonglong(id)});
    }
    QVariant field(long id, const QString& field) {
        return db()->Scalar(QStringLiteral("SELECT %1 FROM Favoriten WHERE Id=?").arg(field), {qlonglong(id)});
    }
    bool exists(long id) {
        // Existence is read from whether the scalar query gives a valid QVariant.
        return db()->Scalar(QStringLiteral("SELECT 1 FROM Favoriten WHERE Id=?"), {qlonglong(id)}).isValid();
    }
    // Node keys built the same way the loader builds them, for comparing with keys found in the
    // view.
    static QString fo(long id) { return clsBaumstruktLoadStruct::FolderKey(id); }
    static QString fi(long id) { return clsBaumstruktLoadStruct::BookmarkKey(id); }

    QString path;
    std::unique_ptr<clsStore> store;
};

// The store shown in the in-memory tree.
class TreeTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The core is created with the view, and the view then points back to it, so expand and
        // collapse calls on the view reach the core.
        core = std::make_unique<clsBaumstrukturCore>(&view);
        view.core = core.get();
    }
    void TearDown() override {
        // The back pointer is cleared before the core is destroyed, so nothing in the view can
        // call into a freed core during the rest of teardown.
        view.core = nullptr;
        core.reset();
        StoreTest::TearDown();
    }

    MemoryTreeView view;
    std::unique_ptr<clsBaumstrukturCore> core;
};
