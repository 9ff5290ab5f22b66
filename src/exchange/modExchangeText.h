#pragma once
// Text files of the exchange formats: decoding (UTF-8, or Windows-1252 for files of the old
// Windows program), line-wise reading with any mix of line ends, character references, and
// writing through QSaveFile so that a failed write never destroys the previous file.

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <functional>

// A byte-order mark (UTF-8, UTF-16) decides first, then a charset declared in a <meta> tag near
// the start; otherwise every valid UTF-8 sequence is read as UTF-8 and every other byte as
// Windows-1252, so that files of the old Windows program read as they always did and one stray
// byte in a UTF-8 file spoils nothing else. NUL characters are dropped.
QString DecodeText(const QByteArray& data);
// Valid UTF-8 sequences as UTF-8, every other byte as Windows-1252.
QString DecodeMixed(QByteArrayView data);
// Windows-1252 throughout.
QString DecodeCp1252(QByteArrayView data);

// The largest files the readers accept: a whole bookmark file, and one shortcut file.
constexpr qint64 kMaxBookmarkFileSize = 50 * 1024 * 1024;
constexpr qint64 kMaxShortcutFileSize = 64 * 1024;

enum class FileRead { Ok, Failed, NotRegular, TooLarge };
// The bytes of a regular file of at most maxBytes. Devices, pipes and sockets are never opened
// for reading (a pipe would block, a device may never end).
FileRead ReadFileBytes(const QString& strFilename, qint64 maxBytes, QByteArray& data);
// The same for a path in the file system's own bytes.
FileRead ReadFileBytes(const QByteArray& nativePath, qint64 maxBytes, QByteArray& data);
// The same for a name inside the open folder dirFd, however long the folder's own path is.
FileRead ReadFileBytesAt(int dirFd, const QByteArray& nativeName, qint64 maxBytes, QByteArray& data);
// The decoded contents of a file, under the same conditions.
FileRead ReadTextFile(const QString& strFilename, QString& strText, qint64 maxBytes = kMaxBookmarkFileSize);
// The German message for a file that was not read: names the file and why it was skipped.
QString ReadErrorText(const QString& strFilename, FileRead why, qint64 maxBytes = kMaxBookmarkFileSize);

// Hands out the lines of a text one by one; CR LF, LF and a lone CR all end a line.
class clsLineReader {
public:
    explicit clsLineReader(QString text) : m_text(std::move(text)) {}
    bool Next(QString& line);
    bool AtEnd() const { return m_pos >= m_text.size(); }
    qsizetype Position() const { return m_pos; }
    qsizetype Size() const { return m_text.size(); }

private:
    QString m_text;
    qsizetype m_pos = 0;
};

// All TAB characters removed, then the leading blanks.
QString NormaliseLine(const QString& strLine);
// Repeatedly cuts out the first "<" up to and including the next ">" (to the end when none follows).
QString StripTags(const QString& strLine);
// Named (the HTML 4 set) and numeric character references back to characters; unknown ones stay.
QString DecodeEntities(const QString& strText);
// "&", "<", ">" and the double quote as references; TAB, CR and LF as numeric references, so
// that a value always stays on its one line.
QString EscapeMarkup(const QString& strText);

// A text file written as UTF-8 without BOM through QSaveFile: the target is replaced only by
// Commit(), and only when every byte reached the file. The file is opened unbuffered, so that
// every write is checked here: QSaveFile renames the file even when the last flush of its own
// buffer fails, and a full disk would then leave a cut-off file in place of the old one.
class clsTextFileWriter {
public:
    explicit clsTextFileWriter(const QString& strFilename);
    ~clsTextFileWriter();
    clsTextFileWriter(const clsTextFileWriter&) = delete;
    clsTextFileWriter& operator=(const clsTextFileWriter&) = delete;

    bool Open();
    void Write(const QString& strText);
    void WriteLine(const QString& strText = QString()) { Write(strText + QStringLiteral("\r\n")); }
    void WriteBytes(QByteArrayView data);
    // Replaces the target; false (and the target untouched) when anything failed.
    bool Commit();
    // True once a write failed; nothing more is written then.
    bool Failed() const { return m_failed; }
    // Why the file could not be written: "Der Datenträger ist voll." when it was no room.
    QString ErrorString() const;
    bool DiskFull() const { return m_diskFull; }
    QString FileName() const { return m_file.fileName(); }

private:
    QSaveFile m_file;
    QByteArray m_buffer;
    static constexpr qsizetype kBufferSize = 1 << 16;
    bool m_failed = false;
    bool m_diskFull = false;
    int m_errorNumber = 0;
    void Flush();
    void Put(const char* data, qint64 size);
};

// Writes all of data to a file opened unbuffered, again after a short write, so that a full
// disk shows as an error and not as a shorter file. errorNumber gets errno of the failure.
bool WriteFully(QFileDevice& file, const char* data, qint64 size, int& errorNumber);
// Everything written reached the file system: nothing is left in the device's buffer.
bool FlushFully(QFileDevice& file, int& errorNumber);
// The reason shown for a failed write: the disk being full, or the device's own text.
bool IsDiskFullError(const QFileDevice& file, int errorNumber);
QString WriteFailureReason(const QFileDevice& file, int errorNumber);
// German words for why a file could not be written: by the system's error number where one is
// known, else by the device's error; an error that fits none keeps the original text in
// parentheses after a German sentence.
QString FileErrorText(QFileDevice::FileError error, int errorNumber, const QString& strOriginal);
QString DiskFullText();

// The error box for a file that could not be written; the old file is still there.
void ReportWriteError(const QString& strFilename, const QString& strReason);
// The error box for a source file that exists but cannot be read.
void ReportReadError(const QString& strFilename, FileRead why = FileRead::Failed,
                     qint64 maxBytes = kMaxBookmarkFileSize);

// Progress of a long import or export (done, total), for the command-line tool's bar.
using ExchangeProgressFn = std::function<void(qint64, qint64)>;
void SetExchangeProgress(ExchangeProgressFn fn);
void ExchangeProgress(qint64 done, qint64 total);
bool ExchangeProgressWanted();
