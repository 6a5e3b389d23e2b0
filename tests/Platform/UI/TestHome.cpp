/*
 * Passes this test binary's name, "ui-tests", to the support macros for its home and its desktop
 * handlers.
 */
#include "Support/BinaryHome.h"
#include "Support/DesktopHandlers.h"

TAVRIN_TEST_BINARY_HOME("ui-tests")
TAVRIN_TEST_DESKTOP_HANDLERS("ui-tests")
