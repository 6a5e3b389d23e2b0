#include "Classes/Engine/QzMimoAnalitics.h"

#include "Classes/Engine/QzAnalitics.h"

void QzMimoAnalitics::logUITouch(const std::string& zone) { QzAnalitics::event("UITouches", {{"touches", zone}}); }
