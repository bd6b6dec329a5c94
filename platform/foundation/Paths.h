#pragma once
// The application's folders, all below one data folder chosen at start, so that runs and tests
// never touch each other or the user's home.

#include <QString>

namespace foundation {

class Paths {
  public:
    /// Sets the data folder and creates it and its sub-folders, open to the owner only (0700).
    static void setDataDir(const QString& dir);
    [[nodiscard]] static QString dataDir();
    /// The caches folder (image caches and other re-creatable files).
    [[nodiscard]] static QString cachesDir();
    [[nodiscard]] static QString documentsDir();
    [[nodiscard]] static QString temporaryDir();
    /// The defaults store's file.
    [[nodiscard]] static QString defaultsFile();
};

}  // namespace foundation
