// The tests' own desktop, in which GIO finds a mail program (mail is offered only where one handles
// "mailto:" addresses) and nothing of the machine's.
#include "Support/DesktopHandlers.h"

TAVRIN_TEST_DESKTOP_HANDLERS("services-tests")
