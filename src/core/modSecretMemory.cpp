#include "core/modSecretMemory.h"

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

void ProtectProcessSecrets() {
    static const bool done = [] {
        // Not dumpable: no core file even where the soft limit is raised again, and no ptrace or
        // /proc/<pid>/mem by other processes of the same user.
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        // Only the soft limit: the hard one would bind every program started from here (the
        // browsers) for good, and the non-dumpable flag already keeps this process's core.
        struct rlimit lim {};
        if (::getrlimit(RLIMIT_CORE, &lim) == 0) {
            lim.rlim_cur = 0;
            ::setrlimit(RLIMIT_CORE, &lim);
        }
        return true;
    }();
    (void)done;
}

namespace {
// The whole allocation, also the room before the text (left by removing from its front) and after
// it (left by shortening it), where earlier characters may still stand. isDetached() is false for
// a shared buffer and for static text (literals), which cannot be written; data() on a buffer of
// our own does not copy it.
template <typename Text> void WipeBuffer(Text& t) {
    if (!t.isDetached() || t.capacity() == 0)
        return;
    const qsizetype before = t.data_ptr().freeSpaceAtBegin();
    auto* begin = t.data() - before;
    ::explicit_bzero(begin, size_t(t.capacity()) * sizeof(*begin));
}
} // namespace

void WipeSecret(QString& s) {
    WipeBuffer(s);
    s = QString();
}

void WipeSecret(QByteArray& b) {
    WipeBuffer(b);
    b = QByteArray();
}
