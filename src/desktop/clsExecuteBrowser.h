#pragma once
// Service object for opening addresses in a browser. It is created at start-up with the other service objects; the
// work it does is added with its own subsystem.

class clsExecuteBrowser {
public:
    clsExecuteBrowser() = default;
};
