// The app's own files have no path when no home is set (a tool, a fuzz target): never one from the filesystem's
// root, which the work folders below Documents would otherwise become.
#include "Classes/Engine/QzUtils.h"
#include "Classes/Promo/AppsGridNews.h"
#include "Classes/Sharing/AnimRecording.h"
#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NoHomeTest, TheAppsFilesHaveNoPath)
{
    // The test main puts the program's home back.
    platform::Paths::setHome("");
    platform::resetLog();
    for (const std::string& path : {QzUtils::documentsPath("letter.plist"), AnimRecording::documentsPathAR(),
             AnimRecording::documentsPathAR("AR_Video.mp4"), AppsGridNews::dataFilePath(),
             AppsGridNews::imageCachePathForURL("https://content.example/icon.png"), TavStatus::statusFilePath()})
        EXPECT_EQ(path, "");
}

} // namespace
