#pragma once
// Finds bookmarks that point to the same address, either the same URL or the same location
// with the file name ignored, and reports them group by group. On request every member of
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

    // The location of a URL that the path check compares.
    static QString PathValue(const QString& strURL);

Q_SIGNALS:
    // A new group: the first bookmark's id and title, and the group's comparison value.
    void Section(long lngId, const QString& strTitel, const QString& strURL);
    // A further member of the current group.
    void Dublette(long lngId, const QString& strTitel);
    void Finished();

private:
    void Check(bool blnPath, long lngMoveToFolder);
    clsStore* store() const;
    clsStore* m_store;
};
