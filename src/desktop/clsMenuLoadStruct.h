#pragma once
// Service object for the bookmark menu of the tray icon. It is created at start-up with the other service objects; the
// work it does is added with its own subsystem.

class clsMenuLoadStruct {
public:
    clsMenuLoadStruct() = default;
};
