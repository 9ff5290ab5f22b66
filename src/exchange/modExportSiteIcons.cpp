#include "exchange/modExportSiteIcons.h"

#include "net/clsSiteIcons.h"

QString ExportSiteIconImg(const QString& strURL) {
    const QString uri = clsSiteIcons::DataURI(clsSiteIcons::HostKey(strURL), 16);
    if (uri.isEmpty())
        return QString();
    // The address holds letters, digits and "+/=:;," only: safe in an attribute and in the
    // single-quoted texts of the tree script.
    return QStringLiteral("<img src=\"") + uri + QStringLiteral("\" width=16 height=16 border=0 alt=\"\"> ");
}
