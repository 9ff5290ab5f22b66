#pragma once
// What sockets, TLS and the servers report, as a German user reads it. The reports themselves
// stay as they came (logs and the protocol code work with them); where one reaches a window it
// is shown with a German sentence first and the original after it in parentheses, so that a
// search for the original still finds it.

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

QString GermanSocketError(QAbstractSocket::SocketError error);
QString GermanSslError(QSslError::SslError error);
QString GermanNetworkReplyError(QNetworkReply::NetworkError error);

// "German sentence (original)" for a report from the socket layer (its error texts and its
// "TLS: …" reports), the mail sender's own English texts and a request's time-out; any other
// text, a server's reply or one of the program's German texts, comes back unchanged.
QString ShownNetworkText(const QString& strOriginal);
