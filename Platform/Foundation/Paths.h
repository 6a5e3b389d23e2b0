#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the app keeps its files. The home holds Documents/, Library/Preferences/, Library/Caches/ and
// Library/Logs/; the bundle is the read-only resources folder.
// Only the app (and a test, for a home of its own) picks a home: the tools, fuzz targets and benchmarks that
// link these libraries must never write into the user's. With no home set, every path below is empty, which
// the file helpers refuse, so nothing is read or written (and the log goes to standard error only).
class Paths {
public:
    // Sets the home (created with its folders on first use); empty: none.
    static void setHome(const std::string& dir);
    // The user's data folder: $XDG_DATA_HOME when it is an absolute path (a relative one is ignored, as the XDG
    // rules say), else ~/.local/share; empty when neither is set. Nothing is created.
    static std::string userDataFolder();
    // The app's home when none is given: "tavrin" in the user's data folder (empty when there is none). Nothing
    // is created.
    static std::string defaultHome();
    // The home as set; nothing is created.
    static std::string configuredHome();
    // The places of a home, as every path below is made from them; nothing is created. The app keeps its files
    // below Documents/ and Library/.
    static std::string documentsOf(const std::string& home);
    static std::string libraryOf(const std::string& home);
    // The folders the app keeps its own files below: Documents/ and Library/.
    static std::vector<std::string> keptFoldersOf(const std::string& home);
    // Every folder the app makes in a home, the home first; nothing is created.
    static std::vector<std::string> foldersOf(const std::string& home);
    // The home, created; empty when none is set.
    static std::string home();
    static std::string documents();
    static std::string library();
    static std::string preferences();
    static std::string caches();
    static std::string logs();
    // A name inside Documents, Library, or the home; empty when no home is set.
    static std::string documentsPath(const std::string& name);
    static std::string libraryPath(const std::string& name);
    static std::string homePath(const std::string& name);
    // `folder`/`name`; empty when the folder is (no home), never a path from the root.
    static std::string join(const std::string& folder, const std::string& name);

    // The bundle, the read-only resources folder. The app sets it at start (ResourcesFolder chooses it), and a
    // test or a tool sets its own; unset, it is empty, and nothing is found in it.
    static void setResources(const std::string& dir);
    static std::string resources();
};

} // namespace platform
