/*
 * Sorts every link status into a kind by walking one table of ranges from top to bottom, so the
 * first matching row wins, and takes the kind's group, language key, caption and texts from that
 * row. KindOf is where everything else starts: IsNetworkFailure, IsFine, Text and Description all
 * go through it, and the texts come from the language section CheckLinksStatus. Description turns
 * a stored status and its status line into words. It keeps a real server's status line and cuts
 * the request layer's own line down to its reason.
 */
#include "net/clsCheckLinksStatus.h"

#include "core/modLanguage.h"
#include "net/clsHTTP.h"

#include <QRegularExpression>

namespace {
const QString kSection = QStringLiteral("CheckLinksStatus");

// One row per kind, in the order the statistics list them. A status belongs to the first row
// whose range holds it; a status no row holds is Unknown.
struct KindRow {
    LinkStatusKind kind;
    LinkStatusGroup group;
    const char* key;
    long from;
    long to;
    // Holds ignores the second range while to2 is 0, so a row has either one range or a second one
    // that does not end at 0.
    long from2 = 0; // a second range, 0..0 for none
    long to2 = 0;
};
constexpr long kNotChecked = -1;
// Row order decides the kind: NotFound, Gone and Forbidden stand before the 400..499 row, so 404
// is NotFound while 402 falls through to ClientError. Unknown's range 1..0 is empty and never
// matches, so it is reached only as KindOf's fallback, as for status 0.
const KindRow kRows[] = {
    {LinkStatusKind::Ok, LinkStatusGroup::None, "Ok", 200, 299},
    {LinkStatusKind::NotFound, LinkStatusGroup::ClientError, "NotFound", 404, 404},
    {LinkStatusKind::Gone, LinkStatusGroup::ClientError, "Gone", 410, 410},
    {LinkStatusKind::Forbidden, LinkStatusGroup::ClientError, "Forbidden", 401, 401, 403, 403},
    {LinkStatusKind::ClientError, LinkStatusGroup::ClientError, "ClientError", 400, 499},
    {LinkStatusKind::ServerError, LinkStatusGroup::None, "ServerError", 500, 599},
    {LinkStatusKind::HostNotFound, LinkStatusGroup::Network, "HostNotFound", clsHTTP::kStatusHostNotFound,
     clsHTTP::kStatusHostNotFound},
    {LinkStatusKind::Refused, LinkStatusGroup::Network, "Refused", clsHTTP::kStatusRefused, clsHTTP::kStatusRefused},
    {LinkStatusKind::Tls, LinkStatusGroup::Network, "Tls", clsHTTP::kStatusTlsError, clsHTTP::kStatusTlsError},
    {LinkStatusKind::Timeout, LinkStatusGroup::Network, "Timeout", clsHTTP::kStatusTimeout, clsHTTP::kStatusTimeout},
    {LinkStatusKind::Redirect, LinkStatusGroup::None, "Redirect", 300, 399},
    {LinkStatusKind::Unknown, LinkStatusGroup::None, "Unknown", 1, 0},
    {LinkStatusKind::NotChecked, LinkStatusGroup::None, "NotChecked", kNotChecked, kNotChecked},
};
// Kinds copies the kinds in table order, and RowOf's fallback picks a row by position; the assert
// checks only the row count, while the rows also follow the enum's order.
static_assert(std::size(kRows) == clsCheckLinksStatus::kKinds, "one row per kind");

const KindRow& RowOf(LinkStatusKind kind) {
    for (const KindRow& row : kRows)
        if (row.kind == kind)
            return row;
    // Unknown's position in the table equals its enum value only because the rows follow the
    // enum's order.
    return kRows[int(LinkStatusKind::Unknown)];
}

bool Holds(const KindRow& row, long status) {
    return (status >= row.from && status <= row.to) || (row.to2 != 0 && status >= row.from2 && status <= row.to2);
}
} // namespace

const std::array<LinkStatusKind, clsCheckLinksStatus::kKinds>& clsCheckLinksStatus::Kinds() {
    static const auto kinds = [] {
        std::array<LinkStatusKind, kKinds> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = kRows[i].kind;
        return all;
    }();
    return kinds;
}

// Example: 403 misses Ok, NotFound and Gone, then meets Forbidden's second range 403..403 and is
// returned as Forbidden.
LinkStatusKind clsCheckLinksStatus::KindOf(long lngStatus) {
    for (const KindRow& row : kRows)
        if (Holds(row, lngStatus))
            return row.kind;
    return LinkStatusKind::Unknown;
}

LinkStatusGroup clsCheckLinksStatus::GroupOf(LinkStatusKind kind) {
    return RowOf(kind).group;
}

bool clsCheckLinksStatus::IsNetworkFailure(long lngStatus) {
    return GroupOf(KindOf(lngStatus)) == LinkStatusGroup::Network;
}

bool clsCheckLinksStatus::IsFine(long lngStatus) {
    const LinkStatusKind kind = KindOf(lngStatus);
    return kind == LinkStatusKind::Ok || kind == LinkStatusKind::NotChecked;
}

QString clsCheckLinksStatus::Key(LinkStatusKind kind) {
    return QString::fromLatin1(RowOf(kind).key);
}

QString clsCheckLinksStatus::GroupKey(LinkStatusGroup group) {
    switch (group) {
    case LinkStatusGroup::ClientError:
        return QStringLiteral("GroupClientError");
    case LinkStatusGroup::Network:
        return QStringLiteral("GroupNetwork");
    case LinkStatusGroup::None:
        break;
    }
    return QString();
}

QString clsCheckLinksStatus::Caption(LinkStatusKind kind) {
    return GetLanguageText(Key(kind), kSection);
}

QString clsCheckLinksStatus::GroupCaption(LinkStatusGroup group) {
    return group == LinkStatusGroup::None ? QString() : GetLanguageText(GroupKey(group), kSection);
}

QString clsCheckLinksStatus::Text(long lngStatus) {
    // The status itself goes along as an argument, for kinds whose text shows their own number.
    return GetLanguageText(Key(KindOf(lngStatus)) + QStringLiteral("Text"), kSection, qlonglong(lngStatus));
}

QString clsCheckLinksStatus::Description(long lngStatus, const QString& strStatusLine) {
    const LinkStatusKind kind = KindOf(lngStatus);
    if (kind == LinkStatusKind::NotChecked)
        return Text(lngStatus);
    if (!IsNetworkFailure(lngStatus))
        return strStatusLine.trimmed().isEmpty() ? Text(lngStatus) : strStatusLine;
    // The request layer words its verdict as a status line of its own ("HTTP/1.1 998 TLS: ...");
    // only the reason after the number is worth showing.
    static const QRegularExpression madeUp(QStringLiteral("^HTTP/\\d\\.\\d \\d+ ?(?:TLS: )?"));
    QString reason = strStatusLine;
    reason.remove(madeUp);
    reason = reason.trimmed();
    const QString text = Text(lngStatus);
    // A time-out has no reason beyond itself.
    if (reason.isEmpty() || kind == LinkStatusKind::Timeout || reason == text)
        return text;
    return text + QStringLiteral(" (") + reason + QLatin1Char(')');
}
