#include "Classes/Store/CharacterStatus.h"

CharacterStatus::~CharacterStatus() = default;
