#include "search/clsFind.h"

#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace {

// The engine's own LIKE folds only ASCII letters; the field is folded by this function and the
// pattern by FoldCase, so "ÄPFEL" finds "äpfel" as well.
const char* const kFoldFunction = "lkh_fold";

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii) {
        // LIKE folds ASCII itself: most rows pass through without a conversion.
        sqlite3_result_text(ctx, text, bytes, SQLITE_TRANSIENT);
        return;
    }
    const QByteArray folded = clsFind::FoldCase(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

const QStringList& searchFields() {
    static const QStringList fields{QStringLiteral("Titel"), QStringLiteral("URL"), QStringLiteral("Beschreibung"),
                                    QStringLiteral("Stichworte")};
    return fields;
}

// One LIKE comparison of a field condition and how it joins the comparison before it.
struct Pattern {
    QString strJoin; // "" for the first, else " AND ", " OR " or " AND NOT "
    bool blnNotLike = false;
    QStringList words;
};

QList<Pattern> parseTerms(const QStringList& terms) {
    QList<Pattern> patterns{Pattern{}};
    const auto start = [&patterns](const char* join, bool notLike, const QString& firstWord) {
        Pattern p{QLatin1String(join), notLike, {}};
        if (!firstWord.isEmpty())
            p.words << firstWord;
        patterns << p;
    };
    for (const QString& term : terms) {
        const QChar first = term.at(0);
        if (first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('?')) {
            if (term.size() < 2)
                continue;
            if (first == QLatin1Char('+'))
                start(" AND ", false, term.mid(1));
            else if (first == QLatin1Char('-'))
                start(" AND ", true, term.mid(1));
            else
                start(" OR ", false, term.mid(1));
        } else if (term.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0) {
            start(" AND ", false, QString());
        } else if (term.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0) {
            start(" OR ", false, QString());
        } else if (term.compare(QLatin1String("NOT"), Qt::CaseInsensitive) == 0) {
            start(" AND NOT ", false, QString());
        } else {
            const QString word = term.trimmed();
            if (!word.isEmpty())
                patterns.last().words << word;
        }
    }
    return patterns;
}

} // namespace

clsFind::clsFind(clsStore* store, QObject* parent) : QObject(parent), m_store(store) {}

clsStore* clsFind::store() const {
    return m_store ? m_store : MainStore();
}

QString clsFind::RatingOperator(int intRating1) {
    switch (intRating1) {
    case 0:
        return QStringLiteral("=");
    case 1:
        return QStringLiteral(">");
    case 2:
        return QStringLiteral("<");
    case 3:
        return QStringLiteral("<>");
    default:
        return QString();
    }
}

QString clsFind::FoldCase(const QString& strText) {
    return strText.toCaseFolded();
}

