// Writes a store with many bookmarks in nested folders, for measuring and for trying the
// program on a store of realistic size.

#include "benchStore.h"

#include "store/clsDbEngine.h"
#include "store/clsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    BenchLayout layout;
    QString error;
    // --force may appear anywhere and any number of times; it is removed before the layout options
    // are parsed.
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    // The one remaining argument must be the file. A leftover option, such as an unknown flag or a
    // repeated layout option, fails here while error is still empty.
    if (!TakeLayoutOptions(args, layout, error) || args.size() != 1 || args.first().startsWith(QLatin1String("-"))) {
        std::fprintf(stderr,
                     "%s\nusage: gen-store FILE [--bookmarks N] [--levels L] [--fanout F] [--seed S] [--force]\n",
                     qUtf8Printable(error));
        return 2;
    }
    const QString file = args.first();
    if (QFileInfo::exists(file) && !force) {
        std::fprintf(stderr, "%s exists; --force replaces it\n", qUtf8Printable(file));
        return 1;
    }
    BenchInit();
    int rc = 0;
    {
        // The store lives in this block so that it is destroyed before BenchDone frees the global
        // objects.
        clsStore store;
        QElapsedTimer timer;
        timer.start();
        try {
            if (CreateAndOpen(store, file)) {
                const QList<long> folders = CreateFolders(store, layout);
                AddRows(store, BookmarkRows(layout, folders));
                std::printf("%s: %s bookmarks in the %s folders of level %d (fanout %d) (%.1f s)\n",
                            qUtf8Printable(file), qUtf8Printable(FormatCount(layout.bookmarks)),
                            qUtf8Printable(FormatCount(folders.size())), layout.levels, layout.fanout,
                            timer.elapsed() / 1000.0);
            } else {
                rc = 1;
            }
        } catch (const DbError& e) {
            // This catches a DbError thrown while creating folders or rows; CreateAndOpen prints
            // its own CreateDB failures and returns false instead.
            std::fprintf(stderr, "engine error %d: %s\n", e.number(), qUtf8Printable(e.message()));
            rc = 1;
        }
    }
    BenchDone();
    return rc;
}
