#include "Classes/Engine/QzUtils.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/UI/Screen.h"

bool QzUtils::isRetinaDisplay() { return platform::Screen::main().scale() == 2.0; }

std::string QzUtils::documentsPath(const std::string& name) { return platform::Paths::documentsPath(name); }
