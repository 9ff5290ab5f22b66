#pragma once
// The filter box above the main tree ("Filter", Ctrl+L; Esc clears). While it holds text, the
// tree shows only the entries whose title, address or keywords contain every typed word, with
// the folders above them, all open. Clearing it brings back the tree as it was: the same open
// folders and the same selection. The matching runs on clsBaumFilter's index, built when the
// box gets the focus (or at the first keystroke) and again after the store changed.
//
//   auto* filter = new ctlBaumFilter(tree, parentWidget);
//   filter->PlaceAbove();          // after every geometry change of the tree

#include "tree/clsBaumFilter.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

class ctlBaumstruktur;

class ctlBaumFilter : public QLineEdit {
    Q_OBJECT
public:
    ctlBaumFilter(ctlBaumstruktur* tree, QWidget* parent);

    clsBaumFilter& Engine() { return m_engine; }
    // True while the tree shows a filtered view.
    bool Filtering() const { return m_filtering; }
    // Entries matched by the current text (shown or not).
    int MatchCount() const { return m_matchCount; }
    // At most this many matches are put into the tree; more are counted in the tooltip only.
    static constexpr int kMaxShown = 5000;

    // Moves the box over the top of the tree's current area and lets the tree have the rest.
    void PlaceAbove();
    // Gives the box the focus with its text selected (Ctrl+L).
    void FocusFilter();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Reads the index unless it is current.
    void BuildIndex();
    void Apply();
    void ShowMatches();
    void Restore();
    void TreeReloaded();

    QPointer<ctlBaumstruktur> m_tree;
    clsBaumFilter m_engine;
    bool m_filtering = false;
    bool m_restoring = false;
    int m_matchCount = 0;
    // The tree as it was before the first typed letter.
    QStringList m_savedExpanded;
    QString m_savedSelected;
};
