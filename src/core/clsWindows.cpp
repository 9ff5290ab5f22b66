/*
 * Saves and restores window placement in section "positions", keyed by the window name without its
 * first three characters. Pixels become twips (×15) on save and go back to pixels, rounded, on
 * load. LoadPos starts from the current placement and takes each value the store holds. It centres
 * a window that has no stored place and keeps a given minimum size in pixels.
 */
#include "core/clsWindows.h"

#include "core/modSettingsStore.h"

#include <cmath>

namespace {
const QString kSection = QStringLiteral("positions");
}

QString clsWindows::PositionName(const QString& strWindowName) { return strWindowName.mid(3); }

void clsWindows::SavePos(const QString& strWindowName, const WindowPlacement& current, double sngOverwriteLeft,
                         double sngOverwriteTop, double sngOverwriteWidth, double sngOverwriteHeight) {
    const QString name = PositionName(strWindowName);
    SettingsBatch batch;
    // A minimised or maximised window keeps the stored bounds as they were unless an overwrite is
    // passed, and only the left overwrite is tested here.
    if (current.windowState == 0 || sngOverwriteLeft > -1) {
        auto pick = [](double overwrite, int own) { return overwrite == -1 ? double(own) : overwrite; };
        // 100 px becomes 1500 twips, and 100.4 px becomes 1506.
        const auto twips = [](double px) { return qint64(std::llround(px * kTwipsPerPixel)); };
        SaveSettingLong(kSection, name + QStringLiteral("_Top"), twips(pick(sngOverwriteTop, current.top)));
        SaveSettingLong(kSection, name + QStringLiteral("_Left"), twips(pick(sngOverwriteLeft, current.left)));
        SaveSettingLong(kSection, name + QStringLiteral("_Width"), twips(pick(sngOverwriteWidth, current.width)));
        SaveSettingLong(kSection, name + QStringLiteral("_Height"), twips(pick(sngOverwriteHeight, current.height)));
    }
    SaveSettingLong(kSection, name + QStringLiteral("_WindowState"), current.windowState);
}

WindowPlacement clsWindows::LoadPos(const QString& strWindowName, const WindowPlacement& current, int screenWidth,
                                    int screenHeight, long lngMinWidth, long lngMinHeight, bool blnIgnoreSize) {
    const QString name = PositionName(strWindowName);
    WindowPlacement p = current;
    // 1500 twips become 100 px, and 1506 become 100.4, which rounds to 100.
    const auto px = [](qint64 twips) { return int(std::lround(double(twips) / kTwipsPerPixel)); };
    if (!blnIgnoreSize) {
        const qint64 w = GetSettingLong(kSection, name + QStringLiteral("_Width"), 0);
        const qint64 h = GetSettingLong(kSection, name + QStringLiteral("_Height"), 0);
        if (w > 0)
            p.width = px(w);
        if (h > 0)
            p.height = px(h);
    }
    const qint64 top = GetSettingLong(kSection, name + QStringLiteral("_Top"), 0);
    const qint64 left = GetSettingLong(kSection, name + QStringLiteral("_Left"), 0);
    // A missing, zero or negative stored place centres the window: screen 1920 wide and window 800
    // wide give left (1920−800)/2 = 560.
    p.top = top > 0 ? px(top) : (screenHeight - p.height) / 2;
    p.left = left > 0 ? px(left) : (screenWidth - p.width) / 2;
    p.windowState = int(GetSettingLong(kSection, name + QStringLiteral("_WindowState"), current.windowState));
    // A stored state outside 0..2 falls back to the current state.
    if (p.windowState < 0 || p.windowState > 2)
        p.windowState = current.windowState;
    if (lngMinWidth > 0 || lngMinHeight > 0) {
        // The minimum arrives in twips, so 3000 twips become MinX 200.
        m_minSize.MinX = int(std::lround(double(lngMinWidth) / kTwipsPerPixel));
        m_minSize.MinY = int(std::lround(double(lngMinHeight) / kTwipsPerPixel));
    }
    return p;
}
