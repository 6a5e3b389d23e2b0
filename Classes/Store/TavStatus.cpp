#include "Classes/Store/TavStatus.h"

TavStatus::TavStatus() = default;

TavStatus::~TavStatus() = default;
