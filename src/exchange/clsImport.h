#pragma once
// Service object for the import front end. It is created at start-up with the other service objects; the
// work it does is added with its own subsystem.

class clsImport {
public:
    clsImport() = default;
};
