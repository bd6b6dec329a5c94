#pragma once
// Modules of our own that the program opens on first use instead of linking: each holds a
// library set that is expensive to map and relocate (the web engine, the media framework, the
// automation server's HTTP library), so that a start that does not need it never loads it. A
// module lies beside the program (programs elsewhere in the build tree, the tests, find it where
// the build put it), exports one C entry point `Interface* <entry>(int interfaceVersion)` that
// answers null for a version it was not built for, and needs no symbol of the program. A module
// is loaded at most once per process and never unloaded. Each `Module` is a process-wide
// object (a function-local static of its user); use it on the main thread.

#include <QString>

namespace foundation {

class Module {
  public:
    /// `fileName` beside the program, else `buildPath`; `what` names it in the log.
    Module(QString what, QString fileName, QString buildPath, const char* entryPoint,
           int interfaceVersion);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /// The module's interface, loading the module on the first call; null when it cannot be
    /// loaded (the reason is logged once and the failure kept).
    template <class Interface>
    [[nodiscard]] Interface* get() {
        return static_cast<Interface*>(load());
    }
    /// Whether the module has been loaded in this process.
    [[nodiscard]] bool isLoaded() const { return instance_ != nullptr; }

  private:
    void* load();

    QString what_;
    QString fileName_;
    QString buildPath_;
    const char* entryPoint_;
    int interfaceVersion_;
    void* instance_ = nullptr;
    bool failed_ = false;
};

}  // namespace foundation
