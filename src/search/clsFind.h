#pragma once
// Finds entries of a store by words in their title, address, description or keywords,
// optionally limited to a folder, a kind, a rating and dead links, and reports every hit by a
// signal. The whole search is one statement; the search text is one bound value that a function
// of the program compares with the fields, so nothing the user types can change the statement
// itself, and no number of words runs into the engine's limits.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class clsStore;
struct sqlite3;

class clsFind : public QObject {
    Q_OBJECT
public:
    // More hits than this end the search with FoundTooMuch.
    static constexpr int kMaxHits = 50;

    // A link counts as dead from this status on; failed checks are stored as 998 and 999.
    static constexpr int kDeadLinkStatus = 400;

    // The rating comparisons by index (intRating1): "=", ">", "<", "<>".
    static QString RatingOperator(int intRating1);

    // A condition with its bound values, in the order of the placeholders.
    struct Condition {
        QString strSql;
        QVariantList params;
    };

    // Null searches the store the user works on.
    explicit clsFind(clsStore* store = nullptr, QObject* parent = nullptr);

    // Runs the whole search before it returns, raising the signals on the way.
    // lngSearchFolder 0 or less searches the whole store; intRating1 -1 means no rating condition.
    void Start(const QString& strSearchString, long lngSearchFolder, bool blnSearchSubfolders, bool blnIncludeBookmarks,
               bool blnIncludeFolders, bool blnSearchInTitle, bool blnSearchInURL, bool blnSearchInDesc,
               bool blnSearchInKeywords, int intRating1, int intRating2, bool blnDeadLink);

    // The statement Start runs, with its bound values; nullopt when nothing can match (both
    // kinds or all fields left out), in which case no statement runs at all.
    static std::optional<Condition> BuildStatement(const QString& strSearchString, long lngSearchFolder,
                                                   bool blnSearchSubfolders, bool blnIncludeBookmarks,
                                                   bool blnIncludeFolders, bool blnSearchInTitle, bool blnSearchInURL,
                                                   bool blnSearchInDesc, bool blnSearchInKeywords, int intRating1,
                                                   int intRating2, bool blnDeadLink);
    // The search text split into terms: at every single space, empty terms dropped; a phrase in
    // double quotes (after an optional sign) stays one term with its quotes.
    static QStringList SplitSearchString(const QString& strSearchString);
    // The condition that the search runs: true when the search text matches any of the fields
    // (of "Titel", "URL", "Beschreibung", "Stichworte"). It gives exactly the results of the
    // field conditions of ConstructSearchString joined by OR, folding included.
    static Condition MatchCondition(const QString& strSearchString, const QStringList& fields);
    // The condition for one field ("Titel", "URL", "Beschreibung" or "Stichworte") as a chain of
    // LIKE comparisons, one bound pattern per phrase.
    static Condition ConstructSearchString(const QString& strField, const QStringList& arSuchbegriffe);
    // The same condition over any expression of the program's own (a folded column).
    static Condition ConditionFor(const QString& strExpression, const QStringList& arSuchbegriffe);
    // The LIKE pattern that finds a phrase anywhere in a field, letter case folded, with the
    // wildcard and escape characters of the phrase taken literally.
    static QString LikePattern(const QString& strPhrase);
    // The folding applied to both sides of every comparison: composed form (NFC), then full
    // case folding, except that "ß" stays itself and "İ" becomes "i".
    static QString FoldCase(const QString& strText);
    // Makes the folding and matching functions known to a connection; harmless when they are
    // known already.
    static void RegisterFunctions(sqlite3* handle);

Q_SIGNALS:
    void BookmarkFound(long lngId, const QString& strTitle, const QString& strURL, const QString& strPosition,
                       bool blnFolder);
    void NoResults();
    void FoundTooMuch();
    void Finished();

private:
    clsStore* store() const;
    clsStore* m_store;
};