QString clsFind::LikePattern(const QString& strPhrase) {
    const QString folded = FoldCase(strPhrase);
    QString out;
    out.reserve(folded.size() + 4);
    out += QLatin1Char('%');
    for (QChar c : folded) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

QStringList clsFind::SplitSearchString(const QString& strSearchString) {
    return strSearchString.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

clsFind::Condition clsFind::ConstructSearchString(const QString& strField, const QStringList& arSuchbegriffe) {
    // The field name is the only text that goes into the statement; it must be one of ours.
    if (!searchFields().contains(strField))
        throw DbError(DbErr::ItemNotFound, QStringLiteral("Unbekanntes Suchfeld: %1").arg(strField));
    return ConditionFor(QStringLiteral("%1(%2)").arg(QLatin1String(kFoldFunction), strField), arSuchbegriffe);
}

clsFind::Condition clsFind::ConditionFor(const QString& strExpression, const QStringList& arSuchbegriffe) {
    Condition c;
    for (const Pattern& p : parseTerms(arSuchbegriffe)) {
        c.strSql += p.strJoin;
        c.strSql += QStringLiteral("%1%2 LIKE ? ESCAPE '\\'").arg(strExpression, p.blnNotLike ? QStringLiteral(" NOT") : QString());
        c.params << LikePattern(p.words.join(QLatin1Char(' ')));
    }
    return c;
}

std::optional<clsFind::Condition> clsFind::BuildStatement(const QString& strSearchString, long lngSearchFolder,
                                                          bool blnSearchSubfolders, bool blnIncludeBookmarks,
                                                          bool blnIncludeFolders, bool blnSearchInTitle,
                                                          bool blnSearchInURL, bool blnSearchInDesc,
                                                          bool blnSearchInKeywords, int intRating1, int intRating2,
                                                          bool blnDeadLink) {
    if (!blnIncludeBookmarks && !blnIncludeFolders)
        return std::nullopt;
    const bool wanted[] = {blnSearchInTitle, blnSearchInURL, blnSearchInDesc, blnSearchInKeywords};
    QStringList fields;
    for (int i = 0; i < 4; ++i)
        if (wanted[i])
            fields << searchFields().at(i);
    // Without a field there is nothing a word could match.
    if (fields.isEmpty())
        return std::nullopt;

    Condition st;
    const bool subtree = lngSearchFolder > 0 && blnSearchSubfolders;
    if (subtree) {
        // Everything below the folder at any depth. UNION ends even on a parent chain that
        // loops in a damaged store.
        st.strSql = QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT Id FROM Favoriten WHERE Parent=? UNION "
                                   "SELECT f.Id FROM Favoriten f JOIN sub ON f.Parent=sub.id) ");
        st.params << qlonglong(lngSearchFolder);
    }
    QStringList filters;
    if (subtree) {
        filters << QStringLiteral("Id IN (SELECT id FROM sub)");
    } else if (lngSearchFolder > 0) {
        filters << QStringLiteral("Parent=?");
        st.params << qlonglong(lngSearchFolder);
    }
    if (!blnIncludeBookmarks)
        filters << QStringLiteral("Ordner<>0");
    if (!blnIncludeFolders)
        filters << QStringLiteral("Ordner=0");
    const QString op = RatingOperator(intRating1);
    if (!op.isEmpty()) {
        filters << QStringLiteral("bytBewertung%1?").arg(op);
        st.params << intRating2;
    }
    if (blnDeadLink)
        filters << QStringLiteral("LastHTTPStatus>400");

    // Each chosen field is folded once per row in the inner query, however many terms test it.
    // The inner LIMIT keeps the engine from merging the two levels (which would fold again for
    // every term).
    QStringList folded;
    for (const QString& field : fields)
        folded << QStringLiteral("%1(%2) AS fold_%2").arg(QLatin1String(kFoldFunction), field);
    st.strSql += QStringLiteral("SELECT Id,Titel,URL,Ordner FROM (SELECT Id,Titel,URL,Ordner,%1 FROM Favoriten%2 LIMIT -1) WHERE")
                     .arg(folded.join(QLatin1Char(',')),
                          filters.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filters.join(QStringLiteral(" AND ")));

    const QStringList terms = SplitSearchString(strSearchString);
    QStringList conditions;
    for (const QString& field : fields) {
        const Condition c = ConditionFor(QStringLiteral("fold_") + field, terms);
        conditions << c.strSql;
        st.params += c.params;
    }
    // One row more than may be shown is enough to know that there are too many.
    st.strSql += QStringLiteral(" (%1) LIMIT %2").arg(conditions.join(QStringLiteral(" OR "))).arg(kMaxHits + 1);
    return st;
}

void clsFind::RegisterFunctions(sqlite3* handle) {
    if (!handle)
        return;
    const int rc = sqlite3_create_function(handle, kFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                           &foldFunction, nullptr, nullptr);
    // The engine refuses to replace a function while a statement runs; it is there already then.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw DbError(DbErr::General, QString::fromUtf8(sqlite3_errmsg(handle)));
}

void clsFind::Start(const QString& strSearchString, long lngSearchFolder, bool blnSearchSubfolders,
                    bool blnIncludeBookmarks, bool blnIncludeFolders, bool blnSearchInTitle, bool blnSearchInURL,
                    bool blnSearchInDesc, bool blnSearchInKeywords, int intRating1, int intRating2, bool blnDeadLink) {
    const std::optional<Condition> st = BuildStatement(
        strSearchString, lngSearchFolder, blnSearchSubfolders, blnIncludeBookmarks, blnIncludeFolders, blnSearchInTitle,
        blnSearchInURL, blnSearchInDesc, blnSearchInKeywords, intRating1, intRating2, blnDeadLink);
    if (!st) {
        Q_EMIT NoResults();
        return;
    }
    clsStore* s = store();
    if (!s || !s->db())
        throw DbError(DbErr::General, QStringLiteral("Die Datenbank ist nicht geöffnet."));
    clsDbDatabase* db = s->db();
    RegisterFunctions(db->handle());

    struct Hit {
        long lngId;
        QString strTitle;
        QString strURL;
        bool blnFolder;
    };
    // The rows are read before anything is reported, so a receiver may use the store freely.
    QList<Hit> hits;
    {
        auto rs = db->OpenRecordset(st->strSql, st->params);
        for (; !rs->EOF_(); rs->MoveNext())
            hits << Hit{long(rs->Field(0).toLongLong()), rs->Field(1).toString(), rs->Field(2).toString(),
                        rs->Field(3).toLongLong() != 0};
    }

    int count = 0;
    for (const Hit& hit : hits) {
        const QString position = s->cDatabaseRead().GetOrdnerStruktur(hit.lngId);
        Q_EMIT BookmarkFound(hit.lngId, hit.strTitle, hit.strURL, position, hit.blnFolder);
        if (++count > kMaxHits) {
            Q_EMIT FoundTooMuch();
            break;
        }
    }
    if (count > 0)
        Q_EMIT Finished();
    else
        Q_EMIT NoResults();
}
