#pragma once
// Window placement kept in section "positions" in twips, and the minimum-size rule.
// The arithmetic lives here; core/gui/modWindowsGui applies it to real windows.

#include <QString>

struct WindowPlacement {
    int left = 0; // pixels
    int top = 0;
    int width = 0;
    int height = 0;
    int windowState = 0; // 0 normal, 1 minimised, 2 maximised
};

class clsMinSize {
public:
    int MinX = 0; // pixels
    int MinY = 0;
};

class clsWindows {
public:
    static constexpr int kTwipsPerPixel = 15; // at 96 dpi

    // The settings name of a window: its name without the "frm" prefix ("frmMain" -> "Main").
    static QString PositionName(const QString& strWindowName);

    // Stores top/left/width/height when the window is normal or an overwrite is given; each
    // value is its overwrite (pixels) unless that is -1. Always stores the window state.
    void SavePos(const QString& strWindowName, const WindowPlacement& current, double sngOverwriteLeft = -1,
                 double sngOverwriteTop = -1, double sngOverwriteWidth = -1, double sngOverwriteHeight = -1);

    // The placement to apply: stored size unless blnIgnoreSize, stored place or centred on the
    // screen, stored window state. With a minimum, MinX/MinY are set (twips given, pixels kept).
    WindowPlacement LoadPos(const QString& strWindowName, const WindowPlacement& current, int screenWidth,
                            int screenHeight, long lngMinWidth = 0, long lngMinHeight = 0, bool blnIgnoreSize = false);

    clsMinSize& MinSize() { return m_minSize; }

private:
    clsMinSize m_minSize;
};
