#include "tests/shell/MainWindowFixture.h"
