#include "Classes/Engine/QzUtils.h"

#include "Platform/Foundation/Options.h"
#include "Platform/Foundation/Paths.h"

bool QzUtils::isRetinaDisplay()
{
    // Only the retina phone kind draws at two pixels per point.
    return platform::Options::current().device == "phone-retina";
}

std::string QzUtils::documentsPath(const std::string& name)
{
    return platform::Paths::documentsPath(name);
}
