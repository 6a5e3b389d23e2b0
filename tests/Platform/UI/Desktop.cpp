// The UI tests' own desktop, in which GIO finds the handler of "qzother:" addresses.
#include "Support/DesktopHandlers.h"

TAVRIN_TEST_DESKTOP_HANDLERS("ui-tests")
