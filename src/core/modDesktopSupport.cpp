/*
 * Keeps the two replaceable desktop checks as function-local statics, created on first use.
 */
#include "core/modDesktopSupport.h"

std::function<bool()>& DesktopTrayAvailable() {
    static std::function<bool()> probe;
    return probe;
}

std::function<bool()>& DesktopEdgeReservable() {
    static std::function<bool()> probe;
    return probe;
}

bool blnDesktopTrayAvailable() {
    // An empty std::function tests false, so the check is only called once it has been set.
    return !DesktopTrayAvailable() || DesktopTrayAvailable()();
}

bool blnDesktopEdgeReservable() {
    return !DesktopEdgeReservable() || DesktopEdgeReservable()();
}
