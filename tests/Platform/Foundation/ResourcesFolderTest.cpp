// Which resources folder the app reads: the option, then the environment, then the build's for the build's program
// and the folder beside any other; the build's program never looks beside itself, an installed one never at the
// build, and a program that does not know its own file reads no folder the option or the environment did not name.
#include "Platform/Foundation/ResourcesFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ResourcesFolderTest, TheFirstPlaceThatNamesOneWins)
{
    TempFolder dir;
    const fs::path root = dir.path();
    // A build whose program has a share/tavrin beside it too, a link to that build, and an installed program.
    for (const char* folder : {"build/app", "build/share/tavrin", "stage/usr/bin", "stage/usr/share/tavrin"})
        fs::create_directories(root / folder);
    std::ofstream(root / "build/app/tavrin") << "built";
    std::ofstream(root / "stage/usr/bin/tavrin") << "installed";
    fs::create_directory_symlink(root / "build", root / "linked-build");
    const std::string built = (root / "build/app/tavrin").string();
    const std::string installed = (root / "stage/usr/bin/tavrin").string();
    const std::string buildResources = (root / "build/Resources").string();
    const std::string installedResources = (root / "stage/usr/share/tavrin").string();

    using Source = platform::ResourcesFolder::Source;
    struct Case {
        const char* what;
        std::string option, environment, program;
        std::string path;
        Source source;
    };
    const Case cases[] = {
        {"the option, before all", "/opt/option", "/opt/environment", installed, "/opt/option", Source::Option},
        {"the environment, before the program's place", "", "/opt/environment", installed, "/opt/environment",
            Source::Environment},
        {"an installed program", "", "", installed, installedResources, Source::BesideProgram},
        {"the build's program", "", "", built, buildResources, Source::Build},
        {"the build's program by another path", "", "", (root / "linked-build/app/tavrin").string(), buildResources,
            Source::Build},
        {"a program of unknown place", "", "", "", "", Source::None},
        {"a program of unknown place, told by the option", "/opt/option", "", "", "/opt/option", Source::Option},
        {"a program of unknown place, told by the environment", "", "/opt/environment", "", "/opt/environment",
            Source::Environment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ResourcesFolder chosen = platform::ResourcesFolder::choose(
            {c.option, c.environment, c.program, built, buildResources, "../share/tavrin"});
        EXPECT_EQ(chosen.path, c.path);
        EXPECT_EQ(chosen.source, c.source);
    }
}

} // namespace
