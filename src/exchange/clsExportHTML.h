#pragma once
// Publishes a folder of the open store as HTML pages laid out by a template: a static page, a
// scripted outline in a frame set, or a frame set with the folder outline beside one page of
// links per folder.

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

class clsExportHTML {
public:
    // strTemplate is the template text; strTemplateFile its file name, where the pictures are found.
    // Each is false (after an error box) when a file could not be written; then none of the
    // old files has been replaced.
    bool ExportStatic(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath, const QString& strTemplate);
    bool ExportDynamic(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath, const QString& strTemplate,
                       const QString& strTemplateFile);
    bool ExportDynamicMultipleFiles(long lngFolder, bool blnIncludeSubfolders, const QString& strToPath,
                                    const QString& strTemplate, const QString& strTemplateFile);

    // Markup characters and the German umlauts as named references, every other non-ASCII
    // character as a numeric one.
    static QString EscapeHTML(const QString& strText);
    // The value of "<!--NAME=value-->", or nullopt when the template has no such parameter.
    static std::optional<QString> TemplateParameter(const QString& strTemplate, const QString& strName);
    // The four parameter comments cut out and the line breaks at the very start removed.
    static QString RemoveTemplateParameters(QString strTemplate);
    // The built-in template, used when the chosen one has no place for the tree.
    static QString DefaultTemplate();

private:
    QString IconParameter(const QString& strTemplate, const QString& strName, const QString& strTemplateFile,
                          const QString& strToFolder);
    // Writes a page into a new file beside its target; Publish() puts them all in place.
    bool WriteFile(const QString& strFilename, const QString& strText);
    bool WriteFileBytes(const QString& strFilename, QByteArrayView data);
    // Renames every written file over its target when all of them were written completely,
    // else removes them: a full disk half-way through leaves all the old pages as they were.
    bool Publish();
    void Failed(const QString& strFilename, const QString& strReason);
    bool m_failed = false;
    struct Staged {
        QString strTemp;
        QString strTarget;
    };
    std::vector<Staged> m_staged;
    struct StagedGuard {
        clsExportHTML* self;
        ~StagedGuard();
    };
};
