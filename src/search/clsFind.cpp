#include "search/clsFind.h"

#include "store/clsDatabaseRead.h"
#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// The engine's own LIKE folds only ASCII letters; the field is folded by this function and the
// pattern by FoldCase, so "ÄPFEL" finds "äpfel" as well. It serves the plain LIKE form of a
// condition (ConstructSearchString); the search itself uses kFindFunction.
const char* const kFoldFunction = "lkh_fold";
// lkh_find(search text, field, ...): whether the search text matches any of the fields.
const char* const kFindFunction = "lkh_find";

// Characters whose case folding is longer than one character. Qt folds one character to one;
// these complete it to the full folding, except that "ß" stays itself (so "Straße" and
// "Strasse" stay different) and the dotted capital I folds to a plain "i" (so "istanbul" finds
// "İstanbul").
struct FullFold {
    char16_t from;
    char16_t to[3];
};
constexpr FullFold kFullFolds[] = {
    {0x0130, {0x0069}},
    {0x0149, {0x02BC, 0x006E}},
    {0x01F0, {0x006A, 0x030C}},
    {0x0390, {0x03B9, 0x0308, 0x0301}},
    {0x03B0, {0x03C5, 0x0308, 0x0301}},
    {0x0587, {0x0565, 0x0582}},
    {0x1E96, {0x0068, 0x0331}},
    {0x1E97, {0x0074, 0x0308}},
    {0x1E98, {0x0077, 0x030A}},
    {0x1E99, {0x0079, 0x030A}},
    {0x1E9A, {0x0061, 0x02BE}},
    {0x1F50, {0x03C5, 0x0313}},
    {0x1F52, {0x03C5, 0x0313, 0x0300}},
    {0x1F54, {0x03C5, 0x0313, 0x0301}},
    {0x1F56, {0x03C5, 0x0313, 0x0342}},
    {0x1F80, {0x1F00, 0x03B9}},
    {0x1F81, {0x1F01, 0x03B9}},
    {0x1F82, {0x1F02, 0x03B9}},
    {0x1F83, {0x1F03, 0x03B9}},
    {0x1F84, {0x1F04, 0x03B9}},
    {0x1F85, {0x1F05, 0x03B9}},
    {0x1F86, {0x1F06, 0x03B9}},
    {0x1F87, {0x1F07, 0x03B9}},
    {0x1F88, {0x1F00, 0x03B9}},
    {0x1F89, {0x1F01, 0x03B9}},
    {0x1F8A, {0x1F02, 0x03B9}},
    {0x1F8B, {0x1F03, 0x03B9}},
    {0x1F8C, {0x1F04, 0x03B9}},
    {0x1F8D, {0x1F05, 0x03B9}},
    {0x1F8E, {0x1F06, 0x03B9}},
    {0x1F8F, {0x1F07, 0x03B9}},
    {0x1F90, {0x1F20, 0x03B9}},
    {0x1F91, {0x1F21, 0x03B9}},
    {0x1F92, {0x1F22, 0x03B9}},
    {0x1F93, {0x1F23, 0x03B9}},
    {0x1F94, {0x1F24, 0x03B9}},
    {0x1F95, {0x1F25, 0x03B9}},
    {0x1F96, {0x1F26, 0x03B9}},
    {0x1F97, {0x1F27, 0x03B9}},
    {0x1F98, {0x1F20, 0x03B9}},
    {0x1F99, {0x1F21, 0x03B9}},
    {0x1F9A, {0x1F22, 0x03B9}},
    {0x1F9B, {0x1F23, 0x03B9}},
    {0x1F9C, {0x1F24, 0x03B9}},
    {0x1F9D, {0x1F25, 0x03B9}},
    {0x1F9E, {0x1F26, 0x03B9}},
    {0x1F9F, {0x1F27, 0x03B9}},
    {0x1FA0, {0x1F60, 0x03B9}},
    {0x1FA1, {0x1F61, 0x03B9}},
    {0x1FA2, {0x1F62, 0x03B9}},
    {0x1FA3, {0x1F63, 0x03B9}},
    {0x1FA4, {0x1F64, 0x03B9}},
    {0x1FA5, {0x1F65, 0x03B9}},
    {0x1FA6, {0x1F66, 0x03B9}},
    {0x1FA7, {0x1F67, 0x03B9}},
    {0x1FA8, {0x1F60, 0x03B9}},
    {0x1FA9, {0x1F61, 0x03B9}},
    {0x1FAA, {0x1F62, 0x03B9}},
    {0x1FAB, {0x1F63, 0x03B9}},
    {0x1FAC, {0x1F64, 0x03B9}},
    {0x1FAD, {0x1F65, 0x03B9}},
    {0x1FAE, {0x1F66, 0x03B9}},
    {0x1FAF, {0x1F67, 0x03B9}},
    {0x1FB2, {0x1F70, 0x03B9}},
    {0x1FB3, {0x03B1, 0x03B9}},
    {0x1FB4, {0x03AC, 0x03B9}},
    {0x1FB6, {0x03B1, 0x0342}},
    {0x1FB7, {0x03B1, 0x0342, 0x03B9}},
    {0x1FBC, {0x03B1, 0x03B9}},
    {0x1FC2, {0x1F74, 0x03B9}},
    {0x1FC3, {0x03B7, 0x03B9}},
    {0x1FC4, {0x03AE, 0x03B9}},
    {0x1FC6, {0x03B7, 0x0342}},
    {0x1FC7, {0x03B7, 0x0342, 0x03B9}},
    {0x1FCC, {0x03B7, 0x03B9}},
    {0x1FD2, {0x03B9, 0x0308, 0x0300}},
    {0x1FD3, {0x03B9, 0x0308, 0x0301}},
    {0x1FD6, {0x03B9, 0x0342}},
    {0x1FD7, {0x03B9, 0x0308, 0x0342}},
    {0x1FE2, {0x03C5, 0x0308, 0x0300}},
    {0x1FE3, {0x03C5, 0x0308, 0x0301}},
    {0x1FE4, {0x03C1, 0x0313}},
    {0x1FE6, {0x03C5, 0x0342}},
    {0x1FE7, {0x03C5, 0x0308, 0x0342}},
    {0x1FF2, {0x1F7C, 0x03B9}},
    {0x1FF3, {0x03C9, 0x03B9}},
    {0x1FF4, {0x03CE, 0x03B9}},
    {0x1FF6, {0x03C9, 0x0342}},
    {0x1FF7, {0x03C9, 0x0342, 0x03B9}},
    {0x1FFC, {0x03C9, 0x03B9}},
    {0xFB00, {0x0066, 0x0066}},
    {0xFB01, {0x0066, 0x0069}},
    {0xFB02, {0x0066, 0x006C}},
    {0xFB03, {0x0066, 0x0066, 0x0069}},
    {0xFB04, {0x0066, 0x0066, 0x006C}},
    {0xFB05, {0x0073, 0x0074}},
    {0xFB06, {0x0073, 0x0074}},
    {0xFB13, {0x0574, 0x0576}},
    {0xFB14, {0x0574, 0x0565}},
    {0xFB15, {0x0574, 0x056B}},
    {0xFB16, {0x057E, 0x0576}},
    {0xFB17, {0x0574, 0x056D}},
};

