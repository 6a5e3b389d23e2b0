#include "Classes/Engine/CAX4CCString.h"

#include "Platform/Audio/AudioTypes.h"

#include <cstdio>

CAX4CCString::CAX4CCString(int32_t status)
{
    std::snprintf(mStr, sizeof mStr, "%s", platform::statusText(status).c_str());
}
