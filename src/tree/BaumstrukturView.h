#pragma once
// What a tree on screen offers to the loader and to the tree commands. The widget implements it
// with keyed items; the headless tests with an in-memory tree. Nodes are addressed by their key
// ("fo_" + id for a folder, "fi_" + id for a bookmark); an unknown key is never an error.

#include <QString>
#include <QStringList>

class BaumstrukturView {
public:
    virtual ~BaumstrukturView() = default;

    // Nodes. AddNode fails (false) when the key exists already or the parent node is missing;
    // an empty parent key adds at the top level.
    virtual bool HasNode(const QString& strKey) const = 0;
    virtual bool AddNode(const QString& strParentKey, const QString& strKey, const QString& strText,
                         const QString& strIcon) = 0;
    virtual void RemoveNode(const QString& strKey) = 0;
    virtual void RemoveChildren(const QString& strKey) = 0;
    virtual void Clear() = 0;
    virtual int NodeCount() const = 0;
    // Key of the first top-level node, "" when the tree is empty.
    virtual QString FirstKey() const = 0;
    // "" for a top-level node or an unknown key.
    virtual QString ParentKey(const QString& strKey) const = 0;
    virtual int ChildCount(const QString& strKey) const = 0;
    virtual QString NodeText(const QString& strKey) const = 0;
    virtual void SetNodeText(const QString& strKey, const QString& strText) = 0;
    virtual QString NodeIcon(const QString& strKey) const = 0;
    virtual void SetNodeIcon(const QString& strKey, const QString& strIcon) = 0;
    // A colour as the settings keep it (0x00BBGGRR).
    virtual void SetNodeColor(const QString& strKey, qint64 lngColor) = 0;
    // Back to the tree's default text colour.
    virtual void ResetNodeColor(const QString& strKey) = 0;

    // Selection and expansion. SelectNode scrolls the node into view and does not run the
    // selection handling; ExpandNode loads the level below as a user's expand does.
    virtual QString SelectedKey() const = 0;
    virtual void SelectNode(const QString& strKey) = 0;
    virtual void ExpandNode(const QString& strKey) = 0;
    virtual void CollapseNode(const QString& strKey) = 0;
    virtual bool IsExpanded(const QString& strKey) const = 0;
    // Keys of the expanded folder nodes, each parent before its children.
    virtual QStringList ExpandedKeys() const = 0;
    // Moves a node among its siblings to stand before strBeforeKey ("": last), keeping its
    // subtree, what of it is expanded and the selection.
    virtual void MoveNodeBefore(const QString& strKey, const QString& strBeforeKey) = 0;
    // Lets pending events run (going down a long parent chain redraws on the way).
    virtual void LetEventsRun() {}
    // Brackets a load of many nodes so that the view can add them in batches; nests.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    // Several selected nodes: their keys with the current node first, and selecting several (the
    // first becomes the current node; the selection handling does not run). A view that
    // selects one node at a time keeps to SelectedKey.
    virtual QStringList SelectedKeys() const {
        const QString key = SelectedKey();
        return key.isEmpty() ? QStringList() : QStringList{key};
    }
    virtual void SelectNodes(const QStringList& keys) {
        if (!keys.isEmpty())
            SelectNode(keys.constFirst());
    }

    // Interaction that only the window can do.
    virtual void StartLabelEdit(const QString& strKey) = 0;
    virtual void ShowPopupMenu() = 0;
    // The system clipboard.
    virtual QString ClipboardText() = 0;
    virtual void SetClipboardText(const QString& strText) = 0;
};
