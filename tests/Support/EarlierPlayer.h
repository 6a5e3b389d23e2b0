#pragma once

// A home whose player had the first-run reward long ago and has empty tubes, so that a touch on any tube
// opens the store (a fresh home gets two random units at its first start).

#include "Classes/Store/TavStatus.h"
#include "Platform/Foundation/Paths.h"

#include <filesystem>
#include <string>

inline bool saveEarlierPlayersStatus(const std::filesystem::path& home)
{
    const std::string outer = platform::Paths::configuredHome();
    platform::Paths::setHome(home.string());
    TavStatus status;
    status.setDidGiveInitialReward(true);
    const bool saved = TavStatus::saveStatus(status);
    platform::Paths::setHome(outer);
    return saved;
}
