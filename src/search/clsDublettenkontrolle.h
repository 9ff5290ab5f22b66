#pragma once
// Finds bookmarks that point to the same address, either the same URL, the same location with
// the file name ignored, or a similar address (equal after normalising), and reports them group
// by group. Entries in the trash are left alone. On request every member of
// every group is moved into one folder, all moves in one transaction.

#include <QObject>
#include <QString>

class clsStore;

class clsDublettenkontrolle : public QObject {
    Q_OBJECT
public:
    // Null checks the store the user works on.
    explicit clsDublettenkontrolle(clsStore* store = nullptr, QObject* parent = nullptr);

    // Groups bookmarks with equal URLs. lngMoveToFolder above 0 moves every member there.
    void CheckExact(long lngMoveToFolder);
    // Groups bookmarks with equal locations (the URL without its file name).
    void CheckNurOrdner(long lngMoveToFolder);

    // Groups bookmarks whose addresses are equal after SimilarValue.
    void CheckSimilar(long lngMoveToFolder, bool blnLoose);

    // The location of a URL that the path check compares.
    static QString PathValue(const QString& strURL);
    // The address the similar check compares: blanks around it, the "#fragment", a default port
    // and the trailing "/" of the path dropped, scheme and host in lower case. blnLoose also
    // treats https as http and drops a leading "www." of the host.
    static QString SimilarValue(const QString& strURL, bool blnLoose);

Q_SIGNALS:
    // A new group: the first bookmark's id and title, and the group's comparison value.
    void Section(long lngId, const QString& strTitel, const QString& strURL);
    // A further member of the current group.
    void Dublette(long lngId, const QString& strTitel);
    void Finished();

private:
    enum class Mode { Exact, Path, Similar, SimilarLoose };
    void Check(Mode mode, long lngMoveToFolder);
    clsStore* store() const;
    clsStore* m_store;
};
