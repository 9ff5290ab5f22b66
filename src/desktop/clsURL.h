#pragma once
// The address and the page title read from a running browser; both empty when nothing could be read.

#include <QString>

class clsURL {
public:
    QString strURL() const { return m_strURL; }
    void setStrURL(const QString& v) { m_strURL = v; }
    QString strTitle() const { return m_strTitle; }
    void setStrTitle(const QString& v) { m_strTitle = v; }

private:
    QString m_strURL;
    QString m_strTitle;
};
