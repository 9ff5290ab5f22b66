#pragma once
// Service object for the global keyboard shortcuts. It is created at start-up with the other service objects; the
// work it does is added with its own subsystem.

class clsShortcuts {
public:
    clsShortcuts() = default;
};
