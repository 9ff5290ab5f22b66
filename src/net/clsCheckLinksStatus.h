#pragma once
// What the status of a checked link means. One table sorts every status into a kind: HTTP
// answers by what the server said (client errors by name, server errors), the made-up numbers
// of the request layer by what went wrong on the network, and the rest. The statistics of the
// link-check window and of `lkh check` count by these kinds, in this order; the details list,
// the log and the command line describe a single link with the kind's text.

#include <QString>
#include <array>

enum class LinkStatusKind {
    Ok,
    NotFound,     // 404
    Gone,         // 410
    Forbidden,    // 401, 403
    ClientError,  // any other 4xx
    ServerError,  // 5xx
    HostNotFound, // the name does not resolve
    Refused,      // no one listens
    Tls,          // the TLS handshake failed, mostly on the certificate
    Timeout,      // no sign of life within the time limit
    Redirect,     // a redirect chain that never reached a page
    Unknown,      // status 0 (closed without an answer), 1xx, 6xx and any other number
    NotChecked,   // not fetched at all (mailto:, javascript: ...)
};

// The heading a kind is listed under; None for kinds that stand on their own.
enum class LinkStatusGroup { None, ClientError, Network };

class clsCheckLinksStatus {
public:
    static constexpr int kKinds = int(LinkStatusKind::NotChecked) + 1;
    using Counters = std::array<long, kKinds>;

    // The kinds in the order the statistics list them.
    static const std::array<LinkStatusKind, kKinds>& Kinds();

    static LinkStatusKind KindOf(long lngStatus);
    static LinkStatusGroup GroupOf(LinkStatusKind kind);
    // Stands for the request layer's verdict, not for an answer of the server.
    static bool IsNetworkFailure(long lngStatus);
    // A stored status that is no failure: the page answered, or the address was not fetched.
    static bool IsFine(long lngStatus);

    // The name of a kind as the statistics show it, without the colon ("Nicht gefunden (404)").
    static QString Caption(LinkStatusKind kind);
    // The heading of a group ("Netzwerk"); "" for None.
    static QString GroupCaption(LinkStatusGroup group);
    // A failed link in a few words, with its own number where the kind covers several
    // ("Zugriff verweigert (403)", "Zeitüberschreitung").
    static QString Text(long lngStatus);
    // The name used for a kind's labels and for its language key ("NotFound").
    static QString Key(LinkStatusKind kind);
    static QString GroupKey(LinkStatusGroup group);

    // What a link's result says for a person: the answer's status line for a real HTTP answer
    // ("HTTP/1.1 404 Not Found"); for a network failure the kind's text, followed by the
    // request layer's reason in parentheses when it gave one.
    static QString Description(long lngStatus, const QString& strStatusLine);
};