const FullFold* fullFold(char16_t c) {
    if (c < kFullFolds[0].from)
        return nullptr;
    const auto* end = std::end(kFullFolds);
    const auto* it =
        std::lower_bound(std::begin(kFullFolds), end, c, [](const FullFold& f, char16_t v) { return f.from < v; });
    return it != end && it->from == c ? it : nullptr;
}

bool isAscii(const char* text, int bytes) {
    for (int i = 0; i < bytes; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (isAscii(text, bytes)) {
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

// A term in double quotes is one phrase taken literally: never an operator, quotes removed.
bool isQuoted(const QString& term) {
    return term.size() >= 2 && term.startsWith(QLatin1Char('"')) && term.endsWith(QLatin1Char('"'));
}
QString unquoted(const QString& term) {
    return isQuoted(term) ? term.mid(1, term.size() - 2).trimmed() : term;
}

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
        if (isQuoted(term)) {
            const QString phrase = unquoted(term);
            if (!phrase.isEmpty())
                patterns.last().words << phrase;
        } else if (first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('?')) {
            if (term.size() < 2)
                continue;
            const QString word = unquoted(term.mid(1));
            if (first == QLatin1Char('+'))
                start(" AND ", false, word);
            else if (first == QLatin1Char('-'))
                start(" AND ", true, word);
            else
                start(" OR ", false, word);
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

// A search text compiled for lkh_find. The LIKE form of a field condition is a chain of
// comparisons joined by AND, OR and AND NOT; AND binds closer than OR, so the chain is an OR of
// conjunctions. Each distinct phrase becomes one needle of a multi-pattern automaton, so every
// field is read once per row however many terms there are, and each conjunction then only
// looks up which phrases occurred.
class CompiledQuery {
public:
    explicit CompiledQuery(const QList<Pattern>& patterns) {
        std::vector<Literal> current;
        QHash<QByteArray, int> ids;
        for (const Pattern& p : patterns) {
            if (p.strJoin == QLatin1String(" OR ")) {
                m_conjunctions.push_back(std::move(current));
                current.clear();
            }
            const QByteArray phrase = clsFind::FoldCase(p.words.join(QLatin1Char(' '))).toUtf8();
            int id = kAnyValue;
            if (!phrase.isEmpty()) {
                id = ids.value(phrase, -1);
                if (id < 0) {
                    id = int(m_needles.size());
                    ids.insert(phrase, id);
                    m_needles.push_back(phrase);
                }
            }
            const bool negated = p.blnNotLike != (p.strJoin == QLatin1String(" AND NOT "));
            current.push_back(Literal{id, negated});
        }
        m_conjunctions.push_back(std::move(current));
        // A conjunction can only hold when one of its needles (not negated) occurs; it is
        // looked at only when that needle was found. Without such a needle it is looked at
        // for every value.
        m_triggered.resize(m_needles.size());
        for (size_t c = 0; c < m_conjunctions.size(); ++c) {
            const auto trigger = std::find_if(m_conjunctions[c].begin(), m_conjunctions[c].end(),
                                              [](const Literal& l) { return !l.negated && l.needle != kAnyValue; });
            if (trigger == m_conjunctions[c].end())
                m_always.push_back(int(c));
            else
                m_triggered[size_t(trigger->needle)].push_back(int(c));
        }
        buildAutomaton();
        m_seen.assign((m_needles.size() + 63) / 64, 0);
    }

    // Whether one field's text (UTF-8, not null) satisfies the condition.
    bool MatchField(const char* text, int bytes) {
        if (!m_needles.empty() && !scan(text, bytes, false)) {
            // Not plain ASCII: fold the whole text and read it again.
            const QByteArray folded = clsFind::FoldCase(QString::fromUtf8(text, bytes)).toUtf8();
            scan(folded.constData(), int(folded.size()), true);
        }
        bool hit = false;
        for (int c : m_always)
            if ((hit = holds(m_conjunctions[size_t(c)])))
                break;
        for (size_t i = 0; i < m_found.size() && !hit; ++i)
            for (int c : m_triggered[size_t(m_found[i])])
                if ((hit = holds(m_conjunctions[size_t(c)])))
                    break;
        return hit;
    }

private:
    // The empty phrase: LIKE '%%' matches every value that is not null.
    static constexpr int kAnyValue = -1;
    struct Literal {
        int needle;
        bool negated;
    };

    bool seen(int needle) const { return m_seen[size_t(needle) / 64] >> (needle % 64) & 1U; }
    bool holds(const std::vector<Literal>& conjunction) const {
        for (const Literal& l : conjunction)
            if ((l.needle == kAnyValue || seen(l.needle)) == l.negated)
                return false;
        return true;
    }

    void buildAutomaton() {
        // Bytes that occur in no needle share class 0; ASCII capitals share the class of their
        // small letter, which folds plain ASCII text while it is read.
        m_class.fill(0);
        int classes = 1;
        for (const QByteArray& n : m_needles)
            for (char ch : n) {
                const auto b = static_cast<unsigned char>(ch);
                if (m_class[b] == 0)
                    m_class[b] = uint16_t(classes++);
            }
        for (int c = 'A'; c <= 'Z'; ++c)
            m_class[size_t(c)] = m_class[size_t(c - 'A' + 'a')];
        m_classes = classes;

        // The trie of the needles; -1 marks a missing edge.
        std::vector<int> own{-1};
        m_next.assign(size_t(m_classes), -1);
        for (size_t id = 0; id < m_needles.size(); ++id) {
            int state = 0;
            for (char ch : m_needles[id]) {
                const size_t edge = size_t(state) * size_t(m_classes) + m_class[static_cast<unsigned char>(ch)];
                if (m_next[edge] < 0) {
                    m_next[edge] = int(own.size());
                    own.push_back(-1);
                    m_next.resize(own.size() * size_t(m_classes), -1);
                }
                state = m_next[edge];
            }
            own[size_t(state)] = int(id);
        }
        // Breadth first: failure links and the full transition table, and for every state the
        // needles that end there, its own and those of its failure chain.
        const size_t states = own.size();
        std::vector<int> fail(states, 0), order;
        order.reserve(states);
        for (int c = 0; c < m_classes; ++c) {
            int& t = m_next[size_t(c)];
            if (t < 0)
                t = 0;
            else if (t > 0)
                order.push_back(t);
        }
        for (size_t i = 0; i < order.size(); ++i) {
            const int s = order[i];
            for (int c = 0; c < m_classes; ++c) {
                int& t = m_next[size_t(s) * size_t(m_classes) + size_t(c)];
                const int viaFail = m_next[size_t(fail[size_t(s)]) * size_t(m_classes) + size_t(c)];
                if (t < 0) {
                    t = viaFail;
                } else {
                    fail[size_t(t)] = viaFail;
                    order.push_back(t);
                }
            }
        }
        std::vector<std::vector<int>> outputs(states);
        for (int s : order) {
            if (own[size_t(s)] >= 0)
                outputs[size_t(s)].push_back(own[size_t(s)]);
            const auto& inherited = outputs[size_t(fail[size_t(s)])];
            outputs[size_t(s)].insert(outputs[size_t(s)].end(), inherited.begin(), inherited.end());
        }
        m_outBegin.assign(states + 1, 0);
        for (size_t s = 0; s < states; ++s) {
            m_outBegin[s + 1] = m_outBegin[s] + int(outputs[s].size());
            m_out.insert(m_out.end(), outputs[s].begin(), outputs[s].end());
        }
        // The table holds each target as the offset of its row, negative (minus one) for a
        // state where needles end: one load and one sign test per byte read.
        for (int& t : m_next) {
            const int offset = t * m_classes;
            t = outputs[size_t(t)].empty() ? offset : -offset - 1;
        }
    }

    // Marks the needles that occur in the text. Text that is not folded yet stops at its first
    // byte outside ASCII with false: only plain ASCII is folded while it is read.
    bool scan(const char* text, int bytes, bool folded) {
        for (int needle : m_found)
            m_seen[size_t(needle) / 64] = 0;
        m_found.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        const int* next = m_next.data();
        const uint16_t* cls = m_class.data();
        int offset = 0;
        for (int i = 0; i < bytes; ++i) {
            const unsigned char b = p[i];
            if (b >= 0x80 && !folded)
                return false;
            const int t = next[offset + cls[b]];
            if (t >= 0) {
                offset = t;
                continue;
            }
            offset = -t - 1;
            const int state = offset / m_classes;
            for (int o = m_outBegin[size_t(state)]; o < m_outBegin[size_t(state) + 1]; ++o) {
                const int needle = m_out[size_t(o)];
                uint64_t& word = m_seen[size_t(needle) / 64];
                const uint64_t bit = uint64_t(1) << (needle % 64);
                if (!(word & bit)) {
                    word |= bit;
                    m_found.push_back(needle);
                }
            }
        }
        return true;
    }

    std::vector<std::vector<Literal>> m_conjunctions;
    std::vector<QByteArray> m_needles;
    std::array<uint16_t, 256> m_class{};
    int m_classes = 1;
    std::vector<int> m_next;
    std::vector<int> m_outBegin;
    std::vector<int> m_out;
    std::vector<uint64_t> m_seen;
    // The needles found in the current value, in the order found.
    std::vector<int> m_found;
    std::vector<std::vector<int>> m_triggered;
    std::vector<int> m_always;
};

void findFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        // The search text is a bound value and stays the same for the whole statement, so it
        // is compiled on the first row and kept with the statement for the others.
        auto* query = static_cast<CompiledQuery*>(sqlite3_get_auxdata(ctx, 0));
        std::unique_ptr<CompiledQuery> compiled;
        if (!query) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
            const QString search = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
            compiled = std::make_unique<CompiledQuery>(parseTerms(clsFind::SplitSearchString(search)));
            query = compiled.get();
        }
        bool hit = false;
        for (int i = 1; i < argc && !hit; ++i) {
            // A missing value matches nothing, as LIKE on null is never true.
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
                continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            hit = query->MatchField(text ? text : "", sqlite3_value_bytes(argv[i]));
        }
        sqlite3_result_int(ctx, hit ? 1 : 0);
        if (compiled)
            sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void* p) { delete static_cast<CompiledQuery*>(p); });
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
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
    // Composed first, so a title stored decomposed matches what a keyboard types.
    const QString composed = strText.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed.at(i);
        if (c.isHighSurrogate() && i + 1 < composed.size() && composed.at(i + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, composed.at(i + 1)));
            out += QChar(QChar::highSurrogate(folded));
            out += QChar(QChar::lowSurrogate(folded));
            ++i;
        } else if (const FullFold* f = fullFold(c.unicode())) {
            for (char16_t to : f->to)
                if (to)
                    out += QChar(to);
        } else {
            out += c.toCaseFolded();
        }
    }
    return out;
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
    const QStringList words = strSearchString.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList terms;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // A phrase in double quotes, possibly after a sign, stays one term up to the word that
        // closes it; a quote that is never closed is an ordinary character.
        const QChar first = word.at(0);
        const qsizetype open =
            first == QLatin1Char('"') ? 0
            : (first == QLatin1Char('+') || first == QLatin1Char('-') || first == QLatin1Char('?')) &&
                    word.size() > 1 && word.at(1) == QLatin1Char('"')
                ? 1
                : -1;
        qsizetype close = -1;
        if (open >= 0)
            for (qsizetype j = i; j < words.size() && close < 0; ++j)
                if (words.at(j).endsWith(QLatin1Char('"')) && (j > i || word.size() > open + 1))
                    close = j;
        if (close < 0) {
            terms << word;
            continue;
        }
        terms << words.mid(i, close - i + 1).join(QLatin1Char(' '));
        i = close;
    }
    return terms;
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
        c.strSql += QStringLiteral("%1%2 LIKE ? ESCAPE '\\'")
                        .arg(strExpression, p.blnNotLike ? QStringLiteral(" NOT") : QString());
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
        filters << QStringLiteral("LastHTTPStatus>=%1").arg(kDeadLinkStatus);

    filters << MatchCondition(strSearchString, fields).strSql;
    st.params << strSearchString;
    // One row more than may be shown is enough to know that there are too many.
    st.strSql += QStringLiteral("SELECT Id,Titel,URL,Ordner FROM Favoriten WHERE %1 LIMIT %2")
                     .arg(filters.join(QStringLiteral(" AND ")))
                     .arg(kMaxHits + 1);
    return st;
}

clsFind::Condition clsFind::MatchCondition(const QString& strSearchString, const QStringList& fields) {
    Condition c;
    for (const QString& field : fields)
        if (!searchFields().contains(field))
            throw DbError(DbErr::ItemNotFound, QStringLiteral("Unbekanntes Suchfeld: %1").arg(field));
    c.strSql = QStringLiteral("%1(?,%2)").arg(QLatin1String(kFindFunction), fields.join(QLatin1Char(',')));
    c.params << strSearchString;
    return c;
}

void clsFind::RegisterFunctions(sqlite3* handle) {
    if (!handle)
        return;
    for (const auto& [name, args, fn] :
         {std::tuple{kFoldFunction, 1, &foldFunction}, std::tuple{kFindFunction, -1, &findFunction}}) {
        const int rc = sqlite3_create_function(handle, name, args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn,
                                               nullptr, nullptr);
        // The engine refuses to replace a function while a statement runs; it is there already then.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            throw DbError(DbErr::General, QString::fromUtf8(sqlite3_errmsg(handle)));
    }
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
